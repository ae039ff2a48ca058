#include "path_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "file_attributes.h"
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

}  // namespace

std::optional<PathRefusal> CheckSourcePath(const std::string& path) {
    const int error = ReadError(path);
    return error != 0 ? Refusal(path, error) : std::nullopt;
}

std::optional<PathRefusal> CheckOutputFolder(const std::string& folder) {
    struct stat status {};
    if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, folder.c_str(), &status, 0) != 0) {
        return Refusal(folder, errno);
    }
    return S_ISDIR(status.st_mode) ? std::nullopt : Refusal(folder, ENOTDIR);
}

std::optional<PathRefusal> CheckDocumentPath(const std::string& document) {
    const std::filesystem::path parent = std::filesystem::path(document).parent_path();
    if (auto refusal = CheckOutputFolder(parent.empty() ? "." : parent.string())) {
        return refusal;
    }
    return IsFolder(document) ? Refusal(document, EISDIR) : std::nullopt;
}

}  // namespace tolvanex
