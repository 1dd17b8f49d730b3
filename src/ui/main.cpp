#include <csignal>

#include "app/application.h"
#include "ui/gui_application.h"

int main(int argc, char** argv) {
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and takes the ordinary
    // failure path, which removes its temporary file, instead of the signal killing the program
    // with the file half written.
    std::signal(SIGXFSZ, SIG_IGN);
    velquist::StartedApplication started = velquist::StartApplication(argc, argv);
    if (velquist::RunsWithoutWindow(started)) return velquist::RunWithoutWindow(started);
    return velquist::RunWithWindows(argc, argv, started);
}
