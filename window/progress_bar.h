#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QString>
#include <QTimer>

namespace tolvanex {

// A progress bar from 0 to 100 that shows a line of text on the bar, exactly as given:
// QProgressBar's own format would turn "%p" or "%v" in a file name into numbers.
//
// A run sets a new text for every file, thousands of times a second on small files, while
// painting the bar takes a few hundred microseconds. So a new text shows at once when the
// bar has not been painted for a frame, else with the next frame: text() always answers
// the latest text, and the screen is at most one frame behind it.
class ProgressBar final : public QProgressBar {
    Q_OBJECT

  public:
    explicit ProgressBar(QWidget* parent = nullptr);

    QString text() const override { return text_; }
    void SetText(const QString& text);

  signals:
    void textChanged(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QElapsedTimer sincePaint_;
    QTimer nextFrame_;
};

}  // namespace tolvanex
