#pragma once

#include <QString>
#include <string>

namespace tolvanex {

// The output folder of a first start, with a trailing separator: the desktop folder when it
// exists, else the home folder (servers and minimal installs have no desktop). Raises a
// Failure "Path not found" when there is no home folder either.
std::string DefaultOutputFolder();

// Where a folder browser opens: the folder last chosen, or the home folder when none was
// chosen yet or it is no longer a folder.
QString BrowseStartFolder(const QString& lastFolder);

}  // namespace tolvanex
