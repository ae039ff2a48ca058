#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

#include "file_identity.h"

namespace tolvanex {

// Why a target whose folder takes no new file is not rewritten in place.
inline constexpr char kOtherNamesDescription[] =
    "The folder takes no new file, and the file has other names (hard links)";

// What a writer does with an existing target that has no write bit at all.
enum class ReadOnlyTarget { Refuse, Replace };

// Where a target's path comes from. A name the program made itself (output.xml in a folder,
// NAME.xml for a source) is taken as it stands: a symbolic link there was planted to steer
// the write, so it is replaced and never followed, and so is a device or a FIFO. A path the
// user typed means whatever it leads to: a symbolic link is followed to its final target,
// and a final target that exists and is not a regular file (a device, a FIFO) is written
// through as it is, never renamed over or removed.
enum class TargetName { Made, Typed };

// The final target of a typed path: its symbolic links followed, one after another, to
// the first path that is not a link or does not exist. A chain too long or that cannot be
// read raises a Failure naming the path.
std::string FinalTarget(const std::string& typedPath);

// A target's own entry (a symbolic link itself, not what it points to) as it was measured,
// and how to reach it: by its bare name in an open folder, or by its whole path.
struct TargetEntry {
    int folder = AT_FDCWD;  // or name is relative to this open folder
    std::string name;
    bool exists = false;
    struct stat status {};
    // A typed target that exists and is not a regular file: it is written through.
    bool writeThrough = false;

    FileIdentity Identity() const { return IdentityOf(status); }
};

// Measures a target by its whole path. A typed one is measured at its final target, whose
// whole path the entry's name then holds; a typed one that is not a regular file keeps its
// path as typed, for the system to follow when it is opened.
TargetEntry MeasureTarget(const std::string& targetPath, TargetName naming = TargetName::Made);

// Keeps the folder of the last path asked for open, so that a run reading or writing many
// files in one folder reaches each by its bare name rather than by a walk along its whole
// path. A folder that cannot be opened is left to the whole path, which then fails as it
// would. What it hands out is valid while it lives and is asked for no other folder; one
// thread at a time may use it.
class HeldFolder {
  public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // The folder handle to reach the path by, and its name relative to it: the bare name,
    // or the whole path with AT_FDCWD.
    int Reach(const std::string& path, std::string& name);

    TargetEntry Measure(const std::string& targetPath);

  private:
    std::string path_;
    int fd_ = -1;
};

// A whole document written ahead, on any thread, into an unnamed file in its target's
// folder, for a DocumentWriter to publish in its turn. Nobody sees it until then; dropped,
// it leaves nothing. Writing it ahead is only a head start: where it fails (a folder without
// unnamed files or that takes no new file, a full disk) it is left empty, and the writer
// writes the document anew and reports what fails, in its turn.
class StagedDocument {
  public:
    StagedDocument() = default;
    // The pieces in order, for targetPath; a held folder reaches the target's folder.
    StagedDocument(std::string targetPath, std::initializer_list<std::string_view> pieces,
                   HeldFolder* folder) noexcept;
    ~StagedDocument();
    StagedDocument(StagedDocument&& other) noexcept;
    StagedDocument& operator=(StagedDocument&& other) noexcept;

    // Whether the whole document waits for targetPath.
    bool WaitsFor(const std::string& targetPath) const { return fd_ >= 0 && target_ == targetPath; }

    // Links the document under targetPath, reached through the held folder, when nothing
    // has that name: true, with the file's identity, once it is there. False, with the
    // document kept, when it waits for another target or the link fails (the name is taken,
    // the folder is gone): a DocumentWriter then measures the target and goes the whole way.
    // Raises a Failure naming the target only when closing the linked file reports a late
    // write failure; the file is then taken back.
    bool PublishNew(const std::string& targetPath, HeldFolder& folder, FileIdentity& identity);

  private:
    friend class DocumentWriter;
    std::string target_;
    int fd_ = -1;
    FileIdentity identity_;
};

// Writes a document into the file at targetPath, which nobody sees until Commit.
//
// The bytes go into an unnamed temporary file in the target's folder (a short named one
// where the file system has no unnamed files), which Commit links under a short name and
// renames over the target in one step. So the target keeps its old content until the new
// one is whole, and a failure or an end of the program at any moment leaves the old target
// and no temporary file (a killed program may leave a named temporary where the file
// system lacks unnamed ones; RemovePendingTemporaryFile clears it on the way out).
//
// A new target is the unnamed file linked under the target's name, which fails rather than
// replace anything that took the name meanwhile; that is then replaced as an existing one.
//
// A target that is a symbolic link is replaced by the new file; the file it points to is
// never touched. A replaced regular file keeps its permission bits, and its owner and group
// where the program may set them. A folder, an empty path and (with ReadOnlyTarget::Refuse)
// a target without any write bit are refused.
//
// A target rewritten in place (a user's own file in a folder that takes no new file) is
// written over only once the room for the whole document is reserved: a document that does
// not fit is refused with the old content whole.
//
// The first write of a run into a folder removes what earlier runs left there (see
// RunStart).
//
// A typed target (TargetName::Typed) is its final target; one that exists and is not a
// regular file, and an open descriptor such as standard output, are written through: the
// bytes go there as the buffer fills, and Commit writes the rest. What went through stays
// there when a later step fails.
//
// Every member raises a Failure that names the target. A writer destroyed before Commit,
// or whose Commit failed, leaves the target as it was.
class DocumentWriter {
  public:
    DocumentWriter(std::string targetPath, ReadOnlyTarget readOnly,
                   TargetName naming = TargetName::Made);
    // Writes through to an open descriptor, which stays open; failures name it as name.
    DocumentWriter(std::string name, int descriptor);
    // For a target measured just before; the entry's folder must stay open until Commit.
    // With a staged document that waits for this target, the document is whole already:
    // nothing is appended before Commit.
    DocumentWriter(std::string targetPath, ReadOnlyTarget readOnly, const TargetEntry& target,
                   StagedDocument* staged = nullptr);
    ~DocumentWriter();
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    void Append(std::string_view bytes);

