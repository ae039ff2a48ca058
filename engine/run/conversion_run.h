#pragma once

#include <functional>
#include <memory>
#include <string>

#include "busy_mark.h"
#include "conversion.h"

namespace tolvanex {

// "Convert all VCF files to one XML file" or "Convert each VCF to one XML file".
enum class ConversionMode { Combined, PerFile };

// What the window (or the command line) lends a conversion run.
struct RunHooks {
    ConversionHooks conversion;
    // Read when the run picks its work.
    std::function<ConversionMode()> mode;
    // Shows a plain message and returns when the user has read it.
    std::function<void(const std::string& text)> message;
    // Shows or clears the busy mark (the hourglass).
    std::function<void(BusyMark mark)> setBusy;
    // Read once when the run starts; when empty, the run writes the classic record.
    std::function<OutputFormat()> format;
    // Read with the format; when it gives a transform, the run writes through it.
    std::function<std::shared_ptr<const DocumentTransform>()> transform;
    // Asked once the mode and the format are known, before anything is written: true when
    // the run's targets, named with the format's extension, are refused (it has said why),
    // and the run then converts nothing. Optional.
    std::function<bool(const FileRows& rows, const OutputPlace& place, ConversionMode mode,
                       std::string_view extension)>
        refuseTargets;
};

inline constexpr char kEmptyListMessage[] = "You forgot to add vcf files.";
inline constexpr char kMissingFolderMessage[] =
    "Folder does not exist. Please select another folder.";
inline constexpr char kUnwritableFolderMessage[] =
    "Folder is not writable. Please select another folder.";
inline constexpr char kDoneMessage[] = "Done.";
inline constexpr char kIdleProgressText[] = "Progress Bar";

enum class RunOutcome {
    AlreadyRunning,
    EmptyList,
    MissingFolder,
    UnwritableFolder,
    TargetsRefused,
    Finished
};

// The "Start Converting" run: checks the list and the output folder (that it exists and
// takes new files), converts in the chosen mode with progress and the busy mark, resets the
// progress display and says "Done.".
// A second Start while one is under way does nothing.
class ConversionRun {
  public:
    RunOutcome Start(const FileRows& rows, const RunHooks& hooks);
    bool InProgress() const { return inProgress_; }

  private:
    bool inProgress_ = false;
};

}  // namespace tolvanex
