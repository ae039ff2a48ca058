#include "conversion.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "card_reader.h"
#include "contact_record.h"
#include "error_locations.h"
#include "folder_calls.h"
#include "paths.h"
#include "standard_record.h"
#include "vcard_reader.h"
#include "xcard_writer.h"

namespace tolvanex {
namespace {

// The steps of converting one file into its own document, as its error reports number them.
namespace file_step {
constexpr int kNameTarget = 100;
constexpr int kOpenSource = 102;
constexpr int kYield = 104;
constexpr int kBuildRecords = 106;
constexpr int kWriteDocument = 108;
}  // namespace file_step

// The steps of converting the list into one document, as its error reports number them.
namespace combined_step {
constexpr int kOpenDocument = 100;
constexpr int kCountRows = 102;
constexpr int kShowProgress = 104;
constexpr int kReadRow = 106;
constexpr int kShowProcessing = 108;
constexpr int kYield = 110;
constexpr int kOpenSource = 112;
constexpr int kBuildRecords = 114;
constexpr int kAppendRecords = 116;
constexpr int kEndDocument = 118;
}  // namespace combined_step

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

// Refuses a document of this size to be transformed when it would not fit in memory;
// too-large names the file that it comes from.
void CheckTransformable(const DocumentTransform& transform, std::size_t size,
                        const std::string& tooLarge) {
    if (size > transform.MostDocumentBytes()) {
        throw Failure(kTooLargeToTransformDescription, tooLarge);
    }
}

// A row's records grow in its string until they reach this size; a spill then hands them on
// to the document, so that the records of a large source are never held whole.
constexpr std::size_t kSpillFrom = std::size_t{1} << 20;

// Takes the records built so far and empties the string, or leaves them while they are
// small; may raise the document's write failure, which ends the building.
using Spill = std::function<void(std::string& records)>;

// One record per card, in the standard record or xCard; returns how many. A source that
// gives no record (no card, or in xCard no card with a property) fails with "no vCard found".
std::size_t AppendCardRecords(std::string& out, std::string_view bytes, OutputFormat format,
                              const std::string& path,
                              const std::function<void(const char* done)>& walked,
                              const Spill& spill, BuildingRoom& room) {
    std::size_t records = 0;
    if (format == OutputFormat::Standard) {
        ReadCards(
            bytes, Base64Values::Drop,
            [&](Card&& card) {
                AppendStandardRecord(out, card, spill);
                ++records;
                if (spill) {
                    spill(out);
                }
            },
            walked, &room.cards);
        if (records == 0) {
            throw Failure(kNoVCardDescription, path);
        }
        return records;
    }
    // The cards of a file go to out together, so that out takes them with one copy and one
    // allocation; a file of many large cards goes on in steps, so that they are never all
    // held twice.
    XmlOut xml(room.xml);
    if (spill) {
        // A large value (a picture) goes on in pieces as it is written, so that the document
        // gets it without a whole second copy of it being held.
        xml.HandOnTo([&out, &spill](std::string_view written) {
            for (std::size_t at = 0; at < written.size(); at += kSpillFrom) {
                out.append(written.substr(at, kSpillFrom));
                spill(out);
            }
        });
    }
    ReadCards(
        bytes, Base64Values::Keep,
        [&](Card&& card) {
            records += AppendXCard(xml, card, room.xcard) ? 1 : 0;
            if (xml.Size() >= XmlOut::kHandedOnFrom) {
                xml.MoveTo(out);
                if (spill) {
                    spill(out);
                }
            }
        },
        walked, &room.cards);
    if (records == 0) {
        throw Failure(kNoVCardDescription, path);
    }
    xml.MoveTo(out);
    return records;
}

// A source opened for building its records in a room. The classic record needs no more than
// a line at a time, so the source is read in pieces; the other readings have its bytes at hand
// (a large file mapped, the pages of the cards already read given back). Either way memory
// does not grow with the file.
class OpenSource {
  public:
    // Fails as the source's read does; with a held folder, the source is reached through it.
    // Reading is told how far the walk has come.
    OpenSource(const std::string& path, OutputFormat format, HeldFolder* folder, SourceKinds kinds,
               BuildingRoom& room, PieceReader::Progress reading = {})
        : room_(room), reading_(std::move(reading)) {
        if (format == OutputFormat::Classic) {
            pieces_.emplace(path, folder, kinds, reading_, &room_.bytes);
        } else {
            bytes_.emplace(path, folder, kinds, &room_.bytes);
        }
    }
    OpenSource(const OpenSource&) = delete;
    OpenSource& operator=(const OpenSource&) = delete;

