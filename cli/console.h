#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "error_trap.h"

namespace tolvanex::cli {

// Standard error: one line per failure, and on a terminal a progress line that the next
// message replaces.
class Console {
  public:
    // showProgress: a terminal that can redraw a line, and progress not turned off.
    // verbose: a failure's line is followed by one that says where it happened.
    // stdinSource: the row that reads standard input, shown as "-".
    Console(bool showProgress, bool verbose, std::string stdinSource);

    // One failure: "tolvanex-convert: PATH: DESCRIPTION", and when verbose a second line
    // with the procedure and its step.
    void Report(const ReportDetails& details);
    // A refusal or a problem of the command line itself: "tolvanex-convert: TEXT".
    void Complain(const std::string& text);
    // A failure that the run goes on after: worded like a complaint, counted like a report.
    void Fail(const std::string& text);

    // The progress line shows the text of the file under way and its percentage, cut to the
    // terminal's width; it is redrawn at most every kRedrawEvery, and always for the last
    // file.
    static constexpr std::chrono::milliseconds kRedrawEvery{100};
    void SetPercent(int percent);
    void SetText(const std::string& text);
    void ClearProgress();

    bool Reported() const { return reported_; }
    // Takes note of the PATHs as the user typed them, so that the run's absolute paths are
    // shown in the same form: a typed file as typed, a file found in a typed folder below
    // that folder as typed.
    void KnowTyped(const std::vector<std::string>& paths);
    // The path as the user knows it, printable.
    std::string Shown(const std::string& path) const;

  private:
    void ShowProgress();

    bool showProgress_;
    bool verbose_;
    std::string stdinSource_;
    // Absolute paths, of files and of folders ending in '/', and what the user typed for them.
    std::unordered_map<std::string, std::string> typed_;
    bool shown_ = false;
    bool reported_ = false;
    int percent_ = 0;
    std::string text_;
    std::chrono::steady_clock::time_point drawn_;
};

}  // namespace tolvanex::cli
