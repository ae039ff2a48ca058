#include "skin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QWidget>

#include "colours.h"
#include "error_trap.h"
#include "file_attributes.h"
#include "paths.h"

namespace tolvanex {
namespace {

constexpr QPalette::ColorGroup kColourGroups[] = {QPalette::Active, QPalette::Inactive,
                                                  QPalette::Disabled};

QString Joined(const QString& first, const QString& second) {
    if (first.isEmpty()) {
        return second;
    }
    return second.isEmpty() ? first : first + u'\n' + second;
}

bool IsPlainFile(const std::string& path) {
    int attributes = 0;
    try {
        attributes = FileAttributes(path);
    } catch (const Failure&) {
        return false;
    }
    // Only a regular file counts (archive is set for those alone): reading a pipe that
    // happens to carry the name would stall the start.
    return (attributes & attribute::kArchive) != 0 &&
           (attributes & (attribute::kHidden | attribute::kSystem | attribute::kFolder)) == 0;
}

bool TakesButtonColour(const QWidget& widget) {
    return qobject_cast<const QRadioButton*>(&widget) != nullptr ||
           qobject_cast<const QCheckBox*>(&widget) != nullptr ||
           qobject_cast<const QGroupBox*>(&widget) != nullptr ||
           qobject_cast<const QLabel*>(&widget) != nullptr ||
           widget.metaObject() == &QFrame::staticMetaObject;
}

// A widget takes its parent's background and text colours unless it has its own, and a
// style may draw with them (Fusion outlines push buttons with the background). Giving each
// control its current colours as its own keeps it exactly as it looks when the window's
// colours change.
void KeepColours(QWidget& widget) {
    QPalette palette = widget.palette();
    for (const QPalette::ColorGroup group : kColourGroups) {
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::WindowText, QPalette::ButtonText,
              QPalette::Text}) {
            palette.setBrush(group, role, palette.brush(group, role));
        }
    }
    widget.setPalette(palette);
}

}  // namespace

void SkinFramework1::LoadSkin(const std::string& skinPath, const std::string& overrideRules) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(skinPath)));
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(file.errorString().toStdString());
    }
    styleSheet_ = Joined(QString::fromUtf8(file.readAll()), QString::fromStdString(overrideRules));
}

void SkinFramework1::ApplyToWindow(QWidget& window) {
    if ((options_ & kSkinApplyStyleSheet) == 0) {
        return;
    }
    if (skinNewWindows_) {
        qApp->setStyleSheet(keepOwnStyleSheets_ ? Joined(qApp->styleSheet(), styleSheet_)
                                                : styleSheet_);
    } else {
        window.setStyleSheet(keepOwnStyleSheets_ ? Joined(window.styleSheet(), styleSheet_)
                                                 : styleSheet_);
    }
}

std::string SkinFilePath(const std::string& programFolder) {
    return programFolder + kNativeSeparator + "x" + kNativeSeparator + "o.cjs";
}

void ApplySkin(QWidget& window, const std::string& programFolder, SkinControl& skin) {
    const std::string skinPath = SkinFilePath(programFolder);
    if (!IsPlainFile(skinPath)) {
        return;
    }
    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    // The text that the user's colours draw on that face.
    const QColor buttonText = QGuiApplication::palette().color(QPalette::ButtonText);
    const QList<QWidget*> controls = window.findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!TakesButtonColour(*control)) {
            KeepColours(*control);
        }
    }
    PinBackground(window, buttonFace, buttonText);
    for (QWidget* control : controls) {
        if (TakesButtonColour(*control)) {
            PinBackground(*control, buttonFace, buttonText);
        }
    }
    skin.LoadSkin(skinPath, "");
    skin.SetApplyOptions(skin.ApplyOptions() | kSkinApplyStyleSheet);
    skin.SetSkinNewWindows(true);
    skin.SetKeepOwnStyleSheets(true);
    skin.ApplyToWindow(window);
}

}  // namespace tolvanex
