#include "add_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "error_locations.h"
#include "file_tests.h"
#include "paths.h"
#include "system_calls.h"

namespace tolvanex {
namespace {

// A folder path this long or longer, in characters, is not opened: it stays in the list,
// but nothing below it is listed.
constexpr std::size_t kMaxPath = 260;

// Folders with exactly these attributes are left out with everything below them, unless
// they are a root folder.
constexpr int kHiddenSystemFolder = attribute::kHidden | attribute::kSystem | attribute::kFolder;
constexpr int kHiddenSystemFolderLink = kHiddenSystemFolder | attribute::kReparsePoint;

// Exactly archive + hidden: a hidden, writable file. A hidden read-only one (35) is kept.
constexpr int kArchiveHidden = attribute::kArchive | attribute::kHidden;

// The lines the scan's error report names.
constexpr int kStepOpenFolder = 100;
constexpr int kStepAppendFound = 102;

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters, not bytes: "Ü" is one character of the limit, as it is on Windows.
std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

std::size_t NextCharacter(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && IsContinuationByte(text[at])) {
        ++at;
    }
    return at;
}

// The code point that starts at text[at], moving at past it; nullopt when the bytes there
// are not UTF-8 (stray continuation bytes, truncated or overlong forms, surrogates, values
// beyond U+10FFFF).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    char32_t codePoint = lead & (0x3F >> length);
    for (; length > 0; --length, ++at) {
        if (at >= text.size() || !IsContinuationByte(text[at])) {
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    return codePoint;
}

// Upper-cased, then by byte, so that "a" and "A" (distinct on Linux) still come in a fixed
// order: the same on every run and every file system.
bool ComesBefore(std::string_view a, std::string_view b) {
    const auto upper = [](char x, char y) {
        return static_cast<unsigned char>(AsciiUpper(x)) <
               static_cast<unsigned char>(AsciiUpper(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), upper)) {
        return true;
    }
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), upper)) {
        return false;
    }
    return a < b;
}

bool SameLetter(char a, char b) {
    return AsciiUpper(a) == AsciiUpper(b);
}

