#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs.h"

namespace tolvanex::testing {

// Dialogs that never open: each call is noted as one line of text, and answers come from
// the script. onShow runs after a message or report is noted, as if the user did something
// while the box was open.
class ScriptedDialogs final : public Dialogs {
  public:
    std::vector<std::string> shown;
    // The folder browser's answers, in order; an empty text or none left is a cancel.
    std::deque<QString> folders;
    std::function<void()> onShow = [] {};

    void Message(QWidget*, const QString& caption, const QString& text) override {
        Note("message " + caption + ": " + text);
        onShow();
    }
    bool Question(QWidget*, const QString& caption, const QString& text) override {
        Note("question " + caption + ": " + text);
        return false;
    }
    QString InputText(QWidget*, const QString& caption, const QString& prompt,
                      const QString&) override {
        Note("input " + caption + ": " + prompt);
        return QString();
    }
    QStringList OpenFiles(QWidget*, const QString& title, const QString&) override {
        Note("open files " + title);
        return {};
    }
    QString BrowseFolder(QWidget*, const QString& title, const QString& startFolder) override {
        Note("browse " + title + " from " + startFolder);
        if (folders.empty()) {
            return QString();
        }
        QString folder = folders.front();
        folders.pop_front();
        return folder;
    }
    void ErrorReport(QWidget*, const QString& text) override {
        Note("report " + text);
        onShow();
    }
    void OpenFolder(const QString& folder) override { Note("open folder " + folder); }

  private:
    void Note(const QString& line) { shown.push_back(line.toStdString()); }
};

}  // namespace tolvanex::testing
