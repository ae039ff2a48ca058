#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPoint>
#include <string>

#include "temp_folder.h"

namespace tolvanex::testing {

// A 32 x 32 icon file (.ico) as Qt writes it.
inline QByteArray IconBytes() {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "ico").write(picture);
    return buffer.data();
}

// The same picture as a cursor file (.cur): type 2, and the hot spot where an icon keeps
// its planes and bit count.
inline QByteArray CursorBytes(QPoint hotSpot) {
    QByteArray bytes = IconBytes();
    bytes[2] = 2;
    bytes[10] = static_cast<char>(hotSpot.x());
    bytes[11] = 0;
    bytes[12] = static_cast<char>(hotSpot.y());
    bytes[13] = 0;
    return bytes;
}

inline void WritePicture(const std::string& path, const QByteArray& bytes) {
    WriteBytes(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace tolvanex::testing
