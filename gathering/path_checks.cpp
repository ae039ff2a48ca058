#include "path_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "folder_calls.h"
#include "system_calls.h"

namespace tolvanex {
namespace {

std::optional<PathRefusal> Refusal(const std::string& path, int error) {
    return PathRefusal{path, std::strerror(error)};
}

// 0 when the path can be read as the run would read it, else errno's value.
int ReadError(const std::string& path) {
    struct stat status {};
    if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, path.c_str(), &status, 0) != 0) {
        return errno;
    }
    if (S_ISDIR(status.st_mode)) {
        DIR* folder = sys::CurrentFolderCalls().opendir(path.c_str());
        if (folder == nullptr) {
            return errno;
        }
        sys::CurrentFolderCalls().closedir(folder);
        return 0;
    }
    if (S_ISFIFO(status.st_mode)) {
        return sys::Current().faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0 ? errno : 0;
    }
    const int file =
        sys::Current().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (file < 0) {
        return errno;
    }
    sys::Current().close(file);
    return 0;
}

// The folder must exist and be a folder.
std::optional<PathRefusal> FolderThere(const std::string& folder) {
    struct stat status {};
    if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, folder.c_str(), &status, 0) != 0) {
        return Refusal(folder, errno);
    }
    return S_ISDIR(status.st_mode) ? std::nullopt : Refusal(folder, ENOTDIR);
}

}  // namespace

std::optional<PathRefusal> CheckSourcePath(const std::string& path) {
    const int error = ReadError(path);
    return error != 0 ? Refusal(path, error) : std::nullopt;
}

std::optional<PathRefusal> CheckOutputFolder(const std::string& folder) {
    if (auto refusal = FolderThere(folder)) {
        return refusal;
    }
    // The system knows the folder's permissions, its access lists and whether it lies on a
    // read-only file system.
    return sys::Current().access(folder.c_str(), W_OK | X_OK) != 0 ? Refusal(folder, errno)
                                                                   : std::nullopt;
}

std::optional<PathRefusal> CheckDocumentPath(const std::string& document) {
    const std::filesystem::path parentPath = std::filesystem::path(document).parent_path();
    const std::string parent = parentPath.empty() ? "." : parentPath.string();
    if (auto refusal = FolderThere(parent)) {
        return refusal;
    }
    const sys::FolderCalls& calls = sys::CurrentFolderCalls();
    struct stat status {};
    if (calls.fstatat(AT_FDCWD, document.c_str(), &status, 0) == 0) {
        // A file there is written over in place where its folder takes no new file.
        return S_ISDIR(status.st_mode) ? Refusal(document, EISDIR) : std::nullopt;
    }
    if (errno != ENOENT) {
        return Refusal(document, errno);
    }
    // A link to a file yet to be made leads on to the folder that is to hold it.
    if (calls.fstatat(AT_FDCWD, document.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        std::string target(PATH_MAX, '\0');
        const ssize_t size = calls.readlink(document.c_str(), target.data(), target.size());
        if (size < 0) {
            return Refusal(document, errno);
        }
        target.resize(static_cast<std::size_t>(size));
        const std::filesystem::path next(target);
        return CheckDocumentPath(
            next.is_absolute() || parentPath.empty() ? target : (parentPath / next).string());
    }
    return CheckOutputFolder(parent);
}

}  // namespace tolvanex
