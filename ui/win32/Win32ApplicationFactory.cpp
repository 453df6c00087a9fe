#include "ui/ApplicationFactory.h"
#include "ui/win32/Win32Application.h"

namespace ui {

// A Win32 program takes no command line here: the design has none.
std::unique_ptr<Application> makeApplication(int&, char**) { return std::make_unique<win32::Win32Application>(); }

} // namespace ui
