#include "console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "options.h"
#include "paths.h"

namespace tolvanex::cli {
namespace {

// The start of the text that takes at most the columns given, a character a column; the
// text is UTF-8 without control characters.
std::string_view FirstColumns(std::string_view text, std::size_t columns) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80 && ++characters > columns) {
            return text.substr(0, i);
        }
    }
    return text;
}

}  // namespace

Console::Console(bool showProgress, bool verbose, std::string stdinSource)
    : showProgress_(showProgress), verbose_(verbose), stdinSource_(std::move(stdinSource)) {}

void Console::KnowTyped(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::error_code error;
        const std::string absolute = std::filesystem::absolute(path, error).string();
        if (path == "-" || error || absolute == path) {
            continue;
        }
        typed_.emplace(absolute, path);
        // A folder's files are named below its path with doubled separators collapsed.
        typed_.emplace(NormalizePath(std::string(WithoutTrailingSeparators(absolute)) + '/'),
                       std::string(WithoutTrailingSeparators(path)) + '/');
    }
}

std::string Console::Shown(const std::string& path) const {
    if (!stdinSource_.empty() && path == stdinSource_) {
        return "-";
    }
    if (const auto file = typed_.find(path); file != typed_.end()) {
        return Printable(file->second);
    }
    // The deepest typed folder that holds the path.
    for (std::size_t end = path.rfind('/'); end != std::string::npos && end > 0;
         end = path.rfind('/', end - 1)) {
        if (const auto folder = typed_.find(path.substr(0, end + 1)); folder != typed_.end()) {
            return Printable(folder->second + path.substr(end + 1));
        }
    }
    return Printable(path);
}

void Console::Report(const ReportDetails& details) {
    ClearProgress();
    std::cerr << kProgram << ": ";
    if (!details.path.empty()) {
        std::cerr << Shown(details.path) << ": ";
    }
    std::cerr << Printable(details.description) << '\n';
    if (verbose_) {
        // Where the failure happened: the procedure, with a trailing space, and its step.
        std::cerr << "  " << details.location << "at line " << details.line << '\n';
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
    text_ = Printable(text);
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
    const std::string percent = "  " + std::to_string(percent_) + "%";
    std::string_view text = text_;
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        // The last column stays free, so that the line never wraps onto the next one.
        const std::size_t room = std::size_t{size.ws_col} - 1;
        text = FirstColumns(text, room > percent.size() ? room - percent.size() : 0);
    }
    std::cerr << '\r' << text << percent << "\x1b[K" << std::flush;
    shown_ = true;
    drawn_ = std::chrono::steady_clock::now();
}

}  // namespace tolvanex::cli
