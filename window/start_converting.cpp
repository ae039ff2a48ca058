// "Start Converting": the conversion run with the window's hooks, and what the window tells
// the user of how it ended.
#include <QLineEdit>
#include <QLocale>
#include <functional>

#include "error_locations.h"
#include "form1.h"
#include "native_text.h"
#include "target_checks.h"

namespace tolvanex {
namespace {

// The last steps of "Start Converting", numbered on from the conversion run's own.
namespace start_step {
constexpr int kMarkIdle = 130;
constexpr int kResetProgress = 132;
constexpr int kShowDone = 134;
}  // namespace start_step

// The number grouped as the locale groups it: "2,408" in English.
QString Number(const QLocale& locale, std::size_t count) {
    return locale.toString(static_cast<qulonglong>(count));
}

// "1 file", "2,408 files".
QString Count(const QLocale& locale, std::size_t count, const char* one, const char* many) {
    return Number(locale, count) + QLatin1Char(' ') + QString::fromLatin1(count == 1 ? one : many);
}

QString FailedTail(const QLocale& locale, std::size_t failed) {
    return failed > 0 ? QStringLiteral("; ") + Number(locale, failed) + QStringLiteral(" failed.")
                      : QStringLiteral(".");
}

}  // namespace

// A second Start while one is under way does nothing.
void Form1::PushButton2_Click() {
    if (startUnderWay_) {
        return;
    }
    startUnderWay_ = true;
    tally_ = RunTally{.rows = fileList_->Count()};
    if (RunAbandonable([this] { ShowRunEnd(run_.Start(fileList_->Rows(), MakeRunHooks())); }) &&
        !closing_) {
        progressBar_->setValue(runProgress_.FileStarts(0));
        progressBar_->SetText(StoppedSummary());
    }
    tally_.reset();
    startUnderWay_ = false;
}

void Form1::ShowRunEnd(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::AlreadyRunning:
            return;
        case RunOutcome::EmptyList:
            ShowMessage(QString::fromLatin1(kEmptyListMessage));
            return;
        case RunOutcome::MissingFolder:
            ShowMessage(QString::fromLatin1(kMissingFolderMessage));
            return;
        case RunOutcome::UnwritableFolder:
            ShowMessage(QString::fromLatin1(kUnwritableFolderMessage));
            return;
        case RunOutcome::TargetsRefused:
        case RunOutcome::Finished:
            break;
    }
    ErrorTrap trap(location::kPushButton2Click, ReportForm::Full, reporter_);
    trap.Step(start_step::kMarkIdle, [this] { HoldBusy(BusyMark::Idle); });
    if (outcome == RunOutcome::TargetsRefused) {
        return;
    }
    trap.Step(start_step::kResetProgress, [this] {
        progressBar_->setValue(runProgress_.FileStarts(0));
        progressBar_->SetText(QString::fromLatin1(kIdleProgressText));
    });
    // The caption says what the run did; the box says it is over.
    trap.Step(start_step::kShowDone, [this] {
        progressBar_->SetText(DoneSummary());
        ShowMessage(QString::fromLatin1(kDoneMessage));
    });
}

bool Form1::RefuseTargets(const FileRows& rows, const OutputPlace& place, ConversionMode mode,
                          std::string_view extension) {
    const TargetCheck check =
        mode == ConversionMode::PerFile
            ? CheckTargets(rows, place, extension)
            : CheckCombinedTarget(rows, CombinedTargetPath(rows, place, extension));
    if (check) {
        return false;
    }
    const QString target = FromNative(Printable(check.target));
    if (check.refusal == TargetRefusal::TwoRowsOneTarget) {
        ShowMessage(target + QStringLiteral(" would be written from both ") +
                    FromNative(Printable(check.earlierSource)) + QStringLiteral(" and ") +
                    FromNative(Printable(check.source)) +
                    QStringLiteral(". Remove one of them from the list or choose another folder."));
    } else {
        ShowMessage(target + QStringLiteral(" would be written over by this run. Remove it from "
                                            "the list or choose another folder."));
    }
    return true;
}

// A source counts as written once a document holding its contacts is; every other row of
// the run failed.
QString Form1::DoneSummary() const {
    const RunTally tally = tally_.value_or(RunTally{});
    const std::size_t failed = tally.rows > tally.files ? tally.rows - tally.files : 0;
    QString summary = QStringLiteral("Done: ") + Count(locale(), tally.files, "file", "files") +
                      QStringLiteral(", ") + Count(locale(), tally.contacts, "contact", "contacts");
    if (ChosenPlace() == OutputFolder::BesideSource) {
        summary += tally.files == 1 ? QStringLiteral(" written beside its source")
                                    : QStringLiteral(" written beside their sources");
    } else {
        summary += QStringLiteral(" written to ") + outputFolderEdit_->text();
    }
    return summary + FailedTail(locale(), failed);
}

QString Form1::StoppedSummary() const {
    return QStringLiteral("Stopped") + FailedTail(locale(), tally_ ? tally_->failed : 0);
}

RunHooks Form1::MakeRunHooks() {
    RunHooks hooks;
    hooks.conversion.outputPlace = [this] {
        return OutputPlace{.folder = ChosenPlace(),
                           .chosenFolder = ToNative(outputFolderEdit_->text())};
    };
    hooks.conversion.progressValue = [this](int percent) {
        progressBar_->setValue(runProgress_.FileStarts(percent));
    };
    hooks.conversion.progressText = [this](const std::string& text) {
        progressBar_->SetText(FromNative(text));
    };
    hooks.conversion.yield = [this] { Yield(); };
    hooks.conversion.written = [this](std::size_t sources, std::size_t contacts) {
        if (tally_) {
            tally_->files += sources;
            tally_->contacts += contacts;
        }
    };
    // A long file lets the window in every few milliseconds, and ends at once when the
    // window closes or the run is stopped.
    hooks.conversion.reading = [this](std::size_t done, std::size_t size) {
        progressBar_->setValue(runProgress_.Read(done, size));
        if (closing_ || stopping_ || !sinceYield_.isValid() ||
            sinceYield_.hasExpired(kReadingYieldMilliseconds)) {
            Yield();
        }
    };
    hooks.conversion.reporter = reporter_;
    hooks.mode = [this] { return ChosenMode(); };
    hooks.converting = [this] { HoldBusy(BusyMark::Busy); };
    hooks.refuseTargets = std::bind_front(&Form1::RefuseTargets, this);
    hooks.format = [this] { return ChosenFormat(); };
    hooks.transform = [this] { return ChosenTransform(); };
    return hooks;
}

}  // namespace tolvanex
