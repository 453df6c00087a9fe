#pragma once
// The window's login prompt on Qt: the login dialog, modal, on the scan's thread.
#include "platform/LoginPrompt.h"

namespace ui {

class QtLoginPrompt final : public platform::LoginPrompt {
public:
    platform::LoginAnswer ask(const platform::LoginQuestion& question) override;
};

} // namespace ui
