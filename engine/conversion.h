#pragma once

#include <functional>
#include <string>

#include "error_trap.h"
#include "file_rows.h"

namespace tolvanex {

// Where output goes: the chosen folder (its text exactly as typed) or beside each source.
// Both false is possible through stored settings; the target path is then empty.
struct OutputPlace {
    bool toChosenFolder = false;
    std::string chosenFolder;
    bool besideSource = false;
};

// What a conversion writes: the classic record of each source, one record per card by the
// standard reading, or xCard (RFC 6351).
enum class OutputFormat { Classic, Standard, XCard };

// How a conversion talks to whoever runs it. Every member must be set.
struct ConversionHooks {
    // Read anew for every file, so a change made while the run yields applies to the
    // files converted after it.
    std::function<OutputPlace()> outputPlace;
    std::function<void(int percent)> progressValue;
    std::function<void(const std::string& text)> progressText;
    // Lets the window process pending events.
    std::function<void()> yield;
    ErrorReporter reporter;
    OutputFormat format = OutputFormat::Classic;
};

// The text shown while a source is read: "Processing: " and its file name.
std::string ProcessingText(const std::string& sourcePath);

// The floor of row / rowCount * 100, computed in floating point as the progress bar shows it.
int ProgressPercent(std::size_t row, std::size_t rowCount);

// The target of the per-file conversion: the source's name without its last extension,
// then ".xml", in the chosen folder or beside the source; empty when neither is chosen.
std::string PerFileTargetPath(const std::string& sourcePath, const OutputPlace& place);

// The combined file's path: "output.xml" in the chosen folder, or in the folder of the
// first row; empty when neither is chosen.
std::string CombinedTargetPath(const FileRows& rows, const OutputPlace& place);

// Converts one source into an XML document of its own. Failures are reported and the
// conversion goes on; it never raises.
void ConvertVCFFileToXML(const std::string& sourcePath, const ConversionHooks& hooks);

// Converts every row into one document with one record per row, written to targetPath.
void ConvertVCFToSingleXML(const std::string& targetPath, const FileRows& rows,
                           const ConversionHooks& hooks);

}  // namespace tolvanex
