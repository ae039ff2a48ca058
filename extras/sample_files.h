#pragma once

#include <functional>
#include <string>

#include "file_rows.h"
#include "text_store.h"

namespace tolvanex {

// The scrambling key of the sample list when the settings hold none.
inline constexpr char kDefaultSampleListKey[] = "tamarind";

inline constexpr char kOpenSamplesQuestion[] =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

// The folder of the shipped samples: the program folder, the separator, "Samples" and the
// separator.
std::string SamplesFolderPath(const std::string& programFolder);

// The full paths of the files directly in the samples folder (hidden ones included, folders
// not), in listing order, joined by "|"; empty when there are none or the folder is missing.
std::string SampleListText(const std::string& programFolder);

// Stores the scrambled sample list under "Snapshot", also when it is empty.
//
// The scrambled bytes are stored as text with one character per byte, the character that
// the byte stands for in the program's code page, so the settings file holds valid UTF-8
// whatever the bytes are.
void RecordSampleFiles(const std::string& programFolder, TextStore& store,
                       const std::function<void()>& yield);

// The startup step: records the sample list while "Snapshot" is empty, so the list is
// taken once, at the first start that finds a sample, and never refreshed after that.
void RecordSampleFilesAtStartup(const std::string& programFolder, TextStore& store,
                                const std::function<void()>& yield);

// True when a row's text equals path exactly (letter case counts).
bool IsPathListed(const FileRows& rows, const std::string& path);

// The message shown when no program could show the samples folder; the folder follows it.
inline constexpr char kNoFolderProgramMessage[] = "No program could open the folder ";

// The text of that message for one folder, named without its trailing separator.
std::string NoFolderProgramText(const std::string& folder);

// What the "Load Sample/Example Files" button lends the loading. Only yield may be empty;
// LoadSampleFiles raises std::invalid_argument for any other empty member.
struct SampleLoadHooks {
    // Appends one row; rows must show it at once.
    std::function<void(const std::string& path)> add;
    // Asks with the buttons Yes and No (Yes the default), no icon, captioned with the
    // application title; true on Yes.
    std::function<bool(const std::string& question)> askYesNo;
    // Shows the folder in the file manager; false when no program could show it.
    std::function<bool(const std::string& folder)> openFolder;
    // A plain message, captioned with the application title.
    std::function<void(const std::string& text)> message;
    std::function<void()> yield;
};

// Appends each recorded sample that can still be found and is not yet a row, in recorded
// order, then always offers to open the samples folder (also when nothing was added or the
// folder is gone); when no program can open it, says so. Raises a Failure when a list is
// recorded and the key setting is empty; nothing is added or asked then.
void LoadSampleFiles(const FileRows& rows, const TextStore& store, const std::string& programFolder,
                     const SampleLoadHooks& hooks);

}  // namespace tolvanex
