#include "qt_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace tolvanex {
namespace {

int ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                   const QString& text, QMessageBox::StandardButtons buttons,
                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, DisplayText(text), buttons, owner);
    // A path or a vCard value may look like markup ("<contact>"); it must show as typed.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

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
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(owner, title, startFolder));
}

void QtDialogs::ErrorReport(QWidget* owner, const QString& text) {
    ShowMessageBox(owner, QMessageBox::Warning, QString::fromLatin1(kErrorReportCaption), text,
                   QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::OpenFolder(const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace tolvanex
