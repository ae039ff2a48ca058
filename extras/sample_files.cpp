/*
 * Records the full paths of the samples folder's files as one scrambled, "|"-joined text under the
 * Snapshot setting, and later reads it back to add files that still exist and are not yet rows.
 * The bytes are added as rows through caller-supplied hooks. The scrambled bytes are turned into
 * code-page characters and stored as UTF-8. Loading reverses both steps with the key setting, so
 * it decodes correctly only when that key matches the one used at recording.
 */
#include "sample_files.h"

#include <QString>
#include <stdexcept>

#include "add_folder.h"
#include "codepage.h"
#include "file_attributes.h"
#include "paths.h"
#include "settings_keys.h"
#include "text_codec.h"

namespace tolvanex {
namespace {

constexpr char kListSeparator = '|';

// Stored text and scrambled bytes: one code-page character per byte, written as UTF-8.
std::string StoredFromBytes(const std::string& bytes) {
    return QString::fromStdU16String(DecodeAnsi(bytes)).toStdString();
}

// Inverse of StoredFromBytes: back to UTF-16, then one code-page byte per character, giving the
// bytes DecodeText expects.
std::string BytesFromStored(const std::string& stored) {
    return EncodeAnsi(QString::fromStdString(stored).toStdU16String());
}

std::string SampleListKey(const TextStore& store) {
    // The key is converted to bytes the same way as the stored list, so encoding and decoding
    // shift by identical key bytes.
    return BytesFromStored(store.Read(key::kSampleListKey, kDefaultSampleListKey));
}

}  // namespace

std::string SamplesFolderPath(const std::string& programFolder) {
    return programFolder + kNativeSeparator + "Samples" + kNativeSeparator;
}

std::string SampleListText(const std::string& programFolder) {
    const std::string folder = SamplesFolderPath(programFolder);
    std::string list;
    // The separator goes only between entries: one file gives no "|", and no files give an empty
    // list.
    for (const std::string& name : ListFiles(folder, "*.*")) {
        if (!list.empty()) {
            list.push_back(kListSeparator);
        }
        list.append(folder).append(name);
    }
    return list;
}

void RecordSampleFiles(const std::string& programFolder, TextStore& store,
                       const std::function<void()>& yield) {
    const std::string scrambled =
        EncodeText(SampleListText(programFolder), SampleListKey(store), yield);
    store.Write(key::kSnapshot, StoredFromBytes(scrambled));
}

void RecordSampleFilesAtStartup(const std::string& programFolder, TextStore& store,
                                const std::function<void()>& yield) {
    // An empty sample list also stores an empty text, since encoding "" gives "", so later starts
    // keep trying until a sample is found.
    if (store.Read(key::kSnapshot, "").empty()) {
        RecordSampleFiles(programFolder, store, yield);
    }
}

bool IsPathListed(const FileRows& rows, const std::string& path) {
    // Rows are numbered from 1 to Count inclusive.
    for (std::size_t row = 1; row <= rows.Count(); ++row) {
        if (rows.PathAt(row) == path) {
            return true;
        }
    }
    return false;
}

std::string NoFolderProgramText(const std::string& folder) {
    std::string_view shown = folder;
    // "/opt/tolvanex/Samples/." would read badly; the root keeps its separator.
    if (shown.size() > 1 && shown.back() == kNativeSeparator) {
        // Only one trailing separator is removed, and a one-character folder such as the root
        // stays whole.
        shown.remove_suffix(1);
    }
    return kNoFolderProgramMessage + std::string(shown) + ".";
}

void LoadSampleFiles(const FileRows& rows, const TextStore& store, const std::string& programFolder,
                     const SampleLoadHooks& hooks) {
    if (!hooks.add || !hooks.askYesNo || !hooks.openFolder || !hooks.message) {
        throw std::invalid_argument("LoadSampleFiles: every hook but yield must be set");
    }
    // A missing Snapshot reads as empty and decodes to an empty list, so no row is added, but the
    // question below is still asked.
    const std::string list = DecodeText(BytesFromStored(store.Read(key::kSnapshot, "")),
                                        SampleListKey(store), hooks.yield);
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(kListSeparator, start);
        // The last entry has no separator after it, so the end of the text closes it.
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string path = list.substr(start, end - start);
        if (FileExistsByDate(path) && !IsPathListed(rows, path)) {
            hooks.add(path);
        }
        // After the last entry, start passes the list's size and the loop ends.
        start = end + 1;
    }
    if (hooks.askYesNo(kOpenSamplesQuestion)) {
        const std::string folder = SamplesFolderPath(programFolder);
        if (!hooks.openFolder(folder)) {
            hooks.message(NoFolderProgramText(folder));
        }
    }
}

}  // namespace tolvanex
