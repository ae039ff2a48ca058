#include "qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "output_folders.h"

namespace tolvanex {
namespace {

constexpr int kOpenerWaitMilliseconds = 5000;

// Every box opens centred over its owner's window (Qt places a dialog so when it has a
// parent); a path or a vCard value may look like markup ("<contact>"), so the text is plain.
void Prepare(QMessageBox& box, QMessageBox::StandardButton defaultButton) {
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
}

int ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                   const QString& text, QMessageBox::StandardButtons buttons,
                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, DisplayText(text), buttons, owner);
    Prepare(box, defaultButton);
    return box.exec();
}

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

// While a report shows, the user's input reaches the report alone, as with a modal box. The
// owner's window can still be closed, which a modal box would refuse; the report then goes
// away with it.
class ReportOnlyInput final : public QObject {
  public:
    ReportOnlyInput(QWidget* ownerWindow, QDialog& report)
        : ownerWindow_(ownerWindow), report_(report) {
        qApp->installEventFilter(this);
    }
    ~ReportOnlyInput() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (IsUserInput(event->type()) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() != &report_) {
            // A click elsewhere brings the report forward, as a modal box would.
            if (event->type() == QEvent::MouseButtonPress) {
                report_.raise();
                report_.activateWindow();
            }
            return true;
        }
        if (event->type() == QEvent::Close && watched == ownerWindow_) {
            // Whether the window accepts the close is known once it has handled it.
            QTimer::singleShot(0, &report_, [this] {
                if (!ownerWindow_->isVisible()) {
                    report_.reject();
                }
            });
        }
        return false;
    }

  private:
    QWidget* ownerWindow_;
    QDialog& report_;
};

}  // namespace

QString DisplayText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void QtDialogs::Message(QWidget* owner, const QString& caption, const QString& text) {
    ShowMessageBox(owner, QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::Question(QWidget* owner, const QString& caption, const QString& text) {
    return ShowMessageBox(owner, QMessageBox::NoIcon, caption, text,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

QString QtDialogs::InputText(QWidget* owner, const QString& caption, const QString& prompt,
                             const QString& initial) {
    bool accepted = false;
    const QString text = QInputDialog::getText(owner, caption, DisplayText(prompt),
                                               QLineEdit::Normal, initial, &accepted);
    return accepted ? text : QString();
}

QStringList QtDialogs::OpenFiles(QWidget* owner, const QString& title, const QString& filter) {
    QStringList paths = QFileDialog::getOpenFileNames(owner, title, QString(), filter);
    for (QString& path : paths) {
        path = QDir::toNativeSeparators(path);
    }
    return paths;
}

QString QtDialogs::BrowseFolder(QWidget* owner, const QString& title, const QString& startFolder) {
    return QDir::toNativeSeparators(
        QFileDialog::getExistingDirectory(owner, title, BrowseStartFolder(startFolder)));
}

bool QtDialogs::ErrorReport(QWidget* owner, const QString& text, bool offerStop) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kErrorReportCaption),
                    DisplayText(text), QMessageBox::Ok, owner);
    Prepare(box, QMessageBox::Ok);
    QPushButton* stop = nullptr;
    if (offerStop) {
        stop = box.addButton(QString::fromLatin1(kStopConvertingCaption),
                             QMessageBox::DestructiveRole);
        stop->setObjectName(QStringLiteral("StopConverting"));
    }
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::NonModal);
    const ReportOnlyInput onlyInput(owner ? owner->window() : nullptr, box);
    QEventLoop untilClosed;
    QObject::connect(&box, &QDialog::finished, &untilClosed, &QEventLoop::quit);
    box.show();
    untilClosed.exec();
    return stop != nullptr && box.clickedButton() == stop;
}

// xdg-open says by its exit status whether a program took the folder; Qt's own opening
// reports success whether or not one did. An opener still running after a while (a file
// manager started in the foreground) has shown the folder, and is left to run.
bool QtDialogs::OpenFolder(const QString& folder) {
    auto* opener = new QProcess(qApp);
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError) {
        if (opener->state() == QProcess::NotRunning) {
            opener->deleteLater();
        }
    });
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->start(QStringLiteral("xdg-open"), {folder});
    if (!opener->waitForStarted()) {
        return false;
    }
    if (!opener->waitForFinished(kOpenerWaitMilliseconds)) {
        return true;
    }
    return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
}

}  // namespace tolvanex
