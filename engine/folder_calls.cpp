#include "folder_calls.h"

namespace tolvanex::sys {

FolderCalls& CurrentFolderCalls() {
    // Builds the folder call table once, filling fields in declaration order.
    static FolderCalls calls{::opendir, ::readdir, ::closedir, ::fstat, ::fstatat};
    return calls;
}

}  // namespace tolvanex::sys
