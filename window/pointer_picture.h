#pragma once

#include <QCursor>
#include <QString>

namespace tolvanex {

// A pointer picture from a .cur or .ico file. A cursor file's hot spot is taken from the
// file; an icon's hot spot is its centre. Raises a Failure "Invalid picture" when the file
// cannot be read as a picture.
QCursor LoadPointerPicture(const QString& path);

}  // namespace tolvanex
