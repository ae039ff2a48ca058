#include "progress_bar.h"

#include <QStyle>
#include <QStyleOptionProgressBar>

namespace tolvanex {
namespace {

constexpr qint64 kFrameMilliseconds = 16;
// Room left on either side of the text, so an elided text never touches the bar's ends.
constexpr int kTextMargin = 4;

}  // namespace

QString OneLineElided(const QString& text, const QFontMetrics& metrics, int width) {
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control) {
            c = u'?';
        }
    }
    return metrics.elidedText(line, Qt::ElideMiddle, width);
}

int RunProgress::FileStarts(int valueWhenDone) {
    from_ = valueWhenDone < to_ ? 0 : to_;
    to_ = valueWhenDone;
    return from_;
}

int RunProgress::Read(std::size_t done, std::size_t size) const {
    if (size == 0 || done >= size) {
        return to_;
    }
    return from_ + static_cast<int>(static_cast<double>(to_ - from_) * static_cast<double>(done) /
                                    static_cast<double>(size));
}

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
    setAccessibleName(text_);
    if (!sincePaint_.isValid() || sincePaint_.elapsed() >= kFrameMilliseconds) {
        update();
    } else if (!nextFrame_.isActive()) {
        nextFrame_.start(static_cast<int>(kFrameMilliseconds - sincePaint_.elapsed()));
    }
    emit textChanged(text_);
}

QString ProgressBar::ShownText() const {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect label = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
    return OneLineElided(text_, fontMetrics(), label.width() - 2 * kTextMargin);
}

void ProgressBar::paintEvent(QPaintEvent* event) {
    sincePaint_.start();
    nextFrame_.stop();
    shown_ = ShownText();
    painting_ = true;
    QProgressBar::paintEvent(event);
    painting_ = false;
}

}  // namespace tolvanex
