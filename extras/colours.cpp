/*
 * Writes widget palettes across the active, inactive and disabled groups. PinBackground sets one
 * fixed background on the Window and Base roles, with matching text colours. KeepSystemColours
 * instead copies the application palette's brushes for Base, the text roles and any extra roles
 * onto the control, so it stops inheriting colours pinned on its parents.
 */
#include "colours.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace tolvanex {
namespace {

constexpr QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::ButtonText,
                                              QPalette::Text};
constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive,
                                            QPalette::Disabled};

// Averages each channel with integer division and drops alpha: black and white give (127, 127,
// 127).
QColor Halfway(const QColor& from, const QColor& to) {
    return QColor((from.red() + to.red()) / 2, (from.green() + to.green()) / 2,
                  (from.blue() + to.blue()) / 2);
}

}  // namespace

void PinBackground(QWidget& control, const QColor& background, const QColor& text) {
    QPalette palette = control.palette();
    for (const QPalette::ColorGroup group : kGroups) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Base, background);
        for (const QPalette::ColorRole role : kTextRoles) {
            palette.setColor(group, role,
                             group == QPalette::Disabled ? Halfway(background, text) : text);
        }
    }
    control.setPalette(palette);
    // Without auto-fill the widget does not paint its Window role itself, so the pinned background
    // would not show.
    control.setAutoFillBackground(true);
}

void KeepSystemColours(QWidget& control, std::initializer_list<QPalette::ColorRole> alsoRoles) {
    // Brushes rather than colours are copied, so any gradient or texture in the application
    // palette carries over.
    const QPalette system = QGuiApplication::palette();
    QPalette palette = control.palette();
    for (const QPalette::ColorGroup group : kGroups) {
        // Window is copied only when the caller names it in alsoRoles.
        palette.setBrush(group, QPalette::Base, system.brush(group, QPalette::Base));
        for (const QPalette::ColorRole role : kTextRoles) {
            palette.setBrush(group, role, system.brush(group, role));
        }
        for (const QPalette::ColorRole role : alsoRoles) {
            palette.setBrush(group, role, system.brush(group, role));
        }
    }
    control.setPalette(palette);
}

}  // namespace tolvanex
