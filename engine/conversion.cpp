#include "conversion.h"

#include <cmath>
#include <optional>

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

// The classic record takes the decoded text; the standard reading takes the raw bytes,
// held as the text's code-page alternative.
SourceText ReadSource(const std::string& path, OutputFormat format) {
    if (format == OutputFormat::Classic) {
        return ReadFileText(path);
    }
    return ReadFileBytes(path);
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
    const bool standard = format == OutputFormat::Standard;
    ReadCards(std::get<std::string>(source), standard ? Base64Values::Drop : Base64Values::Keep,
              [&out, standard](Card&& card) {
                  if (standard) {
                      AppendStandardRecord(out, card);
                  } else {
                      AppendXCard(out, card);
                  }
              });
}

void RefuseWrittenTarget(const std::string& target, const WrittenTargets* written) {
    FileIdentity existing;
    if (written != nullptr && IdentityOf(target, existing) && written->Contains(existing)) {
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

std::string PerFileTargetPath(const std::string& sourcePath, const OutputPlace& place) {
    const std::string name = StripExtension(GetFileName(sourcePath)) + ".xml";
    if (place.toChosenFolder) {
        return InFolder(place.chosenFolder, name);
    }
    if (place.besideSource) {
        return InFolder(GetFolderPath(sourcePath), name);
    }
    return std::string();
}

std::string CombinedTargetPath(const FileRows& rows, const OutputPlace& place) {
    if (place.toChosenFolder) {
        return InFolder(place.chosenFolder, "output.xml");
    }
    if (place.besideSource) {
        return InFolder(GetFolderPath(rows.PathAt(1)), "output.xml");
    }
    return std::string();
}

void ConvertVCFFileToXML(const std::string& sourcePath, const ConversionHooks& hooks) {
    ErrorTrap trap(location::kConvertVCFFileToXML, ReportForm::Full, hooks.reporter);
    std::string target;
    SourceText source;
    std::string records;
    // Each failure below ends the call: nothing is written, and an old target stays.
    if (!trap.Step(100, [&] {
            target = PerFileTargetPath(sourcePath, hooks.outputPlace());
            RefuseWrittenTarget(target, hooks.writtenTargets);
        })) {
        return;
    }
    // The source is read before the target is written, so a source that is its own target
    // (a.xml converted into its own folder) is converted, not lost.
    if (!trap.Step(102, [&] { source = ReadSource(sourcePath, hooks.format); })) {
        return;
    }
    trap.Step(104, [&] { hooks.yield(); });
    if (!trap.Step(106, [&] {
            AppendRecords(records, source, hooks.format);
            source = SourceText();
        })) {
        return;
    }
    trap.Step(108, [&] {
        const DocumentFrame frame = FrameOf(hooks.format);
        // The new file replaces the old target in one step, a read-only one too.
        DocumentWriter writer(target, ReadOnlyTarget::Replace);
        writer.Append(frame.start);
        writer.Append(records);
        writer.Append(frame.end);
        const FileIdentity written = writer.Commit();
        if (hooks.writtenTargets != nullptr) {
            hooks.writtenTargets->Add(written);
        }
    });
}

void ConvertVCFToSingleXML(const std::string& targetPath, const FileRows& rows,
                           const ConversionHooks& hooks) {
    ErrorTrap trap(location::kConvertVCFToSingleXML, ReportForm::Full, hooks.reporter);
    const DocumentFrame frame = FrameOf(hooks.format);
    std::optional<DocumentWriter> writer;
    // A target that cannot be written ends the call before any source is read.
    if (!trap.Step(100, [&] {
            writer.emplace(targetPath, ReadOnlyTarget::Refuse);
            writer->Append(frame.start);
        })) {
        return;
    }
    std::size_t rowCount = 0;
    trap.Step(102, [&] { rowCount = rows.Count(); });
    for (std::size_t row = 1; row <= rowCount; ++row) {
        // All start empty for every row, so a failed step never carries an earlier row's
        // file or text into this row's record.
        std::string sourcePath;
        SourceText source;
        std::string records;
        trap.Step(104, [&] { hooks.progressValue(ProgressPercent(row, rows.Count())); });
        if (!trap.Step(106, [&] { sourcePath = rows.PathAt(row); })) {
            continue;
        }
        trap.Step(108, [&] { hooks.progressText(ProcessingText(sourcePath)); });
        trap.Step(110, [&] { hooks.yield(); });
        // A row that cannot be read or built contributes no record; a record is appended
        // only when it is whole, so the document stays well-formed.
        if (!trap.Step(112, [&] { source = ReadSource(sourcePath, hooks.format); }) ||
            !trap.Step(114, [&] { AppendRecords(records, source, hooks.format); })) {
            continue;
        }
        // A failed append has abandoned the document: the old target stays as it was.
        if (!trap.Step(116, [&] { writer->Append(records); })) {
            return;
        }
    }
    trap.Step(118, [&] {
        writer->Append(frame.end);
        writer->Commit();
    });
}

}  // namespace tolvanex
