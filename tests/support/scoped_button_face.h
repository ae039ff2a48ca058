#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace tolvanex::testing {

// The user's colour scheme with a button colour of its own for the length of a test, and no
// skin left behind.
class ScopedButtonFace {
  public:
    explicit ScopedButtonFace(const QColor& face) : saved_(QApplication::palette()) {
        QPalette palette = saved_;
        palette.setColor(QPalette::Button, face);
        QApplication::setPalette(palette);
    }
    ~ScopedButtonFace() {
        QApplication::setPalette(saved_);
        qApp->setStyleSheet(QString());
    }
    ScopedButtonFace(const ScopedButtonFace&) = delete;
    ScopedButtonFace& operator=(const ScopedButtonFace&) = delete;

  private:
    QPalette saved_;
};

}  // namespace tolvanex::testing