    // The one place where the room is made ready for the next source: once the readers have
    // given their buffers back.
    ~OpenSource() {
        pieces_.reset();
        bytes_.reset();
        room_.Reset();
    }

    // The records of the source: one for the whole file in the classic record, one per card
    // otherwise; returns how many.
    std::size_t AppendRecords(std::string& out, OutputFormat format, const std::string& path,
                              const Spill& spill) {
        if (pieces_) {
            out.append("<contact>\r\n");
            AppendContactElements(out, *pieces_, spill);
            out.append("</contact>\r\n");
            return 1;
        }
        // The bytes are walked twice, once to find their encoding and once for the cards (a
        // walk from the front again): each walk is told as half of the reading.
        const std::string_view bytes = bytes_->Bytes();
        std::size_t last = 0;
        bool cards = false;
        return AppendCardRecords(
            out, bytes, format, path,
            [&](const char* done) {
                bytes_->Walked(done);
                if (reading_) {
                    const auto at = static_cast<std::size_t>(done - bytes.data());
                    cards = cards || at < last;
                    last = at;
                    reading_((cards ? bytes.size() : 0) / 2 + at / 2, bytes.size());
                }
            },
            spill, room_);
    }

    // Whether a read failed while the records were built: they are not the source's then.
    bool ReadFailed() const {
        return pieces_ ? pieces_->ReadFailure() != nullptr : bytes_->Shrank();
    }

    // Raises the read failure.
    [[noreturn]] void RaiseReadFailure(const std::string& path) const {
        if (pieces_) {
            std::rethrow_exception(pieces_->ReadFailure());
        }
        // What was built from it may hold zeros for its lost end.
        throw Failure(kShrankDescription, path);
    }

