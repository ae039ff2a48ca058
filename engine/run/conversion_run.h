#pragma once

#include <functional>
#include <memory>
#include <string>

#include "conversion.h"

namespace tolvanex {

// "Convert all VCF files to one XML file" or "Convert each VCF to one XML file".
enum class ConversionMode { Combined, PerFile };

// What the window (or the command line) lends a conversion run.
struct RunHooks {
    ConversionHooks conversion;
    // Read when the run picks its work.
    std::function<ConversionMode()> mode;
    // Told once the list and the folder have passed, before the run reads its choices: from
    // then on the run works until Start returns. Optional.
    std::function<void()> converting;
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

// How a run ended. Only TargetsRefused and Finished come after RunHooks::converting.
enum class RunOutcome {
    AlreadyRunning,
    EmptyList,
    MissingFolder,
    UnwritableFolder,
    TargetsRefused,
    Finished
};

// A conversion run: checks the list and the output folder (that it exists and takes new
// files), then converts in the chosen mode with progress, and says how it ended; what the
// user is told of that is the caller's. A second Start while one is under way does nothing.
class ConversionRun {
  public:
    RunOutcome Start(const FileRows& rows, const RunHooks& hooks);
    bool InProgress() const { return inProgress_; }

  private:
    bool inProgress_ = false;
};

}  // namespace tolvanex
