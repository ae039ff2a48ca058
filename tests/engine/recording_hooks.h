/*
 * Builds conversion and run hooks whose callbacks write what they receive into one RecordingHooks.
 * A test sets the output place and mode beforehand and compares the event and report lists
 * afterwards. The lambdas capture this, so the object must outlive every hook it hands out.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "conversion_run.h"

namespace tolvanex::testing {

// Hooks that note everything a conversion tells its runner, in order.
struct RecordingHooks {
    OutputPlace place;
    ConversionMode mode = ConversionMode::Combined;
    // Progress values as decimal text, progress texts, "yield" and "converting" all go into this
    // one list, which keeps their relative order.
    std::vector<std::string> events;
    std::vector<std::string> reports;
    std::function<void()> onYield = [] {};

    ConversionHooks Conversion() {
        ConversionHooks hooks;
        hooks.outputPlace = [this] { return place; };
        hooks.progressValue = [this](int value) { events.push_back(std::to_string(value)); };
        hooks.progressText = [this](const std::string& text) { events.push_back(text); };
        hooks.yield = [this] {
            events.push_back("yield");
            // Runs after the event is noted, so a test can act at a yield point.
            onYield();
        };
        hooks.reporter.show = [this](const std::string& message) { reports.push_back(message); };
        return hooks;
    }

    RunHooks Run() {
        RunHooks hooks;
        hooks.conversion = Conversion();
        hooks.mode = [this] { return mode; };
        hooks.converting = [this] { events.push_back("converting"); };
        return hooks;
    }
};

inline OutputPlace Place(OutputFolder folder, std::string chosenFolder = {}) {
    return OutputPlace{folder, std::move(chosenFolder)};
}

// Gives the full-form message with the default support address, to compare with what reports
// collected.
inline std::string Report(std::string_view description, std::string_view location, int line) {
    return BuildReportMessage(description, location, line, ReportForm::Full,
                              kDefaultSupportAddress);
}

}  // namespace tolvanex::testing
