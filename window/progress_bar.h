#pragma once

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QProgressBar>
#include <QString>
#include <QTimer>
#include <cstddef>

namespace tolvanex {

// The text on one line, every control character shown as "?", elided in the middle to fit
// the width in pixels.
QString OneLineElided(const QString& text, const QFontMetrics& metrics, int width);

// A progress bar from 0 to 100 that shows a line of text on the bar, as given: QProgressBar's
// own format would turn "%p" or "%v" in a file name into numbers. The text stays on one line
// (a control character shows as "?") and a text too long for the bar is elided in the
// middle, so both ends of a long file name show. Screen readers read the text as the bar's
// name.
//
// A run sets a new text for every file, thousands of times a second on small files, while
// painting the bar takes a few hundred microseconds. So a new text shows at once when the
// bar has not been painted for a frame, else with the next frame: text() always answers
// the latest text, and the screen is at most one frame behind it.
// The bar's value during a run. The run tells, as each file starts, the value that the bar
// reaches when the file is done; the bar shows the files done until then, and moves through
// the file's share as its bytes are read, so the last file does not start at 100.
class RunProgress {
  public:
    // Returns the value to show as a file starts; a value below the last one starts over.
    int FileStarts(int valueWhenDone);
    // Returns the value to show once done of the file's size bytes are read.
    int Read(std::size_t done, std::size_t size) const;

  private:
    int from_ = 0;
    int to_ = 0;
};

class ProgressBar final : public QProgressBar {
    Q_OBJECT

  public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // The latest text; while the bar paints, the text as it shows.
    QString text() const override { return painting_ ? shown_ : text_; }
    void SetText(const QString& text);
    // The text as the bar shows it at its present size.
    QString ShownText() const;

  signals:
    void textChanged(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QString shown_;
    bool painting_ = false;
    QElapsedTimer sincePaint_;
    QTimer nextFrame_;
};

}  // namespace tolvanex
