// Start-up: the application object, its title, the main window with its load step,
// then the event loop until the window is closed.
#include "app/TForm1.h"
#include "platform/PlatformServices.h"
#include "ui/ApplicationFactory.h"
#include "ui/LoginPromptFactory.h"

#include <cstdio>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    // Before the window system loads anything: the services give up the rights the
    // program may be installed with.
    platform::PlatformServices services;
    std::optional<std::string> refused;
    try {
        platform::PlatformSetup setup;
        // The window asks for a login where a host lets no guest in; the command line never does.
        setup.loginPrompt = ui::makeLoginPrompt();
        services = platform::makePlatformServices(setup);
    } catch (const platform::SetupRefused& error) {
        refused = error.what();
    }
    std::unique_ptr<ui::Application> application = ui::makeApplication(argc, argv);
    application->setTitle("Varnolet");
    // The user's credentials file cannot be used: say why, rather than scan as someone else.
    if (refused) {
        std::fprintf(stderr, "varnolet: %s\n", refused->c_str());
        application->showMessage(*refused);
        return 2;
    }
    TForm1 form(*application, services);
    Form1 = &form;
    // As the framework runs a creation handler: an exception that escapes it is
    // reported, and start-up goes on.
    application->invoke([&form] { form.FormCreate(form); });
    application->run(form);
    return 0;
}
