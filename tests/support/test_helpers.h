#pragma once

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "error_trap.h"

namespace tolvanex::testing {

// The text written the given number of times in a row.
inline std::string Repeated(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result.append(text);
    }
    return result;
}

// The description of the Failure that the action raises, or "no failure".
inline std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "no failure";
}

// A reporter for a run that must make no report: each report fails the test.
inline ErrorReporter FailingReporter() {
    return ErrorReporter{.show = [](const std::string& message) {
        ADD_FAILURE() << "unexpected report: " << message;
    }};
}

// Sets or unsets one environment variable and restores it when it goes out of scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
        Set(value);
    }
    ~ScopedEnvironment() { Set(saved_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void Set(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace tolvanex::testing
