#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tolvanex {

// Every message box, question, input box, file or folder dialog of the program and the
// call that opens a folder in the file manager. Boxes open centred over their owner. The program
// talks to the user only through this, so tests script it and never open a modal dialog. Texts may
// hold a carriage return where the message wants a line break.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A plain message: OK only, no icon. Returns when the user has closed it.
    virtual void Message(QWidget* owner, const QString& caption, const QString& text) = 0;

    // Yes and No, Yes being the default; true for Yes.
    virtual bool Question(QWidget* owner, const QString& caption, const QString& text) = 0;

    // One line of text, preset with initial; cancel gives the empty text.
    virtual QString InputText(QWidget* owner, const QString& caption, const QString& prompt,
                              const QString& initial) = 0;

    // The full paths of the files picked, in the order the dialog gives them; none on
    // cancel. filter is in Qt's form, e.g. "VCF Files (*.vcf)".
    virtual QStringList OpenFiles(QWidget* owner, const QString& title, const QString& filter) = 0;

    // The chosen folder's path (no trailing separator except for the root), or the empty
    // text on cancel. An empty start folder, or one that is gone, opens the home folder.
    virtual QString BrowseFolder(QWidget* owner, const QString& title,
                                 const QString& startFolder) = 0;

    // The "Application Error" box: the exclamation icon, OK, and with offerStop a second
    // button, "Stop converting" (Escape still means OK). It takes all input as a modal box
    // does, but the owner's window can still be closed (a run that fails on every file shows
    // one report per file), which closes the report too. Returns when the report is closed:
    // true when the user chose "Stop converting".
    virtual bool ErrorReport(QWidget* owner, const QString& text, bool offerStop) = 0;

    // Asks the desktop to show the folder in its file manager (xdg-open); false when no
    // program could, or none is installed.
    virtual bool OpenFolder(const QString& folder) = 0;
};

}  // namespace tolvanex
