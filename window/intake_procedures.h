#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "add_folder.h"
#include "busy_mark.h"

// The window's own ways of adding files: what the open-file dialog returns, and adding a
// whole folder after asking for its extension and the folder.
namespace tolvanex {

// --- The open-file dialog ---------------------------------------------------------------

inline constexpr char kAddFilesTitle[] = "Add File(s) - Hold Ctrl to select multiple files";
inline constexpr char kAddFilesFilter[] = "VCF Files (*.vcf)";
// The most characters the dialog's result text holds; a larger selection is refused.
inline constexpr std::size_t kDialogResultCapacity = 262144;
inline constexpr char kTooManyFilesMessage[] =
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";

// Raised by the dialog when the picked names do not fit in its result text.
class TooManyFiles : public Failure {
  public:
    TooManyFiles() : Failure("Buffer too small") {}
};

// The dialog's result text for the picked paths: "" for none, the full path for one, else
// the folder they share and each one's path below it (its name, for files of that folder),
// separated by NUL. Raises TooManyFiles when it would not fit.
std::string DialogResultText(const std::vector<std::string>& pickedPaths);

// The rows for a dialog result text: one path as it is, or the folder joined with each
// name and normalised (so a root folder gives no doubled separator).
std::vector<std::string> RowsFromDialogResult(std::string_view result);

// --- A whole folder -----------------------------------------------------------------------

inline constexpr char kExtensionPrompt[] =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)";
inline constexpr char kSelectFolderTitle[] = "Please select folder:";
inline constexpr char kDefaultExtension[] = "vcf";

// What adding a whole folder asks of the window.
struct FolderIntakeHooks {
    std::function<std::string(const std::string& key, const std::string& defaultValue)> read;
    std::function<void(const std::string& key, const std::string& value)> write;
    // The input box: returns "" when cancelled.
    std::function<std::string(const std::string& prompt, const std::string& preset)> askText;
    // The folder browser: returns "" when cancelled.
    std::function<std::string(const std::string& title, const std::string& startFolder)> browse;
    std::function<void(BusyMark mark)> setBusy;
    std::function<void(std::string path)> add;
    ScanHooks scan;
};

// "Add All VCF File(s) In Folder": asks for the extension and the folder, remembers both,
// and adds every matching file of the folder's tree under the busy mark. Runs under the
// button's error report. Every hook but scan.yield and scan.folderError must be set: an
// empty one is refused with std::invalid_argument before anything is asked.
void AddAllFilesInFolder(const FolderIntakeHooks& hooks);

}  // namespace tolvanex
