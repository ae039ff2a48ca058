/*
 * Keeps one process-wide table of folder and status calls, filled with the real functions on first
 * use, which ScopedFolderCalls saves and restores.
 */
#include "folder_calls.h"

#include <unistd.h>

#include <cstdlib>

namespace tolvanex::sys {

FolderCalls& CurrentFolderCalls() {
    static FolderCalls calls{
        .opendir = ::opendir,
        .readdir = ::readdir,
        .closedir = ::closedir,
        .lstat = ::lstat,
        .fstat = ::fstat,
        .fstatat = ::fstatat,
        .readlink = ::readlink,
        .realpath = ::realpath,
    };
    return calls;
}

}  // namespace tolvanex::sys
