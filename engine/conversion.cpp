#include "conversion.h"

#include <cmath>

#include "contact_record.h"
#include "error_locations.h"
#include "file_ops.h"
#include "paths.h"
#include "vcard_reader.h"

namespace tolvanex {
namespace {

constexpr std::string_view kDocumentStart = "<xml>\r\n";
constexpr std::string_view kDocumentEnd = "</xml>";

void AppendRecord(std::string& document, const SourceText& text) {
    document.append("<contact>\r\n");
    AppendContactElements(document, text);
    document.append("</contact>\r\n");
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
    SourceText text;
    std::string document;
    trap.Step(100, [&] { target = PerFileTargetPath(sourcePath, hooks.outputPlace()); });
    trap.Step(102, [&] { text = ReadFileText(sourcePath); });
    // The source is read before the old target goes, so a source that is its own target
    // (a.xml converted into its own folder) is converted, not lost.
    trap.Step(104, [&] { RemoveFile(target, hooks.yield); });
    trap.Step(106, [&] {
        document.append(kDocumentStart);
        AppendRecord(document, text);
        document.append(kDocumentEnd);
    });
    trap.Step(108, [&] { WriteTextFile(target, document); });
}

void ConvertVCFToSingleXML(const std::string& targetPath, const FileRows& rows,
                           const ConversionHooks& hooks) {
    ErrorTrap trap(location::kConvertVCFToSingleXML, ReportForm::Full, hooks.reporter);
    std::string document;
    std::size_t rowCount = 0;
    trap.Step(100, [&] { document.append(kDocumentStart); });
    trap.Step(102, [&] { rowCount = rows.Count(); });
    for (std::size_t row = 1; row <= rowCount; ++row) {
        // Both start empty for every row, so a failed step never carries an earlier
        // row's file or text into this row's record.
        std::string sourcePath;
        SourceText text;
        trap.Step(104, [&] { hooks.progressValue(ProgressPercent(row, rows.Count())); });
        trap.Step(106, [&] { sourcePath = rows.PathAt(row); });
        trap.Step(108, [&] { hooks.progressText(ProcessingText(sourcePath)); });
        trap.Step(110, [&] { hooks.yield(); });
        trap.Step(112, [&] { text = ReadFileText(sourcePath); });
        trap.Step(114, [&] { AppendRecord(document, text); });
    }
    trap.Step(116, [&] { document.append(kDocumentEnd); });
    trap.Step(118, [&] { WriteTextFile(targetPath, document); });
}

}  // namespace tolvanex
