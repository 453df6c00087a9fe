#pragma once
// The application object of the back end this program is built with.
#include "ui/Application.h"

#include <memory>

namespace ui {

std::unique_ptr<Application> makeApplication(int& argc, char** argv);

} // namespace ui