// "*" takes any run of characters, "?" exactly one character (all bytes of a UTF-8
// character), anything else itself without regard to ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::optional<std::size_t> afterStar;
    std::size_t starTook = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            afterStar = ++p;
            starTook = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = NextCharacter(name, n);
        } else if (p < pattern.size() && SameLetter(pattern[p], name[n])) {
            ++p;
            ++n;
        } else if (afterStar) {
            p = *afterStar;
            starTook = NextCharacter(name, starTook);
            n = starTook;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// As Windows matches: a pattern ending in ".*" also takes a name that ends where the dot
// would be, so "*.*" lists "README" and "notes.*" lists "notes".
bool MatchesPattern(std::string_view pattern, std::string_view name) {
    if (WildcardMatch(pattern, name)) {
        return true;
    }
    return pattern.ends_with(".*") && WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

// Only the literal root ("/", or "//" when a caller appended the separator to it).
bool IsRootFolder(std::string_view folder) {
    return !folder.empty() && folder.find_first_not_of(kNativeSeparator) == std::string::npos;
}

bool QualifiesForScan(const std::string& folder) {
    if (IsRootFolder(folder)) {
        return true;
    }
    const int attributes = FileAttributes(std::string(WithoutTrailingSeparators(folder)));
    return attributes != kHiddenSystemFolder && attributes != kHiddenSystemFolderLink;
}

[[noreturn]] void ThrowSystemError(int error) {
    throw std::system_error(error, std::generic_category());
}

// The listing of a folder that is gone or closed to us drops the folder from the scan;
// any other listing failure keeps it.
bool IsMissingOrRefused(const std::error_code& code) {
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
           code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Opens a folder listing through the seam; raises a std::system_error carrying errno.
DirHandle OpenListing(const std::string& folder) {
    DirHandle dir(sys::Current().opendir(folder.c_str()));
    if (!dir) {
        ThrowSystemError(errno);
    }
    return dir;
}

// Whether a listed entry may be what is asked for; entries of these types need a stat to
// tell, the rest are known not to be.
bool CouldBe(unsigned char type, unsigned char wanted) {
    return type == wanted || type == DT_LNK || type == DT_UNKNOWN;
}

// A listed entry that may be a regular file whose name matches: its name and the type that
// the listing gave it.
struct FileEntry {
    std::string name;
    unsigned char type;
};

bool MayBeMatchingFile(const dirent& entry, const std::string& pattern) {
    return CouldBe(entry.d_type, DT_REG) && MatchesPattern(pattern, entry.d_name);
}

// The regular files among the entries of the folder whose path, separator included, is
// prefix, in listing order. Regular files only, which also passes FileExists: a FIFO named
// "x.vcf" would block the conversion that reads it, and a scan of /dev would offer endless
// files such as "zero". The listing already tells most entries' type; links and entries
// of unknown type need a look.
std::vector<std::string> RegularFiles(const std::string& prefix,
                                      const std::vector<FileEntry>& entries) {
    std::vector<std::string> names;
    for (const FileEntry& entry : entries) {
        struct stat info {};
        if (entry.type == DT_REG ||
            (::stat((prefix + entry.name).c_str(), &info) == 0 && S_ISREG(info.st_mode))) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ComesBefore(a, b); });
    return names;
}

// What a scan saw of the files while it listed each folder for its sub-folders: by folder,
// as the scan's list holds it, the entries that may be files matching the pattern. Taking
// the tree's files from here spares reading every folder a second time.
struct SeenFiles {
    std::string pattern;
    std::unordered_map<std::string, std::vector<FileEntry>> byFolder;
};

using FolderId = std::pair<dev_t, ino_t>;

struct SubFolder {
    std::string name;
    FolderId id;
};

class FolderScan {
  public:
    // seenFiles, when given, receives the files of every folder that the scan lists.
    explicit FolderScan(const ScanHooks& hooks, SeenFiles* seenFiles = nullptr)
        : hooks_(hooks), seenFiles_(seenFiles) {}

    // Entries that the scan itself appended were claimed in seen_ when they were listed;
    // the caller's entries are claimed when they are opened. Returns how many folders it
    // appended to the list, behind the entries that are left of the list it was given.
    std::size_t Run(FolderList& folders, bool includeSubFolders, bool entriesClaimed) {
        ErrorTrap trap(location::kGetSubDirectories2016, ReportForm::Full, hooks_.reporter);
        FolderList found;
        // From the first listing on, failures no longer reach the report: a folder that
        // cannot be opened or listed is dropped or cut short instead.
        bool listingStarted = false;
        for (std::size_t i = 0; i < folders.size();) {
            const std::string folder = folders[i];
            bool removed = false;
            if (IsFolder(folder) && CharacterCount(folder) < kMaxPath) {
                if (listingStarted) {
                    removed = InListingRegion(folders, folder, [&] {
                        if (Open(folder, entriesClaimed)) {
                            List(folder, found);
                        }
                    });
                } else {
                    bool opened = false;
                    trap.Step(kStepOpenFolder, [&] { opened = Open(folder, entriesClaimed); });
                    if (opened) {
                        listingStarted = true;
                        removed = InListingRegion(folders, folder, [&] { List(folder, found); });
                    }
                }
            }
            // A removal shifts the entry that followed this one into its place.
            if (!removed) {
                ++i;
            }
        }
        std::size_t deeper = 0;
        if (includeSubFolders && !found.empty()) {
            deeper = Run(found, true, true);
        }
        const std::size_t before = folders.size();
        for (std::size_t i = 0; i < found.size(); ++i) {
            const std::string& subFolder = found[i];
            // The deeper levels passed these same tests when the call above appended them;
            // testing them again at every level above would cost two system calls per
            // folder and level, the most of a deep scan's time.
            if (i >= found.size() - deeper) {
                folders.push_back(subFolder);
                continue;
            }
            trap.Step(kStepAppendFound, [&] {
                if (IsFolder(subFolder)) {
                    Yield();
                    if (QualifiesForScan(subFolder)) {
                        folders.push_back(subFolder);
                    }
                }
            });
        }
        return folders.size() - before;
    }

  private:
    void Yield() const {
        if (hooks_.yield) {
            hooks_.yield();
        }
    }

    // Returns true when the folder was removed from the list. Only std::exception failures
    // are handled, so that the window can still abandon a scan when it closes.
    template <typename Body>
    static bool InListingRegion(FolderList& folders, const std::string& folder, Body&& body) {
        try {
            body();
        } catch (const std::system_error& error) {
            if (IsMissingOrRefused(error.code())) {
                folders.erase(std::find(folders.begin(), folders.end(), folder));
                return true;
            }
        } catch (const std::exception&) {
        }
        return false;
    }

    // True when the folder's sub-folders are to be listed: it qualifies and this scan has
    // not been inside it before (a symlink to an ancestor would otherwise loop forever).
    bool Open(const std::string& folder, bool claimed) {
        Yield();
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0) {
            ThrowSystemError(errno);
        }
        if (!claimed && !seen_.insert({info.st_dev, info.st_ino}).second) {
            return false;
        }
        return QualifiesForScan(folder);
    }

    void List(const std::string& folder, FolderList& found) {
        for (const SubFolder& subFolder : ReadSubFolders(folder)) {
            Yield();
            // IsBadFolderName also refuses "?". No check on the name's length: a listed
            // name holds at most 255 bytes, well below the path limit.
            if (IsBadFolderName(subFolder.name) || !seen_.insert(subFolder.id).second) {
                continue;
            }
            found.push_back(folder + subFolder.name + kNativeSeparator);
        }
    }

    // The folder's sub-folders, symlinked ones included, in listing order. A read error
    // part way ends the listing with what was read so far.
    std::vector<SubFolder> ReadSubFolders(const std::string& folder) {
        const DirHandle dir = OpenListing(folder);
        std::vector<SubFolder> subFolders;
        std::vector<FileEntry> files;
        while (const dirent* entry = ::readdir(dir.get())) {
            if (seenFiles_ != nullptr && MayBeMatchingFile(*entry, seenFiles_->pattern)) {
                files.push_back({entry->d_name, entry->d_type});
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == ".." || !CouldBe(entry->d_type, DT_DIR)) {
                continue;
            }
            // An entry that vanished or is a dangling link is simply not a sub-folder.
            struct stat info {};
            if (::stat((folder + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                subFolders.push_back({std::string(name), {info.st_dev, info.st_ino}});
            }
        }
        std::sort(subFolders.begin(), subFolders.end(), [](const SubFolder& a, const SubFolder& b) {
            return ComesBefore(a.name, b.name);
        });
        if (seenFiles_ != nullptr) {
            seenFiles_->byFolder[folder] = std::move(files);
        }
        return subFolders;
    }

    const ScanHooks& hooks_;
    SeenFiles* seenFiles_;
    std::set<FolderId> seen_;
};

// A listed file with a hidden name is added unless it is exactly archive + hidden; a
// hidden read-only file or a link is kept. One that vanished or turned into a folder since
// it was listed is not added.
bool IsHiddenFileToAdd(const std::string& path) {
    int attributes = 0;
    try {
        attributes = FileAttributes(path);
    } catch (const Failure&) {
        return false;
    }
    return (attributes & attribute::kFolder) == 0 && attributes != kArchiveHidden;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The desktop entry of the xdg-user-dirs file, as Qt reads it: a line such as
// XDG_DESKTOP_DIR="$HOME/Schreibtisch", quotes taken off, "$HOME" expanded, a trailing "/"
// dropped; the last such line wins. nullopt when there is no file or no such line.
std::optional<std::string> DesktopFromUserDirs(const std::string& home) {
    std::string configHome = EnvironmentValue("XDG_CONFIG_HOME");
    if (configHome.empty()) {
        configHome = home + "/.config";
    }
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    constexpr std::string_view kHomeVariable = "$HOME";
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::optional<std::string> desktop;
    for (std::string line; std::getline(file, line);) {
        std::string_view value = line;
        if (value.ends_with('\r')) {
            value.remove_suffix(1);
        }
        if (!value.starts_with(kKey)) {
            continue;
        }
        value.remove_prefix(kKey.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        std::string path = value.starts_with(kHomeVariable)
                               ? home + std::string(value.substr(kHomeVariable.size()))
                               : std::string(value);
        if (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        desktop = std::move(path);
    }
    return desktop;
}

}  // namespace

void GetSubDirectories2016(FolderList& folders, bool includeSubFolders, const ScanHooks& hooks) {
    FolderScan(hooks).Run(folders, includeSubFolders, false);
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern) {
    std::string prefix = folder;
    if (!prefix.ends_with(kNativeSeparator)) {
        prefix.push_back(kNativeSeparator);
    }
    std::vector<FileEntry> entries;
    try {
        const DirHandle dir = OpenListing(prefix);
        while (const dirent* entry = ::readdir(dir.get())) {
            if (MayBeMatchingFile(*entry, pattern)) {
                entries.push_back({entry->d_name, entry->d_type});
            }
        }
    } catch (const std::system_error&) {
        return {};
    }
    return RegularFiles(prefix, entries);
}

bool IsBadFolderName(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const std::optional<char32_t> codePoint = DecodeUtf8(name, at);
        if (!codePoint || *codePoint == U'?' || *codePoint < 32 ||
            (*codePoint >= 127 && *codePoint <= 159)) {
            return true;
        }
    }
    return false;
}

std::string GetSpecialFolderPath(int folderId) {
    std::string home = EnvironmentValue("HOME");
    if (folderId != kDesktopFolderId || home.empty()) {
        return {};
    }
    while (home.ends_with('/')) {
        home.pop_back();
    }
    if (std::optional<std::string> desktop = DesktopFromUserDirs(home)) {
        return *desktop;
    }
    return home + "/Desktop";
}

std::string DesktopFolderPath() {
    std::string path = GetSpecialFolderPath(kDesktopFolderId);
    if (path.empty()) {
        throw Failure("Path not found");
    }
    path.push_back(kNativeSeparator);
    return path;
}

void CollectFolderFiles(const std::string& folder, const std::string& pattern,
                        const ScanHooks& hooks, const std::function<void(std::string)>& add) {
    FolderList folders{folder + kNativeSeparator};
    SeenFiles seenFiles{pattern, {}};
    FolderScan(hooks, &seenFiles).Run(folders, true, false);
    for (const std::string& entry : folders) {
        const std::string current = entry.substr(0, entry.size() - 1);
        // A folder that the scan kept but did not list (its path too long to open) is
        // listed now.
        const auto seen = seenFiles.byFolder.find(entry);
        const std::vector<std::string> names = seen == seenFiles.byFolder.end()
                                                   ? ListFiles(current, pattern)
                                                   : RegularFiles(entry, seen->second);
        for (const std::string& name : names) {
            // "~$report.vcf", "~lock.x.vcf": temporary and lock files.
            if (name.starts_with('~')) {
                continue;
            }
            const std::string path = current + kNativeSeparator + name;
            // The names are those of existing regular files, and of those only one with a
            // hidden name can be exactly archive + hidden: the others need no second look,
            // which would cost a system call per file of the tree.
            if (IsHiddenName(name) && !IsHiddenFileToAdd(path)) {
                continue;
            }
            add(NormalizePath(path));
        }
    }
}

}  // namespace tolvanex
