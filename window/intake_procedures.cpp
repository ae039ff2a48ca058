#include "intake_procedures.h"

#include <stdexcept>
#include <utility>

#include "error_locations.h"
#include "paths.h"
#include "settings_keys.h"

namespace tolvanex {

namespace {

// The steps of adding a folder's files, as its error reports number them.
namespace folder_step {
constexpr int kReadExtension = 100;
constexpr int kAskExtension = 102;
constexpr int kKeepExtension = 104;
constexpr int kReadLastFolder = 106;
constexpr int kBrowse = 108;
constexpr int kKeepFolder = 110;
constexpr int kMarkBusy = 112;
constexpr int kCollectFiles = 114;
constexpr int kMarkIdle = 116;
}  // namespace folder_step

}  // namespace

std::string DialogResultText(const std::vector<std::string>& pickedPaths) {
    std::string result;
    if (pickedPaths.size() == 1) {
        result = pickedPaths.front();
    } else if (!pickedPaths.empty()) {
        // Usually the files of one folder, but Qt's dialog also takes typed names such as
        // "a.vcf" "/other/b.vcf": the folder is then the one the files have in common and
        // each name keeps the folders below it, so every row is the path that was picked.
        std::string folder = GetFolderPath(pickedPaths.front());
        for (const std::string& path : pickedPaths) {
            while (!path.starts_with(folder)) {
                folder = GetFolderPath(std::string_view(folder).substr(0, folder.size() - 1));
            }
        }
        result = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
        for (const std::string& path : pickedPaths) {
            result.push_back('\0');
            result.append(path, folder.size());
        }
    }
    if (result.size() > kDialogResultCapacity) {
        throw TooManyFiles();
    }
    return result;
}

std::vector<std::string> RowsFromDialogResult(std::string_view result) {
    if (result.empty()) {
        return {};
    }
    const std::size_t firstNul = result.find('\0');
    if (firstNul == std::string_view::npos) {
        return {std::string(result)};
    }
    const std::string folder(result.substr(0, firstNul));
    std::vector<std::string> rows;
    std::size_t start = firstNul + 1;
    for (;;) {
        const std::size_t end = result.find('\0', start);
        const std::string_view name = result.substr(start, end - start);
        rows.push_back(NormalizePath(folder + kNativeSeparator + std::string(name)));
        if (end == std::string_view::npos) {
            return rows;
        }
        start = end + 1;
    }
}

void AddAllFilesInFolder(const FolderIntakeHooks& hooks) {
    ErrorTrap trap(location::kPushButton5Click, ReportForm::Full, hooks.scan.reporter);
    const std::pair<bool, const char*> required[] = {
        {static_cast<bool>(hooks.read), "read"},       {static_cast<bool>(hooks.write), "write"},
        {static_cast<bool>(hooks.askText), "askText"}, {static_cast<bool>(hooks.browse), "browse"},
        {static_cast<bool>(hooks.setBusy), "setBusy"}, {static_cast<bool>(hooks.add), "add"},
    };
    for (const auto& [present, name] : required) {
        if (!present) {
            throw std::invalid_argument(std::string("AddAllFilesInFolder: the hook ") + name +
                                        " is empty");
        }
    }
    std::string extension;
    trap.Step(folder_step::kReadExtension,
              [&] { extension = hooks.read(key::kExtension, kDefaultExtension); });
    trap.Step(folder_step::kAskExtension,
              [&] { extension = hooks.askText(kExtensionPrompt, extension); });
    if (extension.empty()) {
        return;
    }
    trap.Step(folder_step::kKeepExtension, [&] { hooks.write(key::kExtension, extension); });
    std::string folder;
    trap.Step(folder_step::kReadLastFolder, [&] { folder = hooks.read(key::kLastFolder, ""); });
    trap.Step(folder_step::kBrowse, [&] { folder = hooks.browse(kSelectFolderTitle, folder); });
    if (folder.empty()) {
        return;
    }
    trap.Step(folder_step::kKeepFolder, [&] { hooks.write(key::kLastFolder, folder); });
    trap.Step(folder_step::kMarkBusy, [&] { hooks.setBusy(BusyMark::Busy); });
    // "vcf" gives "*.vcf" and "*" gives "*.*".
    trap.Step(folder_step::kCollectFiles,
              [&] { CollectFolderFiles(folder, "*." + extension, hooks.scan, hooks.add); });
    trap.Step(folder_step::kMarkIdle, [&] { hooks.setBusy(BusyMark::Idle); });
}

}  // namespace tolvanex
