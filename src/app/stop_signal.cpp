#include "app/stop_signal.h"

#include <csignal>

namespace velquist {

namespace {

volatile std::sig_atomic_t received = 0;
int nesting = 0;  // guards alive; only the outermost one starts with a clean slate

void NoteStopSignal(int number, siginfo_t* info, void* /*context*/) {
    if (received == 0) {
        received = number;
        return;
    }
    if (number == SIGINT && info != nullptr && info->si_code == SI_KERNEL) {
        // The second Ctrl-C of an impatient user. SIGINT stays blocked until this handler
        // returns, so the raised signal is delivered then, with its default action.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGINT, &fallback, nullptr);
        raise(SIGINT);
    }
}

}  // namespace

StopSignalGuard::StopSignalGuard() {
    if (nesting++ == 0) received = 0;
    struct sigaction action {};
    action.sa_sigaction = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Either signal waits while the handler runs for the other, so the first one stays first.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    // SA_RESTART: the workers' reads and the list writers' writes carry on undisturbed; the
    // request is seen by the polling loop, not by an interrupted call.
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaction(SIGINT, &action, &oldInterrupt);
    sigaction(SIGTERM, &action, &oldTerminate);
}

StopSignalGuard::~StopSignalGuard() {
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
    --nesting;
}

int StopSignalGuard::Received() {
    return received;
}

}  // namespace velquist
