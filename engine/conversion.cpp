#include "conversion.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "card_reader.h"
#include "contact_record.h"
#include "error_locations.h"
#include "paths.h"
#include "standard_record.h"
#include "vcard_reader.h"
#include "xcard_writer.h"

namespace tolvanex {
namespace {

struct DocumentFrame {
    std::string_view start;
    std::string_view end;
};

DocumentFrame FrameOf(OutputFormat format) {
    switch (format) {
        case OutputFormat::Standard:
            return {kStandardDocumentStart, kStandardDocumentEnd};
        case OutputFormat::XCard:
            return {kXCardDocumentStart, kXCardDocumentEnd};
        case OutputFormat::Classic:
            break;
    }
    return {"<xml>\r\n", "</xml>\r\n"};
}

// The records a conversion builds: xCard for a transform, else the chosen format.
OutputFormat RecordFormat(const ConversionHooks& hooks) {
    return hooks.transform ? OutputFormat::XCard : hooks.format;
}

// The document as it is written: the framed records, through the transform when there is
// one. too-large names the file that a document too large to transform comes from.
std::string TransformedDocument(const DocumentTransform& transform, std::string_view records,
                                const std::string& tooLarge) {
    const DocumentFrame frame = FrameOf(OutputFormat::XCard);
    if (frame.start.size() + records.size() + frame.end.size() > kMostTransformedBytes) {
        throw Failure(kTooLargeToTransformDescription, tooLarge);
    }
    std::string document;
    document.reserve(frame.start.size() + records.size() + frame.end.size());
    document.append(frame.start).append(records).append(frame.end);
    return transform.Apply(document);
}

// The classic record takes the decoded text; the standard reading takes the raw bytes,
// held as the text's code-page alternative.
SourceText ReadSource(const std::string& path, OutputFormat format, HeldFolder* folder) {
    if (format == OutputFormat::Classic) {
        return ReadFileText(path, folder);
    }
    return ReadFileBytes(path, folder);
}

// One record per card, in the standard record or xCard.
void AppendCardRecords(std::string& out, std::string_view bytes, OutputFormat format,
                       const std::function<void(const char* done)>& walked = {}) {
    if (format == OutputFormat::Standard) {
        ReadCards(
            bytes, Base64Values::Drop, [&out](Card&& card) { AppendStandardRecord(out, card); },
            walked);
        return;
    }
    // The cards of a file go to out together, so that out takes them with one copy and one
    // allocation; a file of many large cards goes on in steps, so that they are never all
    // held twice.
    constexpr std::size_t kHandedOnFrom = std::size_t{1} << 20;
    XmlOut xml;
    ReadCards(
        bytes, Base64Values::Keep,
        [&](Card&& card) {
            AppendXCard(xml, card);
            if (xml.Size() >= kHandedOnFrom) {
                xml.MoveTo(out);
            }
        },
        walked);
    xml.MoveTo(out);
}

// The records of one source: one for the whole file in the classic record, one per card
// otherwise.
void AppendRecords(std::string& out, const SourceText& source, OutputFormat format) {
    if (format == OutputFormat::Classic) {
        out.append("<contact>\r\n");
        AppendContactElements(out, source);
        out.append("</contact>\r\n");
        return;
    }
    AppendCardRecords(out, std::get<std::string>(source), format);
}

// Reads one source and builds its records; a failure is held in the row as the trap of the
// given procedure would report it at the read or the build step. With a held folder, the
// source is reached through it.
BuiltRow BuildRow(const std::string& path, OutputFormat format, std::string_view location,
                  int readLine, int buildLine, HeldFolder* folder = nullptr) {
    BuiltRow row;
    ErrorReporter held;
    held.showDetails = [&row](const ReportDetails& details) { row.report = details; };
    ErrorTrap trap(location, ReportForm::Full, held);
    if (format != OutputFormat::Classic) {
        // A large file is mapped, and the pages of the cards already read are given back.
        std::optional<FileBytes> source;
        row.read = trap.Step(readLine, [&] { source.emplace(path, folder); });
        row.built = row.read && trap.Step(buildLine, [&] {
            AppendCardRecords(row.records, source->Bytes(), format,
                              [&source](const char* done) { source->Walked(done); });
        });
        return row;
    }
    // The classic record needs no more than a line at a time, so the source is read in
    // pieces: memory does not grow with the file.
    std::optional<PieceReader> reader;
    if (!trap.Step(readLine, [&] { reader.emplace(path, folder); })) {
        return row;
    }
    row.read = true;
    row.built = trap.Step(buildLine, [&] {
        row.records.append("<contact>\r\n");
        AppendContactElements(row.records, *reader);
        row.records.append("</contact>\r\n");
    });
    if (reader->ReadFailure()) {
        row = BuiltRow();
        trap.Step(readLine, [&] { std::rethrow_exception(reader->ReadFailure()); });
    }
    return row;
}

void ShowHeldReport(const std::optional<ReportDetails>& report, const ErrorReporter& reporter) {
    if (report) {
        ShowReport(*report, reporter);
    }
}

// Commits a per-file document and keeps it among the run's written targets.
void Published(DocumentWriter& writer, const ConversionHooks& hooks) {
    const FileIdentity written = writer.Commit();
    if (hooks.writtenTargets != nullptr) {
        hooks.writtenTargets->Add(written);
    }
}

// Writes a per-file document whose records are built.
void WriteDocument(const std::string& target, const TargetEntry& entry, std::string_view records,
                   const ConversionHooks& hooks, const std::string& sourcePath,
                   StagedDocument* staged = nullptr) {
    if (hooks.transform) {
        const std::string document = TransformedDocument(*hooks.transform, records, sourcePath);
        DocumentWriter writer(target, ReadOnlyTarget::Replace, entry);
        writer.Append(document);
        Published(writer, hooks);
        return;
    }
    const DocumentFrame frame = FrameOf(hooks.format);
    // A document written ahead for this target is whole already.
    const bool whole = staged != nullptr && staged->WaitsFor(target);
    // The new file replaces the old target in one step, a read-only one too.
    DocumentWriter writer(target, ReadOnlyTarget::Replace, entry, whole ? staged : nullptr);
    if (!whole) {
        writer.Append(frame.start);
        writer.Append(records);
        writer.Append(frame.end);
    }
    Published(writer, hooks);
}

// The rows' paths, taken once for the workers; a row that cannot be read gives an empty
// path, which its own turn reports.
std::vector<std::string> PathsOf(const FileRows& rows, std::size_t lastRow) {
    std::vector<std::string> paths(lastRow);
    for (std::size_t row = 1; row <= lastRow; ++row) {
        try {
            paths[row - 1] = rows.PathAt(row);
        } catch (const std::exception&) {
            paths[row - 1].clear();
        }
    }
    return paths;
}

// One held folder for each builder of a pipeline.
std::shared_ptr<HeldFolder[]> HeldFolders(unsigned builders) {
    return std::shared_ptr<HeldFolder[]>(new HeldFolder[builders]);
}

std::unique_ptr<RowPipeline> PipelineFor(std::vector<std::string> paths, OutputFormat format,
                                         unsigned jobs, std::string_view location, int readLine,
                                         int buildLine) {
    const std::size_t count = paths.size();
    return std::make_unique<RowPipeline>(
        count, jobs,
        [paths = std::move(paths), format, location, readLine, buildLine,
         folders = HeldFolders(jobs)](std::size_t row, std::size_t builder) {
            // Each builder holds the folder of its last source open; rows come folder by
            // folder.
            return BuildRow(paths[row], format, location, readLine, buildLine, &folders[builder]);
        });
}

// Hands a row's records to the combined document: to the writer, or to the gathered records
// of a document to be transformed, which may not outgrow what is transformed in memory.
void Gather(const std::string& records, const ConversionHooks& hooks, const std::string& target,
            std::string& gathered, DocumentWriter& writer) {
    if (!hooks.transform) {
        writer.Append(records);
        return;
    }
    if (gathered.size() + records.size() > kMostTransformedBytes) {
        throw Failure(kTooLargeToTransformDescription, target);
    }
    gathered.append(records);
}

void RefuseWrittenTarget(const std::string& target, const TargetEntry& entry,
                         const WrittenTargets* written) {
    if (written != nullptr && entry.exists && written->Contains(entry.Identity())) {
        throw Failure(kAlreadyWrittenDescription, target);
    }
}

std::string InFolder(const std::string& folder, std::string_view fileName) {
    return NormalizePath(folder + kNativeSeparator + std::string(fileName));
}

}  // namespace

std::string ProcessingText(const std::string& sourcePath) {
    return "Processing: " + GetFileName(sourcePath);
}

int ProgressPercent(std::size_t row, std::size_t rowCount) {
    if (rowCount == 0) {
        throw Failure("Division by zero");
    }
    // Computed as the bar always has: 29 of 100 rows shows 28, because 0.29 * 100 falls
    // just short of 29 in floating point.
    return static_cast<int>(
        std::floor(static_cast<double>(row) / static_cast<double>(rowCount) * 100.0));
}

std::string_view TargetExtension(const ConversionHooks& hooks) {
    return hooks.transform ? std::string_view(hooks.transform->Extension()) : kXmlExtension;
}

std::string PerFileTargetPath(const std::string& sourcePath, const OutputPlace& place,
                              std::string_view extension) {
    const std::string name = StripExtension(GetFileName(sourcePath)) + std::string(extension);
    if (place.toChosenFolder) {
        return InFolder(place.chosenFolder, name);
    }
    if (place.besideSource) {
        return InFolder(GetFolderPath(sourcePath), name);
    }
    return std::string();
}

std::string CombinedTargetPath(const FileRows& rows, const OutputPlace& place,
                               std::string_view extension) {
    const std::string name = "output" + std::string(extension);
    if (place.toChosenFolder) {
        return InFolder(place.chosenFolder, name);
    }
    if (place.besideSource) {
        return InFolder(GetFolderPath(rows.PathAt(1)), name);
    }
    return std::string();
}

std::unique_ptr<RowPipeline> PerFilePipeline(const FileRows& rows, std::size_t lastRow,
                                             const ConversionHooks& hooks) {
    if (hooks.jobs <= 1 || lastRow <= 1) {
        return nullptr;
    }
    // Each worker also writes its rows' documents ahead into unnamed files, for the targets
    // that the output place gives now; a row whose target turns out otherwise in its turn
    // is written then, as without them.
    // A transformed document is written in its turn, on the thread that transforms it.
    std::optional<OutputPlace> place;
    try {
        if (!hooks.transform) {
            place = hooks.outputPlace();
        }
    } catch (const std::exception&) {
        place.reset();
    }
    std::vector<std::string> paths = PathsOf(rows, lastRow);
    const OutputFormat format = RecordFormat(hooks);
    return std::make_unique<RowPipeline>(
        lastRow, hooks.jobs,
        [paths = std::move(paths), format, place, sourceFolders = HeldFolders(hooks.jobs),
         targetFolders = HeldFolders(hooks.jobs)](std::size_t row, std::size_t builder) {
            // Each builder holds the folders of its last source and target open; rows come
            // folder by folder.
            BuiltRow built = BuildRow(paths[row], format, location::kConvertVCFFileToXML, 102, 106,
                                      &sourceFolders[builder]);
            if (built.built && place) {
                const DocumentFrame frame = FrameOf(format);
                built.staged = StagedDocument(PerFileTargetPath(paths[row], *place),
                                              {frame.start, built.records, frame.end},
                                              &targetFolders[builder]);
            }
            return built;
        });
}

// A document written ahead for a target that does not exist yet needs no more than its
// link: measuring the target, refusing it or replacing it only concern a target that is
// there. True when the row is done: linked, or its late failure reported. False when the
// link did not happen (the name is taken, the place cannot be had): the row then goes the
// whole way, which reports whatever fails.
bool PublishedAhead(const std::string& sourcePath, BuiltRow& built, const ConversionHooks& hooks,
                    ErrorTrap& trap) {
    std::string target;
    try {
        target = PerFileTargetPath(sourcePath, hooks.outputPlace(), TargetExtension(hooks));
    } catch (const std::exception&) {
        return false;
    }
    bool linked = false;
    const bool fine = trap.Step(108, [&] {
        FileIdentity written;
        linked = built.staged.PublishNew(target, *hooks.targetFolder, written);
        if (linked && hooks.writtenTargets != nullptr) {
            hooks.writtenTargets->Add(written);
        }
    });
    // A late failure is reported and leaves nothing under the target's name: the row is done.
    return linked || !fine;
}

void ConvertVCFFileToXML(const std::string& sourcePath, const ConversionHooks& hooks) {
    ErrorTrap trap(location::kConvertVCFFileToXML, ReportForm::Full, hooks.reporter);
    std::optional<BuiltRow> built;
    if (hooks.pipeline != nullptr) {
        built = hooks.pipeline->Take();
    }
    std::string target;
    TargetEntry entry;
    SourceText source;
    std::string records;
    if (built && built->built && hooks.targetFolder != nullptr &&
        PublishedAhead(sourcePath, *built, hooks, trap)) {
        return;
    }
    // Each failure below ends the call: nothing is written, and an old target stays.
    if (!trap.Step(100, [&] {
            target = PerFileTargetPath(sourcePath, hooks.outputPlace(), TargetExtension(hooks));
            entry = hooks.targetFolder != nullptr ? hooks.targetFolder->Measure(target)
                                                  : MeasureTarget(target);
            RefuseWrittenTarget(target, entry, hooks.writtenTargets);
        })) {
        return;
    }
    if (built) {
        // Built ahead: its failure is reported at the step that met it.
        if (!built->read) {
            ShowHeldReport(built->report, hooks.reporter);
            return;
        }
        trap.Step(104, [&] { hooks.yield(); });
        if (!built->built) {
            ShowHeldReport(built->report, hooks.reporter);
            return;
        }
        trap.Step(108, [&] {
            WriteDocument(target, entry, built->records, hooks, sourcePath, &built->staged);
        });
        return;
    }
    // The source is read before the target is written, so a source that is its own target
    // (a.xml converted into its own folder) is converted, not lost.
    if (!trap.Step(102, [&] {
            source = ReadSource(sourcePath, RecordFormat(hooks), hooks.sourceFolder);
        })) {
        return;
    }
    trap.Step(104, [&] { hooks.yield(); });
    if (!trap.Step(106, [&] {
            AppendRecords(records, source, RecordFormat(hooks));
            source = SourceText();
        })) {
        return;
    }
    trap.Step(108, [&] { WriteDocument(target, entry, records, hooks, sourcePath); });
}

void ConvertVCFToSingleXML(const std::string& targetPath, const FileRows& rows,
                           const ConversionHooks& hooks) {
    ErrorTrap trap(location::kConvertVCFToSingleXML, ReportForm::Full, hooks.reporter);
    const DocumentFrame frame = FrameOf(hooks.format);
    const OutputFormat format = RecordFormat(hooks);
    std::optional<DocumentWriter> writer;
    // The records of a document to be transformed are gathered here, in row order.
    std::string gathered;
    // A target that cannot be written ends the call before any source is read.
    if (!trap.Step(100, [&] {
            writer.emplace(targetPath, ReadOnlyTarget::Refuse);
            if (!hooks.transform) {
                writer->Append(frame.start);
            }
        })) {
        return;
    }
    std::size_t rowCount = 0;
    std::unique_ptr<RowPipeline> pipeline;
    trap.Step(102, [&] {
        rowCount = rows.Count();
        if (hooks.jobs > 1 && rowCount > 1) {
            pipeline = PipelineFor(PathsOf(rows, rowCount), format, hooks.jobs,
                                   location::kConvertVCFToSingleXML, 112, 114);
        }
    });
    for (std::size_t row = 1; row <= rowCount; ++row) {
        // Each row starts with nothing, so a failed step never carries an earlier row's file
        // into this row's record.
        std::string sourcePath;
        trap.Step(104, [&] { hooks.progressValue(ProgressPercent(row, rows.Count())); });
        if (!trap.Step(106, [&] { sourcePath = rows.PathAt(row); })) {
            if (pipeline) {
                pipeline->Take();
            }
            continue;
        }
        trap.Step(108, [&] { hooks.progressText(ProcessingText(sourcePath)); });
        trap.Step(110, [&] { hooks.yield(); });
        // A row that cannot be read or built contributes no record; a record is appended
        // only when it is whole, so the document stays well-formed.
        const BuiltRow built = pipeline
                                   ? pipeline->Take()
                                   : BuildRow(sourcePath, format, location::kConvertVCFToSingleXML,
                                              112, 114, hooks.sourceFolder);
        if (!built.built) {
            ShowHeldReport(built.report, hooks.reporter);
            continue;
        }
        // A failed append has abandoned the document: the old target stays as it was.
        if (!trap.Step(116, [&] { Gather(built.records, hooks, targetPath, gathered, *writer); })) {
            return;
        }
    }
    trap.Step(118, [&] {
        if (hooks.transform) {
            writer->Append(TransformedDocument(*hooks.transform, gathered, targetPath));
        } else {
            writer->Append(frame.end);
        }
        writer->Commit();
    });
}

}  // namespace tolvanex
