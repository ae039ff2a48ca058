#include "progress_bar.h"

namespace tolvanex {
namespace {

constexpr qint64 kFrameMilliseconds = 16;

}  // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    nextFrame_.setSingleShot(true);
    connect(&nextFrame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ProgressBar::SetText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    if (!sincePaint_.isValid() || sincePaint_.elapsed() >= kFrameMilliseconds) {
        update();
    } else if (!nextFrame_.isActive()) {
        nextFrame_.start(static_cast<int>(kFrameMilliseconds - sincePaint_.elapsed()));
    }
    emit textChanged(text_);
}

void ProgressBar::paintEvent(QPaintEvent* event) {
    sincePaint_.start();
    nextFrame_.stop();
    QProgressBar::paintEvent(event);
}

}  // namespace tolvanex
