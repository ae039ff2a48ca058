#include "folder_names.h"

#include <climits>

#include "paths.h"

namespace tolvanex {

bool IsRootFolder(std::string_view folder) {
    return !folder.empty() && folder.find_first_not_of(kNativeSeparator) == std::string_view::npos;
}

bool IsTooLongToOpen(std::string_view folder) {
    return folder.size() >= PATH_MAX;
}

}  // namespace tolvanex
