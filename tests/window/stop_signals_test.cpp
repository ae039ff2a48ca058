#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::TempFolder;

struct StopCase {
    const char* name;
    int signal;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

// Whether the process has a handler of its own for every stop signal (SigCgt in its status).
bool CatchesStopSignals(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM}) {
                if ((caught & (1ULL << (signal - 1))) == 0) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

class WindowProgramStopped : public ::testing::TestWithParam<StopCase> {};

// The window program ends on a stop signal through its handler, as the command line does:
// it clears its temporary files and exits with 128 + the signal's number, rather than being
// killed where it stands.
TEST_P(WindowProgramStopped, ExitsThroughItsHandler) {
    TempFolder folder;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("HOME", folder.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::execl(TOLVANEX_WINDOW_PROGRAM, TOLVANEX_WINDOW_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!CatchesStopSignals(child) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, GetParam().signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowProgramStopped,
    ::testing::Values(StopCase{"Interrupt", SIGINT}, StopCase{"Terminate", SIGTERM},
                      StopCase{"HangUp", SIGHUP}, StopCase{"BrokenPipe", SIGPIPE},
                      StopCase{"Alarm", SIGALRM}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tolvanex
