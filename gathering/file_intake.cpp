#include "file_intake.h"

#include <filesystem>
#include <system_error>

#include "file_attributes.h"
#include "paths.h"
#include "vcard_reader.h"

namespace tolvanex {

void AddDroppedPaths(const std::vector<std::string>& paths, const ScanHooks& hooks,
                     const std::function<void(std::string)>& add) {
    for (const std::string& path : paths) {
        int attributes = 0;
        try {
            attributes = FileAttributes(path);
        } catch (const Failure&) {
            continue;
        }
        if ((attributes & attribute::kFolder) != 0) {
            CollectFolderFiles(path, "*.*", hooks, add);
        } else {
            add(path);
        }
    }
}

void AddNamedPaths(const std::vector<std::string>& paths, const std::string& pattern,
                   const ScanHooks& hooks, const std::function<void(std::string)>& add) {
    for (const std::string& path : paths) {
        if (path == "-") {
            add(kStandardInputPath);
            continue;
        }
        std::error_code error;
        const std::string absolute = std::filesystem::absolute(path, error).string();
        const std::string row = error ? path : absolute;
        if (IsFolder(row)) {
            CollectFolderFiles(std::string(WithoutTrailingSeparators(row)), pattern, hooks, add);
        } else {
            add(row);
        }
    }
}

}  // namespace tolvanex
