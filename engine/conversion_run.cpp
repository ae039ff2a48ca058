#include "conversion_run.h"

#include "error_locations.h"
#include "file_attributes.h"

namespace tolvanex {
namespace {

// Clears the running mark however the run ends, also when the window abandons it.
class RunningMark {
  public:
    explicit RunningMark(bool& mark) : mark_(mark) { mark_ = true; }
    ~RunningMark() { mark_ = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

  private:
    bool& mark_;
};

}  // namespace

RunOutcome ConversionRun::Start(const FileRows& rows, const RunHooks& hooks) {
    if (inProgress_) {
        return RunOutcome::AlreadyRunning;
    }
    const RunningMark running(inProgress_);
    const ConversionHooks& conversion = hooks.conversion;
    ErrorTrap trap(location::kPushButton2Click, ReportForm::Full, conversion.reporter);

    bool emptyList = false;
    trap.Step(104, [&] { emptyList = rows.Count() < 1; });
    if (emptyList) {
        hooks.message(kEmptyListMessage);
        return RunOutcome::EmptyList;
    }
    // The folder is tested in both modes; only "beside the source" exempts it. The text is
    // used exactly as typed.
    OutputPlace place;
    bool missingFolder = false;
    trap.Step(106, [&] {
        place = conversion.outputPlace();
        missingFolder = !place.besideSource && !IsFolder(place.chosenFolder);
    });
    if (missingFolder) {
        hooks.message(kMissingFolderMessage);
        return RunOutcome::MissingFolder;
    }

    trap.Step(108, [&] { hooks.setBusy(true); });
    ConversionMode mode = ConversionMode::None;
    trap.Step(110, [&] { mode = hooks.mode(); });
    if (mode == ConversionMode::Combined) {
        std::string target;
        trap.Step(112, [&] { target = CombinedTargetPath(rows, place); });
        trap.Step(114, [&] { ConvertVCFToSingleXML(target, rows, conversion); });
    } else if (mode == ConversionMode::PerFile) {
        // Rows dropped in during the run are not converted by it.
        std::size_t lastRow = 0;
        trap.Step(116, [&] { lastRow = rows.Count(); });
        for (std::size_t row = 1; row <= lastRow; ++row) {
            std::string sourcePath;
            trap.Step(118, [&] { conversion.yield(); });
            trap.Step(120, [&] { conversion.progressValue(ProgressPercent(row, rows.Count())); });
            // A row that is gone is reported and skipped, rather than converting an empty
            // path into a file named ".xml".
            if (!trap.Step(122, [&] { sourcePath = rows.PathAt(row); })) {
                continue;
            }
            trap.Step(124, [&] { conversion.progressText(ProcessingText(sourcePath)); });
            trap.Step(126, [&] { conversion.yield(); });
            trap.Step(128, [&] { ConvertVCFFileToXML(sourcePath, conversion); });
        }
    }
    trap.Step(130, [&] { hooks.setBusy(false); });
    trap.Step(132, [&] {
        conversion.progressValue(0);
        conversion.progressText(kIdleProgressText);
    });
    trap.Step(134, [&] { hooks.message(kDoneMessage); });
    return RunOutcome::Finished;
}

}  // namespace tolvanex
