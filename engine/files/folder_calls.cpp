#include "folder_calls.h"

namespace tolvanex::sys {

FolderCalls& CurrentFolderCalls() {
    static FolderCalls calls{
        .opendir = ::opendir,
        .readdir = ::readdir,
        .closedir = ::closedir,
        .lstat = ::lstat,
        .fstat = ::fstat,
        .fstatat = ::fstatat,
    };
    return calls;
}

}  // namespace tolvanex::sys