  private:
    BuildingRoom& room_;
    PieceReader::Progress reading_;
    std::optional<PieceReader> pieces_;
    std::optional<FileBytes> bytes_;
};

// Whether a classic record took no line of its source: it is still written, and the source
// is reported as holding no vCard. Such a record is no contact.
bool IsEmptyClassicRecord(std::string_view records) {
    return records == "<contact>\r\n</contact>\r\n";
}

// Tells whoever runs the conversion that a document is written whole, holding the contacts
// of that many sources.
void TellWritten(const ConversionHooks& hooks, std::size_t sources, std::size_t contacts) {
    if (hooks.written) {
        hooks.written(sources, contacts);
    }
}

// Reads one source and builds its records; a failure is held in the row as the trap of the
// given procedure would report it at the read or the build step. With a held folder, the
// source is reached through it; with a spill, the records are handed on as they grow;
// reading is told how far the walk has come.
BuiltRow BuildRow(const std::string& path, OutputFormat format, SourceKinds kinds,
                  std::string_view location, int readLine, int buildLine, BuildingRoom& room,
                  HeldFolder* folder = nullptr, const Spill& spill = {},
                  const PieceReader::Progress& reading = {}) {
    BuiltRow row;
    ErrorReporter held;
    held.showDetails = [&row](const ReportDetails& details) { row.report = details; };
    ErrorTrap trap(location, ReportForm::Full, held);
    trap.Concerning(path);
    std::optional<OpenSource> source;
    row.read =
        trap.Step(readLine, [&] { source.emplace(path, format, folder, kinds, room, reading); });
    row.built = row.read && trap.Step(buildLine, [&] {
        row.contacts = source->AppendRecords(row.records, format, path, spill);
    });
    if (row.read && source->ReadFailed()) {
        row = BuiltRow();
        trap.Step(readLine, [&] { source->RaiseReadFailure(path); });
    } else if (row.built && format == OutputFormat::Classic && IsEmptyClassicRecord(row.records)) {
        // The record is written; the report is shown after it.
        row.contacts = 0;
        trap.Step(buildLine, [&] { throw Failure(kNoVCardDescription, path); });
    }
    return row;
}

void ShowHeldReport(const std::optional<ReportDetails>& report, const ErrorReporter& reporter) {
    if (report) {
        ShowReport(*report, reporter);
    }
}

// A spill into a document: the records go to it once they reach kSpillFrom. A failed write
// is kept in failure, for the caller to report as the write's, and ends the building.
Spill SpillInto(const std::function<DocumentWriter&()>& document, std::exception_ptr& failure) {
    return [&document, &failure](std::string& records) {
        if (records.size() < kSpillFrom) {
            return;
        }
        try {
            document().Append(records);
        } catch (...) {
            failure = std::current_exception();
            throw;
        }
        records.clear();
    };
}

// A spill for a row built ahead: the records of a large source wait in the scratch file
// rather than in memory, or in the string where the file cannot take them.
Spill SpillToScratch(ScratchFile& scratch) {
    return [&scratch](std::string& records) {
        if (records.size() >= kSpillFrom && scratch.Append(records)) {
            records.clear();
        }
    };
}

// Calls append with a row's records in order: those that waited in its scratch file, in
// pieces, then the rest.
void ForEachRecordPiece(const ScratchFile& spilled, std::string_view records,
                        const std::function<void(std::string_view)>& append) {
    std::string piece;
    for (std::uint64_t at = 0; at < spilled.Size(); at += kSpillFrom) {
        piece.clear();
        spilled.Read(
            at, static_cast<std::size_t>(std::min<std::uint64_t>(kSpillFrom, spilled.Size() - at)),
            piece);
        append(piece);
    }
    if (!records.empty()) {
        append(records);
    }
}

// Writes a row's framed xCard records, those that waited in its scratch file first, through
// the transform, in its own vocabulary.
void WriteTransformed(const DocumentTransform& transform, const ScratchFile& spilled,
                      std::string_view records, const std::string& tooLarge,
                      const DocumentTransform::Sink& write) {
    const DocumentFrame frame = FrameOf(OutputFormat::XCard);
    const std::size_t size = frame.start.size() + static_cast<std::size_t>(spilled.Size()) +
                             records.size() + frame.end.size();
    CheckTransformable(transform, size, tooLarge);
    std::string document;
    document.reserve(size);
    document.append(frame.start);
    ForEachRecordPiece(spilled, records,
                       [&document](std::string_view piece) { document.append(piece); });
    document.append(frame.end);
    transform.Apply(document, write);
}

// A spill for records to be transformed: they stay whole, since a transform needs the whole
// document, and the building ends once they and the gathered bytes before them pass what is
// transformed in memory. The too-large failure, naming tooLarge, is kept in failure.
Spill KeepForTransform(const DocumentTransform& transform, const std::size_t& gathered,
                       const std::string& tooLarge, std::exception_ptr& failure) {
    return [&transform, &gathered, &tooLarge, &failure](std::string& records) {
        try {
            CheckTransformable(transform, gathered + records.size(), tooLarge);
        } catch (...) {
            failure = std::current_exception();
            throw;
        }
    };
}

// Commits a per-file document of a source's contacts and keeps it among the run's written
// targets.
void Publish(DocumentWriter& writer, const std::string& target, std::size_t contacts,
             const ConversionHooks& hooks) {
    const FileIdentity written = writer.Commit();
    if (hooks.writtenTargets != nullptr) {
        hooks.writtenTargets->Add(written, target);
    }
    TellWritten(hooks, contacts > 0 ? 1 : 0, contacts);
}

// Writes a per-file document whose records, of that many contacts, are built: through the
// transform, or, for a row transformed ahead, as they are.
void WriteDocument(const std::string& target, const TargetEntry& entry, const ScratchFile& spilled,
                   std::string_view records, std::size_t contacts, const ConversionHooks& hooks,
                   const std::string& sourcePath, StagedDocument* staged,
                   bool transformed = false) {
    if (hooks.transform && !transformed) {
        // Nothing is seen under the target's name unless the transformation succeeds.
        DocumentWriter writer(target, ReadOnlyTarget::Replace, entry);
        WriteTransformed(*hooks.transform, spilled, records, sourcePath,
                         [&writer](std::string_view piece) { writer.Append(piece); });
        Publish(writer, target, contacts, hooks);
        return;
    }
    const DocumentFrame frame = transformed ? DocumentFrame{} : FrameOf(hooks.format);
    // A document written ahead for this target is whole already.
    const bool whole = staged != nullptr && staged->WaitsFor(target);
    // The new file replaces the old target in one step, a read-only one too.
    DocumentWriter writer(target, ReadOnlyTarget::Replace, entry, whole ? staged : nullptr);
    if (!whole) {
        writer.Append(frame.start);
        ForEachRecordPiece(spilled, records,
                           [&writer](std::string_view piece) { writer.Append(piece); });
        writer.Append(frame.end);
    }
    Publish(writer, target, contacts, hooks);
}

// Turns a built row's records into the transformed document, on the thread that built them;
// a failure is held for the write step, where it is reported as there.
void TransformAhead(const DocumentTransform& transform, const std::string& sourcePath,
                    BuiltRow& built) {
    std::string document;
    try {
        WriteTransformed(transform, built.spilled, built.records, sourcePath,
                         [&document](std::string_view piece) { document.append(piece); });
    } catch (const std::exception&) {
        built.transformFailure = std::current_exception();
        built.records.clear();
        return;
    }
    built.records = std::move(document);
    built.transformed = true;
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

// One held folder or room for each builder of a pipeline.
template <typename Each>
std::shared_ptr<Each[]> OnePerBuilder(unsigned builders) {
    return std::shared_ptr<Each[]>(new Each[builders]);
}

// The rows that are not regular files are read as streams only in their turn: a FIFO, a
// device or standard input may keep whoever opens or reads it waiting for a writer.
RowPipeline::InTurnOnly StreamsInTurn(const std::vector<std::string>& paths, SourceKinds kinds) {
    if (kinds != SourceKinds::Streams) {
        return {};
    }
    return [paths](std::size_t row) {
        struct stat status {};
        return ::stat(paths[row].c_str(), &status) != 0 || !S_ISREG(status.st_mode);
    };
}

std::unique_ptr<RowPipeline> PipelineFor(std::vector<std::string> paths, OutputFormat format,
                                         SourceKinds kinds, unsigned jobs,
                                         std::string_view location, int readLine, int buildLine) {
    const std::size_t count = paths.size();
    RowPipeline::InTurnOnly inTurnOnly = StreamsInTurn(paths, kinds);
    return std::make_unique<RowPipeline>(
        count, jobs,
        [paths = std::move(paths), format, kinds, location, readLine, buildLine,
         folders = OnePerBuilder<HeldFolder>(jobs),
         rooms = OnePerBuilder<BuildingRoom>(jobs)](std::size_t row, std::size_t builder) {
            // Each builder holds the folder of its last source open; rows come folder by
            // folder.
            ScratchFile spilled;
            BuiltRow built = BuildRow(paths[row], format, kinds, location, readLine, buildLine,
                                      rooms[builder], &folders[builder], SpillToScratch(spilled));
            built.spilled = std::move(spilled);
            return built;
        },
        std::move(inTurnOnly));
}

void RefuseWrittenTarget(const std::string& target, const TargetEntry& entry,
                         const WrittenTargets* written) {
    if (written != nullptr && entry.exists && written->Contains(entry.Identity(), target)) {
        throw Failure(kAlreadyWrittenDescription, target);
    }
}

std::string InFolder(const std::string& folder, std::string_view fileName) {
    return NormalizePath(folder + kNativeSeparator + std::string(fileName));
}

}  // namespace

WrittenTargets::Entry WrittenTargets::EntryOf(const FileIdentity& file,
                                              const std::string& targetPath) const {
    const std::string folder = GetFolderPath(targetPath);
    if (folder != folder_ || folder_.empty()) {
        struct stat status {};
        folder_ = folder;
        folderIdentity_ = sys::CurrentFolderCalls().fstatat(
                              AT_FDCWD, folder.empty() ? "." : folder.c_str(), &status, 0) == 0
                              ? IdentityOf(status)
                              : FileIdentity{};
    }
    return {file, folderIdentity_, GetFileName(targetPath)};
}

bool WrittenTargets::Contains(const FileIdentity& file, const std::string& targetPath) const {
    return files_.count(EntryOf(file, targetPath)) != 0;
}

void WrittenTargets::Add(const FileIdentity& file, const std::string& targetPath) {
    files_.insert(EntryOf(file, targetPath));
}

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

std::optional<std::string> TakeUpRow(ErrorTrap& trap, const RowSteps& steps, const FileRows& rows,
                                     std::size_t row, RowPipeline* pipeline,
                                     const ConversionHooks& hooks) {
    std::string sourcePath;
    trap.Step(steps.showProgress, [&] { hooks.progressValue(ProgressPercent(row, rows.Count())); });
    if (!trap.Step(steps.readRow, [&] { sourcePath = rows.PathAt(row); })) {
        if (pipeline) {
            pipeline->Take();
        }
        return std::nullopt;
    }
    trap.Step(steps.showProcessing, [&] { hooks.progressText(ProcessingText(sourcePath)); });
    trap.Step(steps.yield, [&] { hooks.yield(); });
    return sourcePath;
}

std::string_view TargetExtension(const ConversionHooks& hooks) {
    return hooks.transform ? std::string_view(hooks.transform->Extension()) : kXmlExtension;
}

std::string PerFileTargetPath(const std::string& sourcePath, const OutputPlace& place,
                              std::string_view extension) {
    const std::string name = StripExtension(GetFileName(sourcePath)) + std::string(extension);
    if (place.folder == OutputFolder::BesideSource) {
        return InFolder(GetFolderPath(sourcePath), name);
    }
    return InFolder(place.chosenFolder, name);
}

std::string CombinedTargetPath(const FileRows& rows, const OutputPlace& place,
                               std::string_view extension) {
    const std::string name = "output" + std::string(extension);
    if (place.folder == OutputFolder::BesideSource) {
        return InFolder(GetFolderPath(rows.PathAt(1)), name);
    }
    return InFolder(place.chosenFolder, name);
}

std::unique_ptr<RowPipeline> PerFilePipeline(const FileRows& rows, std::size_t lastRow,
                                             const ConversionHooks& hooks) {
    if (hooks.jobs <= 1 || lastRow <= 1) {
        return nullptr;
    }
    // Each worker also transforms its rows' records, and writes their documents ahead into
    // unnamed files, for the targets that the output place gives now; a row whose target
    // turns out otherwise in its turn is written then, as without them.
    std::optional<OutputPlace> place;
    try {
        place = hooks.outputPlace();
    } catch (const std::exception&) {
        place.reset();
    }
    std::vector<std::string> paths = PathsOf(rows, lastRow);
    const OutputFormat format = RecordFormat(hooks);
    const SourceKinds kinds = hooks.sources;
    RowPipeline::InTurnOnly inTurnOnly = StreamsInTurn(paths, kinds);
    return std::make_unique<RowPipeline>(
        lastRow, hooks.jobs,
        [paths = std::move(paths), format, kinds, place, transform = hooks.transform,
         sourceFolders = OnePerBuilder<HeldFolder>(hooks.jobs),
         targetFolders = OnePerBuilder<HeldFolder>(hooks.jobs),
         rooms = OnePerBuilder<BuildingRoom>(hooks.jobs)](std::size_t row, std::size_t builder) {
            // Each builder holds the folders of its last source and target open; rows come
            // folder by folder.
            ScratchFile spilled;
            BuiltRow built =
                BuildRow(paths[row], format, kinds, location::kConvertVCFFileToXML,
                         file_step::kOpenSource, file_step::kBuildRecords, rooms[builder],
                         &sourceFolders[builder], SpillToScratch(spilled));
            built.spilled = std::move(spilled);
            // A large row is transformed and written in its turn, from the scratch file.
            const bool whole = built.built && built.spilled.Size() == 0;
            if (whole && transform) {
                TransformAhead(*transform, paths[row], built);
            }
            if (whole && place && !built.transformFailure) {
                const DocumentFrame frame = transform ? DocumentFrame{} : FrameOf(format);
                built.staged = StagedDocument(
                    PerFileTargetPath(paths[row], *place,
                                      transform ? transform->Extension() : kXmlExtension),
                    {frame.start, built.records, frame.end}, &targetFolders[builder]);
            }
            return built;
        },
        std::move(inTurnOnly));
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
    trap.Concerning(target);
    const bool fine = trap.Step(file_step::kWriteDocument, [&] {
        FileIdentity written;
        linked = built.staged.PublishNew(target, *hooks.targetFolder, written);
        if (linked && hooks.writtenTargets != nullptr) {
            hooks.writtenTargets->Add(written, target);
        }
        if (linked) {
            TellWritten(hooks, built.contacts > 0 ? 1 : 0, built.contacts);
        }
    });
    trap.Concerning(sourcePath);
    // A late failure is reported and leaves nothing under the target's name: the row is done.
    return linked || !fine;
}

void ConvertVCFFileToXML(const std::string& sourcePath, const ConversionHooks& hooks) {
    ErrorTrap trap(location::kConvertVCFFileToXML, ReportForm::Full, hooks.reporter);
    trap.Concerning(sourcePath);
    std::optional<BuiltRow> built;
    if (hooks.pipeline != nullptr) {
        built = hooks.pipeline->Take();
    }
    std::string target;
    TargetEntry entry;
    if (built && built->built && hooks.targetFolder != nullptr &&
        PublishedAhead(sourcePath, *built, hooks, trap)) {
        ShowHeldReport(built->report, hooks.reporter);
        return;
    }
    // Each failure below ends the call: nothing is written, and an old target stays.
    if (!trap.Step(file_step::kNameTarget, [&] {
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
        trap.Step(file_step::kYield, [&] { hooks.yield(); });
        if (!built->built) {
            ShowHeldReport(built->report, hooks.reporter);
            return;
        }
        trap.Concerning(target);
        trap.Step(file_step::kWriteDocument, [&] {
            if (built->transformFailure) {
                std::rethrow_exception(built->transformFailure);
            }
            WriteDocument(target, entry, built->spilled, built->records, built->contacts, hooks,
                          sourcePath, &built->staged, built->transformed);
        });
        ShowHeldReport(built->report, hooks.reporter);
        return;
    }
    // The document stays a temporary file until it is whole, so a source that is its own
    // target (a.xml converted into its own folder) is read whole before it is replaced.
    const OutputFormat format = RecordFormat(hooks);
    std::optional<BuildingRoom> ownRoom;
    BuildingRoom& room = hooks.room != nullptr ? *hooks.room : ownRoom.emplace();
    std::optional<OpenSource> source;
    if (!trap.Step(file_step::kOpenSource, [&] {
            source.emplace(sourcePath, format, hooks.sourceFolder, hooks.sources, room,
                           hooks.reading);
        })) {
        return;
    }
    trap.Step(file_step::kYield, [&] { hooks.yield(); });
    const DocumentFrame frame = FrameOf(format);
    // Opened when the first records are ready: a source that cannot be built writes nothing.
    // A document to be transformed is held whole instead, and written once transformed.
    std::optional<DocumentWriter> writer;
    const std::function<DocumentWriter&()> document = [&]() -> DocumentWriter& {
        if (!writer) {
            // The new file replaces the old target in one step, a read-only one too.
            writer.emplace(target, ReadOnlyTarget::Replace, entry);
            writer->Append(frame.start);
        }
        return *writer;
    };
    std::exception_ptr writeFailure;
    std::exception_ptr buildFailure;
    std::string records;
    std::size_t contacts = 0;
    const std::size_t nothingGathered = 0;
    try {
        contacts = source->AppendRecords(
            records, format, sourcePath,
            hooks.transform
                ? KeepForTransform(*hooks.transform, nothingGathered, sourcePath, writeFailure)
                : SpillInto(document, writeFailure));
    } catch (const std::exception&) {
        buildFailure = std::current_exception();
    }
    trap.Concerning(target);
    if (writeFailure) {
        trap.Step(file_step::kWriteDocument, [&] { std::rethrow_exception(writeFailure); });
        return;
    }
    trap.Concerning(sourcePath);
    if (source->ReadFailed()) {
        trap.Step(file_step::kOpenSource, [&] { source->RaiseReadFailure(sourcePath); });
        return;
    }
    if (buildFailure) {
        trap.Step(file_step::kBuildRecords, [&] { std::rethrow_exception(buildFailure); });
        return;
    }
    source.reset();
    const bool noContact = format == OutputFormat::Classic && IsEmptyClassicRecord(records);
    if (noContact) {
        contacts = 0;
    }
    trap.Concerning(target);
    trap.Step(file_step::kWriteDocument, [&] {
        if (hooks.transform) {
            WriteDocument(target, entry, ScratchFile(), records, contacts, hooks, sourcePath,
                          nullptr);
            return;
        }
        document().Append(records);
        writer->Append(frame.end);
        Publish(*writer, target, contacts, hooks);
    });
    if (noContact) {
        trap.Concerning(sourcePath);
        trap.Step(file_step::kBuildRecords,
                  [&] { throw Failure(kNoVCardDescription, sourcePath); });
    }
}

namespace {

// Writes the combined document into the writer that open makes; see ConvertVCFToSingleXML.
void WriteCombined(const std::string& name,
                   const std::function<void(std::optional<DocumentWriter>& writer)>& open,
                   const FileRows& rows, const ConversionHooks& hooks) {
    ErrorTrap trap(location::kConvertVCFToSingleXML, ReportForm::Full, hooks.reporter);
    trap.Concerning(name);
    const OutputFormat format = RecordFormat(hooks);
    const DocumentFrame frame = FrameOf(format);
    std::optional<DocumentWriter> writer;
    // The document starts with its first record: a run in which no row gives one writes
    // nothing, and the old target stays.
    bool started = false;
    // A document to be transformed goes to a run of the transform, its start and then its
    // records in row order, and is written once transformed; gathered counts its bytes.
    std::unique_ptr<DocumentTransform::Run> transformRun;
    std::size_t gathered = frame.start.size();
    // The sources whose contacts the document holds, and the contacts.
    std::size_t sources = 0;
    std::size_t contacts = 0;
    const std::function<DocumentWriter&()> document = [&]() -> DocumentWriter& {
        if (!started) {
            writer->Append(frame.start);
            started = true;
        }
        return *writer;
    };
    // A target that cannot be written ends the call before any source is read.
    if (!trap.Step(combined_step::kOpenDocument, [&] { open(writer); })) {
        return;
    }
    std::size_t rowCount = 0;
    std::unique_ptr<RowPipeline> pipeline;
    // The room of the rows built here, without a pipeline.
    std::optional<BuildingRoom> ownRoom;
    BuildingRoom& room = hooks.room != nullptr ? *hooks.room : ownRoom.emplace();
    trap.Step(combined_step::kCountRows, [&] {
        rowCount = rows.Count();
        if (hooks.jobs > 1 && rowCount > 1) {
            pipeline = PipelineFor(PathsOf(rows, rowCount), format, hooks.sources, hooks.jobs,
                                   location::kConvertVCFToSingleXML, combined_step::kOpenSource,
                                   combined_step::kBuildRecords);
        }
    });
    for (std::size_t row = 1; row <= rowCount; ++row) {
        // Each row starts with nothing, so a failed step never carries an earlier row's file
        // into this row's record.
        const std::optional<std::string> taken =
            TakeUpRow(trap,
                      {combined_step::kShowProgress, combined_step::kReadRow,
                       combined_step::kShowProcessing, combined_step::kYield},
                      rows, row, pipeline.get(), hooks);
        if (!taken) {
            continue;
        }
        const std::string& sourcePath = *taken;
        // A row that cannot be read or built contributes no record: what it handed on is cut
        // away again, so the document stays well-formed. What goes out through a descriptor
        // cannot be cut back, so there a large row waits in a scratch file until it is built.
        const std::uint64_t recordStart = writer->Size();
        const bool startedBefore = started;
        std::exception_ptr appendFailure;
        ScratchFile spilled;
        const Spill spill = hooks.transform
                                ? KeepForTransform(*hooks.transform, gathered, name, appendFailure)
                            : writer->WritesThrough() ? SpillToScratch(spilled)
                                                      : SpillInto(document, appendFailure);
        BuiltRow built =
            pipeline ? pipeline->Take()
                     : BuildRow(sourcePath, format, hooks.sources, location::kConvertVCFToSingleXML,
                                combined_step::kOpenSource, combined_step::kBuildRecords, room,
                                hooks.sourceFolder, spill, hooks.reading);
        if (!pipeline) {
            built.spilled = std::move(spilled);
        }
        // A failed append has abandoned the document: the old target stays as it was.
        if (appendFailure) {
            trap.Step(combined_step::kAppendRecords,
                      [&] { std::rethrow_exception(appendFailure); });
            return;
        }
        if (!built.built) {
            ShowHeldReport(built.report, hooks.reporter);
            if (writer->Size() > recordStart) {
                if (!trap.Step(combined_step::kAppendRecords,
                               [&] { writer->CutBack(recordStart); })) {
                    return;
                }
                started = startedBefore;
            }
            continue;
        }
        if (!trap.Step(combined_step::kAppendRecords, [&] {
                if (!hooks.transform) {
                    DocumentWriter& out = document();
                    ForEachRecordPiece(built.spilled, built.records,
                                       [&out](std::string_view piece) { out.Append(piece); });
                    return;
                }
                const std::uint64_t rowBytes = built.spilled.Size() + built.records.size();
                CheckTransformable(*hooks.transform, gathered + rowBytes, name);
                if (!transformRun) {
                    transformRun = hooks.transform->Start();
                    transformRun->Add(std::string(frame.start));
                }
                gathered += rowBytes;
                ForEachRecordPiece(built.spilled, {}, [&transformRun](std::string_view piece) {
                    transformRun->Add(std::string(piece));
                });
                transformRun->Add(std::move(built.records));
                started = true;
            })) {
            return;
        }
        sources += built.contacts > 0 ? 1 : 0;
        contacts += built.contacts;
        ShowHeldReport(built.report, hooks.reporter);
    }
    if (!started) {
        return;
    }
    trap.Step(combined_step::kEndDocument, [&] {
        if (hooks.transform) {
            CheckTransformable(*hooks.transform, gathered + frame.end.size(), name);
            transformRun->Add(std::string(frame.end));
            transformRun->Finish([&writer](std::string_view piece) { writer->Append(piece); });
        } else {
            writer->Append(frame.end);
        }
        writer->Commit();
        TellWritten(hooks, sources, contacts);
    });
}

}  // namespace

void ConvertVCFToSingleXML(const std::string& targetPath, const FileRows& rows,
                           const ConversionHooks& hooks) {
    WriteCombined(
        targetPath,
        [&](std::optional<DocumentWriter>& writer) {
            writer.emplace(targetPath, ReadOnlyTarget::Refuse, hooks.targetName);
        },
        rows, hooks);
}

void ConvertVCFToStream(int descriptor, const std::string& name, const FileRows& rows,
                        const ConversionHooks& hooks) {
    WriteCombined(
        name, [&](std::optional<DocumentWriter>& writer) { writer.emplace(name, descriptor); },
        rows, hooks);
}

}  // namespace tolvanex
