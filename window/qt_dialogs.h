#pragma once

#include "dialogs.h"

namespace tolvanex {

inline constexpr char kErrorReportCaption[] = "Application Error";
inline constexpr char kStopConvertingCaption[] = "Stop converting";

// The text as a message box shows it: a carriage return, alone or before a line feed,
// breaks the line, so "\r\r" leaves an empty line.
QString DisplayText(const QString& text);

// The program's dialogs, shown with Qt's own widgets.
class QtDialogs final : public Dialogs {
  public:
    void Message(QWidget* owner, const QString& caption, const QString& text) override;
    bool Question(QWidget* owner, const QString& caption, const QString& text) override;
    QString InputText(QWidget* owner, const QString& caption, const QString& prompt,
                      const QString& initial) override;
    QStringList OpenFiles(QWidget* owner, const QString& title, const QString& filter) override;
    QString BrowseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    bool ErrorReport(QWidget* owner, const QString& text, bool offerStop) override;
    bool OpenFolder(const QString& folder) override;
};

}  // namespace tolvanex
