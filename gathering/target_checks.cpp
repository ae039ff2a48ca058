#include "target_checks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "file_ops.h"
#include "folder_calls.h"

namespace tolvanex {
namespace {

// A file by its device and inode, or a file yet to be made by its folder's and its name. A
// path whose folder cannot be asked about either is kept as its plain absolute form.
struct FileKey {
    FileIdentity file;
    std::string rest;
    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const noexcept {
        return FileIdentityHash()(key.file) ^ (std::hash<std::string>()(key.rest) << 1);
    }
};

using FileKeys = std::unordered_set<FileKey, FileKeyHash>;

std::string PlainPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// Keys of many paths in few folders: each folder is asked about once.
class FileKeyer {
  public:
    FileKey Of(const std::string& path) {
        struct stat status {};
        if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, path.c_str(), &status, 0) == 0) {
            return {IdentityOf(status), {}};
        }
        const std::size_t separator = path.rfind('/');
        const std::string_view name = separator == std::string::npos
                                          ? std::string_view(path)
                                          : std::string_view(path).substr(separator + 1);
        if (name.empty() || name == "." || name == "..") {
            return {{}, PlainPath(path)};
        }
        const std::string folder = separator == std::string::npos ? "."
                                   : separator == 0               ? "/"
                                                                  : path.substr(0, separator);
        const FileIdentity* held = Folder(folder);
        if (held == nullptr) {
            return {{}, PlainPath(path)};
        }
        FileKey key{*held, "/"};
        key.rest.append(name);
        return key;
    }

  private:
    const FileIdentity* Folder(const std::string& path) {
        auto found = folders_.find(path);
        if (found == folders_.end()) {
            struct stat status {};
            std::optional<FileIdentity> identity;
            if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, path.c_str(), &status, 0) == 0 &&
                S_ISDIR(status.st_mode)) {
                identity = IdentityOf(status);
            }
            found = folders_.emplace(path, identity).first;
        }
        return found->second ? &*found->second : nullptr;
    }

    std::unordered_map<std::string, std::optional<FileIdentity>> folders_;
};

FileKeys SourceKeys(const FileRows& rows, FileKeyer& keyer) {
    FileKeys sources;
    sources.reserve(rows.Count());
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        sources.insert(keyer.Of(rows.PathAt(row)));
    }
    return sources;
}

}  // namespace

TargetCheck CheckTargets(const FileRows& rows, const OutputPlace& place,
                         std::string_view extension) {
    FileKeyer keyer;
    const FileKeys sources = SourceKeys(rows, keyer);
    // Each target's key, with the row that writes it.
    std::unordered_map<FileKey, std::size_t, FileKeyHash> writers;
    writers.reserve(rows.Count());
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        std::string source = rows.PathAt(row);
        std::string target = PerFileTargetPath(source, place, extension);
        const auto [earlier, added] = writers.try_emplace(keyer.Of(target), row);
        if (!added) {
            return {TargetRefusal::TwoRowsOneTarget, std::move(target), std::move(source),
                    rows.PathAt(earlier->second)};
        }
        if (sources.count(earlier->first) != 0) {
            return {TargetRefusal::PerFileOverASource, std::move(target), std::move(source), {}};
        }
    }
    return {};
}

TargetCheck CheckCombinedTarget(const FileRows& rows, const std::string& target) {
    FileKeyer keyer;
    const FileKey key = keyer.Of(target);
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        std::string source = rows.PathAt(row);
        if (keyer.Of(source) == key) {
            return {TargetRefusal::CombinedOverASource, target, std::move(source), {}};
        }
    }
    return {};
}

}  // namespace tolvanex
