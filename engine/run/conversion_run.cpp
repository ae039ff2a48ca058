#include "conversion_run.h"

#include <unistd.h>

#include <optional>

#include "error_locations.h"
#include "file_attributes.h"
#include "system_calls.h"

namespace tolvanex {
namespace {

// The steps of a run, as its error reports number them; the caller's steps after the run
// go on from 130.
namespace start_step {
constexpr int kCountRows = 104;
constexpr int kCheckOutputPlace = 106;
constexpr int kConverting = 108;
constexpr int kReadChoices = 110;
constexpr int kNameCombinedTarget = 112;
constexpr int kConvertCombined = 114;
constexpr int kStartRowBuilders = 116;
constexpr int kYieldBeforeRow = 118;
constexpr int kShowProgress = 120;
constexpr int kReadRow = 122;
constexpr int kShowProcessing = 124;
constexpr int kYieldAfterCaption = 126;
constexpr int kConvertFile = 128;
}  // namespace start_step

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

// Asks the system, which knows the folder's permissions, its access lists and whether it
// lies on a read-only file system.
bool IsWritableFolder(const std::string& path) {
    return sys::Current().access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

RunOutcome ConversionRun::Start(const FileRows& rows, const RunHooks& hooks) {
    if (inProgress_) {
        return RunOutcome::AlreadyRunning;
    }
    const RunningMark running(inProgress_);
    // The run's own copy: the output format and the set of written targets are the run's.
    ConversionHooks conversion = hooks.conversion;
    ErrorTrap trap(location::kPushButton2Click, ReportForm::Full, hooks.conversion.reporter);

    bool emptyList = false;
    trap.Step(start_step::kCountRows, [&] { emptyList = rows.Count() < 1; });
    if (emptyList) {
        return RunOutcome::EmptyList;
    }
    // The folder is tested in both modes, unless output goes beside the sources. The text is
    // used exactly as typed.
    OutputPlace place;
    bool missingFolder = false;
    bool unwritableFolder = false;
    trap.Step(start_step::kCheckOutputPlace, [&] {
        place = conversion.outputPlace();
        const bool toChosenFolder = place.folder == OutputFolder::Chosen;
        missingFolder = toChosenFolder && !IsFolder(place.chosenFolder);
        unwritableFolder =
            toChosenFolder && !missingFolder && !IsWritableFolder(place.chosenFolder);
    });
    if (missingFolder) {
        return RunOutcome::MissingFolder;
    }
    if (unwritableFolder) {
        return RunOutcome::UnwritableFolder;
    }

    if (hooks.converting) {
        trap.Step(start_step::kConverting, hooks.converting);
    }
    HeldFolder sourceFolder;
    HeldFolder targetFolder;
    BuildingRoom room;
    conversion.sourceFolder = &sourceFolder;
    conversion.targetFolder = &targetFolder;
    conversion.room = &room;
    // Stays empty when the mode or the format cannot be had (a stylesheet that does not
    // compile): the run then converts nothing.
    std::optional<ConversionMode> mode;
    bool refused = false;
    if (!trap.Step(start_step::kReadChoices, [&] {
            mode = hooks.mode();
            conversion.format = hooks.format ? hooks.format() : OutputFormat::Classic;
            conversion.transform = hooks.transform ? hooks.transform() : nullptr;
            refused = hooks.refuseTargets &&
                      hooks.refuseTargets(rows, place, *mode, TargetExtension(conversion));
        })) {
        mode.reset();
    }
    if (refused) {
        return RunOutcome::TargetsRefused;
    }
    if (mode == ConversionMode::Combined) {
        std::string target;
        trap.Step(start_step::kNameCombinedTarget,
                  [&] { target = CombinedTargetPath(rows, place, TargetExtension(conversion)); });
        trap.Step(start_step::kConvertCombined,
                  [&] { ConvertVCFToSingleXML(target, rows, conversion); });
    } else if (mode == ConversionMode::PerFile) {
        WrittenTargets written;
        conversion.writtenTargets = &written;
        // Rows dropped in during the run are not converted by it.
        std::size_t lastRow = 0;
        std::unique_ptr<RowPipeline> pipeline;
        trap.Step(start_step::kStartRowBuilders, [&] {
            lastRow = rows.Count();
            pipeline = PerFilePipeline(rows, lastRow, conversion);
        });
        conversion.pipeline = pipeline.get();
        for (std::size_t row = 1; row <= lastRow; ++row) {
            trap.Step(start_step::kYieldBeforeRow, [&] { conversion.yield(); });
            // A row that is gone is reported and skipped, rather than converting an empty
            // path into a file named ".xml".
            const std::optional<std::string> sourcePath =
                TakeUpRow(trap,
                          {start_step::kShowProgress, start_step::kReadRow,
                           start_step::kShowProcessing, start_step::kYieldAfterCaption},
                          rows, row, pipeline.get(), conversion);
            if (!sourcePath) {
                continue;
            }
            trap.Step(start_step::kConvertFile,
                      [&] { ConvertVCFFileToXML(*sourcePath, conversion); });
        }
    }
    return RunOutcome::Finished;
}

}  // namespace tolvanex
