#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "building_room.h"
#include "document_transform.h"
#include "error_trap.h"
#include "file_ops.h"
#include "file_rows.h"
#include "row_pipeline.h"
#include "vcard_reader.h"

namespace tolvanex {

// Which folder output goes to.
enum class OutputFolder { Chosen, BesideSource };

// Where output goes: the chosen folder (its text exactly as typed) or beside each source.
struct OutputPlace {
    OutputFolder folder = OutputFolder::Chosen;
    std::string chosenFolder;
};

// What a conversion writes: the classic record of each source, one record per card by the
// standard reading, or xCard (RFC 6351).
enum class OutputFormat { Classic, Standard, XCard };

// The files that a per-file run has written. A later row whose target is one of them (a.vcf
// and a.VCF both give a.xml; a.xml itself, converted beside itself, is its own target) is
// refused, so that the first row's file stays. A file is matched by its identity and by its
// entry (its folder's identity and its name): another program may free a file this run
// wrote, and its inode number come back as a file of another name.
class WrittenTargets {
  public:
    bool Contains(const FileIdentity& file, const std::string& targetPath) const;
    void Add(const FileIdentity& file, const std::string& targetPath);

  private:
    using Entry = std::tuple<FileIdentity, FileIdentity, std::string>;
    Entry EntryOf(const FileIdentity& file, const std::string& targetPath) const;

    std::set<Entry> files_;
    // The folder asked about last, and its identity.
    mutable std::string folder_;
    mutable FileIdentity folderIdentity_;
};

inline constexpr char kAlreadyWrittenDescription[] = "Already written in this run";
// A source that holds no contact: no card, or in the classic reading no line it takes.
inline constexpr char kNoVCardDescription[] = "no vCard found";

// How a conversion talks to whoever runs it. Every member but writtenTargets must be set.
struct ConversionHooks {
    // Read anew for every file, so a change made while the run yields applies to the
    // files converted after it.
    std::function<OutputPlace()> outputPlace;
    std::function<void(int percent)> progressValue;
    std::function<void(const std::string& text)> progressText;
    // Lets the window process pending events.
    std::function<void()> yield;
    // Told while a source is read and built on this thread, after every piece or card: the
    // bytes of the source read so far and its size. The window yields here, so a long
    // source neither freezes it nor keeps it from ending the run. Optional.
    std::function<void(std::size_t done, std::size_t size)> reading;
    // Told once a document is written whole: how many sources gave it a contact, and how
    // many contacts (records: one per card, or one per source in the classic record, which
    // an empty record is not) it holds. Optional.
    std::function<void(std::size_t sources, std::size_t contacts)> written;
    ErrorReporter reporter;
    OutputFormat format = OutputFormat::Classic;
    // When set, the run's xCard documents are written through it, whatever format says.
    std::shared_ptr<const DocumentTransform> transform;
    // Kept by a per-file run for its length; none for a conversion on its own.
    WrittenTargets* writtenTargets = nullptr;
    // Hold the folders of a run's sources and of its per-file targets open for its length,
    // for this thread; none for a conversion on its own.
    HeldFolder* sourceFolder = nullptr;
    HeldFolder* targetFolder = nullptr;
    // The room of this thread for the sources it builds itself, kept by a run for its length;
    // none for a conversion on its own, which then builds in a room of its own.
    BuildingRoom* room = nullptr;
    // The threads that read the sources and build their records while this thread writes
    // them in row order. With 1 (the window's), each source is read and built here, between
    // the yields.
    unsigned jobs = 1;
    // Set by a per-file run on several threads: its rows, built ahead and taken in order.
    RowPipeline* pipeline = nullptr;
    // How the combined document's target path came about: typed by the user (the command
    // line's --output) or made by the program.
    TargetName targetName = TargetName::Made;
    // Whether a source that is not a regular file (a FIFO, a device, "/dev/stdin" for the
    // program's standard input) is read as a stream: the command line reads what its user
    // names; the window takes files only.
    SourceKinds sources = SourceKinds::Files;
};

// The text shown while a source is read: "Processing: " and its file name.
std::string ProcessingText(const std::string& sourcePath);

// The floor of row / rowCount * 100, computed in floating point as the progress bar shows it.
int ProgressPercent(std::size_t row, std::size_t rowCount);

// The steps with which a run takes up each of its rows, as its error reports number them.
struct RowSteps {
    int showProgress;
    int readRow;
    int showProcessing;
    int yield;
};

// Takes up the row: shows the progress, reads the row's path, shows it in the caption and
// lets the window process its events. A row whose path cannot be read is given up, and with
// it the row the pipeline built for it, if there is one: nothing is returned then.
std::optional<std::string> TakeUpRow(ErrorTrap& trap, const RowSteps& steps, const FileRows& rows,
                                     std::size_t row, RowPipeline* pipeline,
                                     const ConversionHooks& hooks);

inline constexpr std::string_view kXmlExtension = ".xml";

// The extension of the files that a conversion with these hooks writes.
std::string_view TargetExtension(const ConversionHooks& hooks);

// The target of the per-file conversion: the source's name without its last extension,
// then the extension (".xml"), in the chosen folder or beside the source.
std::string PerFileTargetPath(const std::string& sourcePath, const OutputPlace& place,
                              std::string_view extension);

// The combined file's path: "output" and the extension ("output.xml") in the chosen
// folder, or in the folder of the first row.
std::string CombinedTargetPath(const FileRows& rows, const OutputPlace& place,
                               std::string_view extension);

// The rows 1 to lastRow of a per-file run, read and built ahead on hooks.jobs threads for
// ConvertVCFFileToXML to take in order; none when the run is better made on this thread.
std::unique_ptr<RowPipeline> PerFilePipeline(const FileRows& rows, std::size_t lastRow,
                                             const ConversionHooks& hooks);

// Converts one source into an XML document of its own. A source that cannot be read or
// built writes nothing, and neither does a target that this run has already written
// ("Already written in this run: PATH"). Failures are reported and the conversion goes on;
// it never raises. With a pipeline, the source's row is the pipeline's next one.
void ConvertVCFFileToXML(const std::string& sourcePath, const ConversionHooks& hooks);

// Converts every row into one document with one record per row, written to targetPath as
// the records are built; the target is replaced only when the document is whole. A row
// that cannot be read or built contributes no record, and when no row gives one, nothing is
// written: the old target stays. Failures are reported and the conversion goes on; it
// never raises.
void ConvertVCFToSingleXML(const std::string& targetPath, const FileRows& rows,
                           const ConversionHooks& hooks);

// Converts every row as ConvertVCFToSingleXML does, into an open descriptor (standard
// output), which gets the document as its records are built and stays open; through a
// transform, it gets the transformed document once every row is built. Its failures name it
// as name; what went out before a failure stays out.
void ConvertVCFToStream(int descriptor, const std::string& name, const FileRows& rows,
                        const ConversionHooks& hooks);

}  // namespace tolvanex
