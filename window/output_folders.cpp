#include "output_folders.h"

#include <QDir>

#include "desktop_folder.h"
#include "file_attributes.h"
#include "native_text.h"
#include "paths.h"

namespace tolvanex {

std::string DefaultOutputFolder() {
    const std::string desktop = DesktopFolderPath();
    if (IsFolder(desktop)) {
        return desktop;
    }
    std::string home = ToNative(QDir::toNativeSeparators(QDir::homePath()));
    if (!home.ends_with(kNativeSeparator)) {
        home.push_back(kNativeSeparator);
    }
    return home;
}

QString BrowseStartFolder(const QString& lastFolder) {
    if (!lastFolder.isEmpty() && IsFolder(ToNative(lastFolder))) {
        return lastFolder;
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

}  // namespace tolvanex
