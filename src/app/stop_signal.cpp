#include "app/stop_signal.h"

#include <csignal>

namespace velquist {

namespace {

volatile std::sig_atomic_t received = 0;

void NoteStopSignal(int number) {
    received = number;
}

}  // namespace

StopSignalGuard::StopSignalGuard() {
    received = 0;
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: the workers' reads and the list writers' writes carry on undisturbed; the
    // request is seen by the polling loop, not by an interrupted call.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &oldInterrupt);
    sigaction(SIGTERM, &action, &oldTerminate);
}

StopSignalGuard::~StopSignalGuard() {
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
}

int StopSignalGuard::Received() {
    return received;
}

}  // namespace velquist
