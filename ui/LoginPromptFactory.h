#pragma once
// The window program's login prompt, of the back end it is built with. It may be made
// before the application object; it asks only while that object lives.
#include "platform/LoginPrompt.h"

#include <memory>

namespace ui {

std::shared_ptr<platform::LoginPrompt> makeLoginPrompt();

} // namespace ui
