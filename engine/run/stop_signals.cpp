#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

bool IgnoredAtStart(int signal) {
    struct sigaction current = {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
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
        if (!IgnoredAtStart(signal)) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

void OpenClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one, as the lower ones are open by now. Without
        // it the program cannot keep its output apart from its messages, and ends at once.
        if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) {
            ::_exit(2);
        }
    }
}

}  // namespace tolvanex
