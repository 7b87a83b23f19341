/*
 * Builds the application object and returns its run() result as the exit code.
 */
#include "gui/app/application.h"

int main(int argc, char** argv)
{
    vandrel::gui::Application app(argc, argv);
    return app.run();
}
