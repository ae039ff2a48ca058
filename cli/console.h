#pragma once

#include <string>
#include <string_view>

#include "error_trap.h"

namespace tolvanex::cli {

// The text with every control character (C0, DEL, and C1 written in UTF-8) shown as "?",
// so that a file name cannot steer the terminal.
std::string Printable(std::string_view text);

// The procedure named by an error location: its last dotted part ("ConvertVCFFileToXML").
std::string_view ProcedureName(std::string_view location);

// Standard error: one line per failure, and on a terminal a progress line that the next
// message replaces.
class Console {
  public:
    // showProgress: a terminal that can redraw a line, and progress not turned off.
    // verbose: a failure is described by the window's full report text.
    // stdinSource: the file that holds standard input's copy, shown as "-".
    Console(bool showProgress, bool verbose, std::string stdinSource);

    // One failure: "tolvanex-convert: PATH: DESCRIPTION (PROCEDURE, line N)", or the full
    // report text when verbose.
    void Report(const ReportDetails& details);
    // A refusal or a problem of the command line itself: "tolvanex-convert: TEXT".
    void Complain(const std::string& text);
    // A failure that the run goes on after: worded like a complaint, counted like a report.
    void Fail(const std::string& text);

    void SetPercent(int percent);
    void SetText(const std::string& text);
    void ClearProgress();

    bool Reported() const { return reported_; }
    // The path as the user knows it, printable.
    std::string Shown(const std::string& path) const;

  private:
    void ShowProgress();

    bool showProgress_;
    bool verbose_;
    std::string stdinSource_;
    bool shown_ = false;
    bool reported_ = false;
    int percent_ = 0;
    std::string text_;
};

}  // namespace tolvanex::cli
