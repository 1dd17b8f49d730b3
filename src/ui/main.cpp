#include "app/application.h"
#include "ui/gui_application.h"

int main(int argc, char** argv) {
    velquist::StartedApplication started = velquist::StartApplication(argc, argv);
    if (velquist::RunsWithoutWindow(started)) return velquist::RunWithoutWindow(started);
    return velquist::RunWithWindows(argc, argv, started);
}
