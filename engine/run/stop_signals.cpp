#include "stop_signals.h"

#include <unistd.h>

#include <csignal>

#include "file_ops.h"

namespace tolvanex {
namespace {

extern "C" void OnStopSignal(int signal) {
    // A target rewritten in place is finished first; the signal then comes again.
    if (HoldStopSignal(signal)) {
        return;
    }
    RemovePendingTemporaryFile();
    ::_exit(128 + signal);
}

}  // namespace

void HandleSignals() {
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kStopSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace tolvanex
