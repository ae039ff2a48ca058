/*
 * Checks the files shipped with the program: the hand cursor and drag icon read as 32-pixel
 * pictures with transparency, the hand's hotspot, the icon as PNG and SVG, and the folded photo in
 * a sample card. The last test checks that the built test program's folder holds the same files
 * byte for byte. It then records and loads that folder's samples through the same calls the
 * program uses. Each test creates the shared QApplication first, because Qt's picture readers run
 * inside it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QXmlStreamReader>

#include "add_folder.h"
#include "memory_store.h"
#include "qt_application.h"
#include "sample_files.h"
#include "temp_folder.h"

namespace tolvanex {
namespace {

using testing::Application;
using testing::MemoryStore;
using testing::ReadBytes;
using Texts = std::vector<std::string>;

// TOLVANEX_RESOURCES is a path macro from the build; the source resource folder every comparison
// reads from.
const std::string kResources = TOLVANEX_RESOURCES;

std::string ProgramFolder() {
    // applicationDirPath needs the application object, so it is created here first.
    Application();
    return QCoreApplication::applicationDirPath().toStdString();
}

int LittleEndian16(const std::string& bytes, std::size_t at) {
    // Each byte is cast to unsigned char so that bytes of 0x80 and above do not sign-extend; bytes
    // 0x02 0x00 give 2.
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

TEST(ShippedFiles, PointersAreWhatQtReadsAsIconAndCursorPictures) {
    Application();
    struct Case {
        const char* name;
        int kind;
    };
    for (const Case& c : {Case{"HAND-M.CUR", 2}, Case{"drag.ico", 1}}) {
        const std::string path = kResources + "/" + c.name;
        // Offset 2 of an ICO/CUR header holds the image type: 1 for an icon, 2 for a cursor.
        EXPECT_EQ(LittleEndian16(ReadBytes(path), 2), c.kind) << c.name;
        QImageReader reader(QString::fromStdString(path));
        const QImage picture = reader.read();
        ASSERT_FALSE(picture.isNull()) << c.name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(picture.size(), QSize(32, 32)) << c.name;
        EXPECT_TRUE(picture.hasAlphaChannel()) << c.name;
        // The bottom-right pixel must be fully transparent, so the corner is not drawn as a
        // square.
        EXPECT_EQ(picture.pixelColor(31, 31).alpha(), 0) << c.name;
    }
}

TEST(ShippedFiles, TheHandPointsWithItsHotspot) {
    Application();
    const std::string cursor = ReadBytes(kResources + "/HAND-M.CUR");
    // In a CUR file the first directory entry starts at byte 6, and its fields at offsets 10 and
    // 12 hold the hotspot's x and y.
    const int x = LittleEndian16(cursor, 10);
    const int y = LittleEndian16(cursor, 12);
    const QImage hand(QString::fromStdString(kResources + "/HAND-M.CUR"));
    // The hotspot is the topmost pixel of the fingertip: opaque, with nothing above it.
    EXPECT_GE(hand.pixelColor(x, y).alpha(), 128);
    for (int above = 0; above < y; ++above) {
        EXPECT_LT(hand.pixelColor(x, above).alpha(), 128) << above;
    }
}

TEST(ShippedFiles, TheIconComesAsA256PixelPictureAndAsSvg) {
    Application();
    EXPECT_EQ(QImage(QString::fromStdString(kResources + "/tolvanex.png")).size(), QSize(256, 256));
    const QByteArray svg = QByteArray::fromStdString(ReadBytes(kResources + "/tolvanex.svg"));
    QXmlStreamReader reader(svg);
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.name(), QStringLiteral("svg"));
    // The whole document is read so that any XML error later in the file is reported by hasError.
    while (!reader.atEnd()) {
        reader.readNext();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

TEST(ShippedFiles, ThePhotoIsARealPictureFoldedAt75Bytes) {
    Application();
    const std::string card = ReadBytes(kResources + "/Samples/card-with-photo.vcf");
    const std::size_t start = card.find("PHOTO;ENCODING=b;TYPE=PNG:");
    ASSERT_NE(start, std::string::npos);
    std::string base64;
    // The base64 data starts after the first colon of the PHOTO property, past its parameters.
    std::size_t lineStart = card.find(':', start) + 1;
    bool first = true;
    for (;;) {
        const std::size_t end = card.find("\r\n", lineStart);
        const std::string line = card.substr(lineStart, end - lineStart);
        // Each physical line may be at most 75 bytes. The first is measured from "PHOTO", and each
        // continuation line from its leading space, which is why lineStart - 1 is used.
        EXPECT_LE(end - (first ? start : lineStart - 1), 75u);
        base64 += line;
        lineStart = end + 2;
        // A continuation line starts with a space. Any other character means the property has
        // ended.
        if (card[lineStart] != ' ') {
            break;
        }
        ++lineStart;
        first = false;
    }
    EXPECT_FALSE(first) << "the photo line is not folded";
    const QImage photo =
        QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(base64)));
    EXPECT_EQ(photo.size(), QSize(24, 24));
}

// The build lays the program folder out as an installation does: the test program's folder
// has every shipped file, byte for byte, and its samples load like the installed ones.
TEST(ShippedFiles, TheBuiltProgramFolderHoldsEveryShippedFile) {
    const std::string program = ProgramFolder();
    for (const char* name : {"HAND-M.CUR", "drag.ico", "tolvanex.svg", "tolvanex.png"}) {
        EXPECT_EQ(ReadBytes(program + "/" + name), ReadBytes(kResources + "/" + name)) << name;
    }
    // The resource folder's listing order is also the order the rows are expected in below.
    const Texts samples = ListFiles(kResources + "/Samples", "*.*");
    EXPECT_EQ(ListFiles(program + "/Samples", "*.*"), samples);
    for (const std::string& name : samples) {
        EXPECT_EQ(ReadBytes(program + "/Samples/" + name),
                  ReadBytes(kResources + "/Samples/" + name))
            << name;
    }

    MemoryStore store;
    RecordSampleFilesAtStartup(program, store, nullptr);
    VectorRows rows;
    SampleLoadHooks hooks;
    hooks.add = [&rows](const std::string& path) { rows.Add(path); };
    // Answering No keeps the check to adding rows, with no folder opening.
    hooks.askYesNo = [](const std::string&) { return false; };
    hooks.openFolder = [](const std::string&) { return true; };
    hooks.message = [](const std::string&) {};
    LoadSampleFiles(rows, store, program, hooks);
    ASSERT_EQ(rows.Count(), samples.size());
    // Rows are numbered from 1, so row N must be the path of samples[N - 1].
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        EXPECT_EQ(rows.PathAt(row), program + "/Samples/" + samples[row - 1]);
    }
}

}  // namespace
}  // namespace tolvanex
