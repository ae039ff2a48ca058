#include "console.h"

#include <chrono>
#include <iostream>

#include "conversion_run.h"
#include "options.h"

namespace tolvanex::cli {

Console::Console(bool showProgress, bool verbose, std::string stdinSource)
    : showProgress_(showProgress), verbose_(verbose), stdinSource_(std::move(stdinSource)) {}

std::string Console::Shown(const std::string& path) const {
    if (!stdinSource_.empty() && path == stdinSource_) {
        return "-";
    }
    return Printable(path);
}

void Console::Report(const ReportDetails& details) {
    ClearProgress();
    const std::string description = Printable(details.description);
    if (verbose_) {
        const std::string text =
            details.path.empty() ? description : description + ": " + Shown(details.path);
        std::string message = BuildReportMessage(text, details.location, details.line,
                                                 ReportForm::Short, kDefaultSupportAddress);
        std::string lines;
        for (std::size_t i = 0; i < message.size(); ++i) {
            if (message[i] != '\r') {
                lines.push_back(message[i]);
            } else if (i + 1 >= message.size() || message[i + 1] != '\n') {
                lines.push_back('\n');
            }
        }
        std::cerr << kProgram << ": " << lines << '\n';
    } else {
        std::cerr << kProgram << ": ";
        if (!details.path.empty()) {
            std::cerr << Shown(details.path) << ": ";
        }
        std::cerr << description << '\n';
    }
    std::cerr << std::flush;
    reported_ = true;
    ShowProgress();
}

void Console::Complain(const std::string& text) {
    ClearProgress();
    std::cerr << kProgram << ": " << text << '\n' << std::flush;
}

void Console::Fail(const std::string& text) {
    Complain(text);
    reported_ = true;
    ShowProgress();
}

void Console::SetPercent(int percent) {
    // Shown with the text of the file it belongs to, which comes next; a run that ends sets
    // 0 before it clears the line, which is never shown.
    percent_ = percent;
}

void Console::SetText(const std::string& text) {
    text_ = text == kIdleProgressText ? std::string() : Printable(text);
    if (text_.empty()) {
        ClearProgress();
        return;
    }
    // The last file is always shown; the others only as often as a reader can follow.
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && percent_ < 100 && now - drawn_ < kRedrawEvery) {
        return;
    }
    ShowProgress();
}

void Console::ClearProgress() {
    if (showProgress_ && shown_) {
        std::cerr << "\r\x1b[K" << std::flush;
        shown_ = false;
    }
}

void Console::ShowProgress() {
    if (!showProgress_ || text_.empty()) {
        ClearProgress();
        return;
    }
    std::cerr << '\r' << text_ << "  " << percent_ << "%\x1b[K" << std::flush;
    shown_ = true;
    drawn_ = std::chrono::steady_clock::now();
}

}  // namespace tolvanex::cli
