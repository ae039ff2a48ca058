#include "console.h"

#include <iostream>

#include "conversion_run.h"
#include "options.h"

namespace tolvanex::cli {

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) {
            shown.push_back('?');
        } else if (byte == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            shown.push_back('?');
            ++i;
        } else {
            shown.push_back(text[i]);
        }
    }
    return shown;
}

std::string_view ProcedureName(std::string_view location) {
    while (!location.empty() && location.back() == ' ') {
        location.remove_suffix(1);
    }
    const std::size_t dot = location.rfind('.');
    return dot == std::string_view::npos ? location : location.substr(dot + 1);
}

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
        std::cerr << description;
        // A source that holds no contact is no failure of a step: the file is named alone.
        if (details.description != kNoVCardDescription) {
            std::cerr << " (" << ProcedureName(details.location) << ", line " << details.line
                      << ")";
        }
        std::cerr << '\n';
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
    percent_ = percent;
    ShowProgress();
}

void Console::SetText(const std::string& text) {
    text_ = text == kIdleProgressText ? std::string() : Printable(text);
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
}

}  // namespace tolvanex::cli
