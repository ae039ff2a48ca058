// The three ways of adding files in the main window: the file dialog, a whole folder and
// files dropped on the list. Each handler hands the window's dialogs, settings store and
// list to a plain intake function, which decides what becomes a row.
#include <utility>

#include "error_locations.h"
#include "file_intake.h"
#include "form1.h"
#include "intake_procedures.h"
#include "native_text.h"

namespace tolvanex {
namespace {

// The steps of adding picked files, as their error reports number them.
namespace add_files_step {
constexpr int kPickFiles = 100;
constexpr int kAddPicked = 102;
}  // namespace add_files_step

std::vector<std::string> NativePaths(const QStringList& paths) {
    std::vector<std::string> native;
    native.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) {
        native.push_back(ToNative(path));
    }
    return native;
}

}  // namespace

void Form1::PushButton1_Click() {
    ErrorTrap trap(location::kPushButton1Click, ReportForm::Full, reporter_);
    std::string result;
    bool tooManyFiles = false;
    trap.Step(add_files_step::kPickFiles, [&] {
        const QStringList picked = dialogs_.OpenFiles(this, QString::fromLatin1(kAddFilesTitle),
                                                      QString::fromLatin1(kAddFilesFilter));
        try {
            result = DialogResultText(NativePaths(picked));
        } catch (const TooManyFiles&) {
            tooManyFiles = true;
        }
    });
    if (tooManyFiles) {
        ShowMessage(QString::fromLatin1(kTooManyFilesMessage));
        return;
    }
    trap.Step(add_files_step::kAddPicked, [&] {
        for (std::string& row : RowsFromDialogResult(result)) {
            fileList_->AddOnce(std::move(row));
        }
    });
}

// Runs abandonable: closing the window during the scan ends the click at the scan's next
// yield, with the arrow back.
void Form1::PushButton5_Click() {
    FolderIntakeHooks hooks;
    hooks.read = [this](const std::string& key, const std::string& defaultValue) {
        return settings_.Read(key, defaultValue);
    };
    hooks.write = [this](const std::string& key, const std::string& value) {
        settings_.Write(key, value);
    };
    hooks.askText = [this](const std::string& prompt, const std::string& preset) {
        return ToNative(
            dialogs_.InputText(this, applicationTitle_, FromNative(prompt), FromNative(preset)));
    };
    hooks.browse = [this](const std::string& title, const std::string& startFolder) {
        return ToNative(dialogs_.BrowseFolder(this, FromNative(title), FromNative(startFolder)));
    };
    hooks.setBusy = [this](BusyMark mark) { HoldBusy(mark); };
    hooks.add = [this](std::string path) { fileList_->AddOnce(std::move(path)); };
    hooks.scan = {.yield = [this] { Yield(); }, .reporter = reporter_};
    RunAbandonable([&hooks] { AddAllFilesInFolder(hooks); });
}

// The busy mark is not tested: a drop during a scan or a conversion run is taken.
void Form1::ListView1_OLEDragDrop(const std::vector<std::string>& paths) {
    RunAbandonable([&] {
        AddDroppedPaths(paths, {.yield = [this] { Yield(); }, .reporter = reporter_},
                        [this](std::string path) { fileList_->AddOnce(std::move(path)); });
    });
}

}  // namespace tolvanex
