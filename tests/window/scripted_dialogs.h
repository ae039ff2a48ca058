#pragma once

#include <QRect>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <utility>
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
    // The input box's answers, in order; an empty text or none left is a cancel.
    std::deque<QString> texts;
    // The files picked in each open-file dialog, in order; none left is a cancel.
    std::deque<QStringList> pickedFiles;
    // Every question's answer: Yes when true.
    bool answerYes = false;
    // Whether a file manager shows the folders asked for.
    bool folderOpens = true;
    std::function<void()> onShow = [] {};
    // Whether the user answers a report that offers it with "Stop converting".
    bool stopOnReport = false;
    int reportsOfferingStop = 0;
    // Where the owner's window stood when each report opened (the report is centred on it).
    std::vector<QRect> reportOwnerPlaces;

    void Message(QWidget*, const QString& caption, const QString& text) override {
        Note("message " + caption + ": " + text);
        onShow();
    }
    bool Question(QWidget*, const QString& caption, const QString& text) override {
        Note("question " + caption + ": " + text);
        return answerYes;
    }
    QString InputText(QWidget*, const QString& caption, const QString& prompt,
                      const QString& initial) override {
        Note("input " + caption + ": " + prompt + " [" + initial + "]");
        return Next(texts);
    }
    QStringList OpenFiles(QWidget*, const QString& title, const QString& filter) override {
        Note("open files " + title + " | " + filter);
        return Next(pickedFiles);
    }
    QString BrowseFolder(QWidget*, const QString& title, const QString& startFolder) override {
        Note("browse " + title + " from " + startFolder);
        return Next(folders);
    }
    bool ErrorReport(QWidget* owner, const QString& text, bool offerStop) override {
        Note("report " + text);
        reportOwnerPlaces.push_back(owner->window()->geometry());
        reportsOfferingStop += offerStop ? 1 : 0;
        onShow();
        return offerStop && stopOnReport;
    }
    bool OpenFolder(const QString& folder) override {
        Note("open folder " + folder);
        return folderOpens;
    }

  private:
    void Note(const QString& line) { shown.push_back(line.toStdString()); }
    template <typename Answer>
    static Answer Next(std::deque<Answer>& answers) {
        if (answers.empty()) {
            return Answer();
        }
        Answer answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

}  // namespace tolvanex::testing
