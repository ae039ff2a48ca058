#include "pointer_picture.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include "error_trap.h"

namespace tolvanex {
namespace {

// The first image's hot spot of a cursor file: its directory starts with reserved 0 and
// type 2, and the first entry holds the hot spot where an icon keeps its planes and bit
// count (little-endian 16-bit words at offsets 10 and 12). (-1, -1) for anything else,
// which Qt reads as the picture's centre.
QPoint CursorHotSpot(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {-1, -1};
    }
    const QByteArray head = file.read(14);
    const auto word = [&head](int at) {
        return static_cast<unsigned char>(head[at]) |
               (static_cast<unsigned char>(head[at + 1]) << 8);
    };
    if (head.size() < 14 || word(0) != 0 || word(2) != 2) {
        return {-1, -1};
    }
    return {word(10), word(12)};
}

}  // namespace

QCursor LoadPointerPicture(const QString& path) {
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        throw Failure("Invalid picture");
    }
    const QPoint hotSpot = CursorHotSpot(path);
    return QCursor(QPixmap::fromImage(picture), hotSpot.x(), hotSpot.y());
}

}  // namespace tolvanex