    // How many bytes have been appended: a point to cut the document back to.
    std::uint64_t Size() const { return written_ + buffer_.size(); }

    // Drops what was appended since the document had the size; nobody has seen it, as the
    // document is published only by Commit. Written through, only what is still gathered
    // can be dropped: what went out stays out, and cutting back further fails (Illegal seek)
    // with the descriptor untouched.
    void CutBack(std::uint64_t size);

    // Whether the bytes go straight to the target (a descriptor, a device, a FIFO), so that
    // what went out cannot be cut back.
    bool WritesThrough() const { return through_; }

    // Publishes the document under the target's name and returns the file it now names.
    FileIdentity Commit();

  private:
    void Flush();
    void WriteOut(std::string_view bytes);
    void Abandon() noexcept;
    FileIdentity CommitInPlace();
    FileIdentity CommitThrough();
    bool PublishNewTarget(const FileIdentity& written);
    void TakeOver(const struct stat& existing);

    std::string target_;
    ReadOnlyTarget readOnly_;
    // Where the target's own entry is reached, and whether it existed when measured.
    int folder_;
    std::string name_;
    bool existed_ = false;
    int fd_ = -1;
    // Set when the bytes go straight to the target; closeThrough_ when fd_ is the writer's own.
    bool through_ = false;
    bool closeThrough_ = false;
    // Set when the target is rewritten in place; fd_ then holds the staged document.
    int inPlaceFd_ = -1;
    std::string namedTemporary_;
    int pendingSlot_ = -1;
    std::string buffer_;
    // The bytes written to fd_ so far.
    std::uint64_t written_ = 0;
};

// An unnamed file in the temporary folder ($TMPDIR, else /tmp) for bytes that would
// otherwise wait in memory: the records of a large source built ahead, cards that wait for
// the card they are nested in. Nobody sees it, and it is gone with its owner or the program,
// however that ends. It is made when first appended to; where it cannot be made or written
// (a folder without unnamed files, a full disk), Append says so and the caller keeps its
// bytes itself. One thread at a time may use it.
class ScratchFile {
  public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(ScratchFile&& other) noexcept;
    ScratchFile& operator=(ScratchFile&& other) noexcept;

    // Appends the bytes: true, or false with nothing appended.
    bool Append(std::string_view bytes);

    // How many bytes have been appended.
    std::uint64_t Size() const { return size_; }

    // Appends to out the size bytes from offset on; a read that fails raises a Failure
    // naming the temporary folder.
    void Read(std::uint64_t offset, std::size_t size, std::string& out) const;

  private:
    void Close() noexcept;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    // Set once the file could not be made or written: it is not tried again.
    bool failed_ = false;
};

// Writes every byte, again after a signal interrupts; returns 0, or the errno of the failure.
int WriteAll(int fd, std::string_view bytes);

// The folder for the run's unnamed files: $TMPDIR, else /tmp.
std::string TemporaryFolder();

// An unnamed file in the temporary folder, open for reading and writing; -1 where the folder
// has no unnamed files or cannot take one.
int OpenScratch();

// When this run started. A named temporary of the program's own pattern (".tolvanex-" and 16
// hexadecimal digits) in a folder the run writes to, a regular file of this user that
// nothing has written or linked since this moment, is a leftover of an earlier run (one
// killed between naming its finished document and renaming it over its target): the run's
// first write into that folder removes it. Tests may move the moment.
std::timespec& RunStart();

// The signals that end the program once it has removed its temporary files.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM};

// For the handler of a stop signal, before it ends the program: true when a target is being
// rewritten in place at this moment, on another thread. The handler then returns, and the
// signal is raised again once the target is whole (the rewriting thread blocks the stop
// signals itself). Safe to call from a signal handler.
bool HoldStopSignal(int signal) noexcept;

// Removes every named temporary file that a write under way has made. Safe to call from a
// signal handler; a write interrupted this way must not go on.
void RemovePendingTemporaryFile() noexcept;

}  // namespace tolvanex
