#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace tolvanex {

class HeldFolder;

// The whole content of a vCard file. A file read in the code page keeps its bytes, one
// character each (every byte round-trips); a UTF-16LE file keeps its 16-bit code units.
using SourceText = std::variant<std::string, std::u16string>;

// Which sources a reader takes: regular files only, or streams too (a FIFO, a device, a
// pipe), read to their end. With streams, "/dev/stdin" is the program's own standard input,
// whatever it is.
enum class SourceKinds { Files, Streams };

inline constexpr char kStandardInputPath[] = "/dev/stdin";

// What an existing file of length 0 reads as. It holds no colon, so it yields no property.
inline constexpr char kEmptyFileMarker[] = "empty file";

// The whole file's bytes. Raises a Failure naming the path when it cannot be read: a path
// that does not exist, is not a regular file, or cannot be opened or read. With a held
// folder, the file is reached through it.
std::string ReadFileBytes(const std::string& path, HeldFolder* folder = nullptr,
                          SourceKinds kinds = SourceKinds::Files);

// Reads the whole file, with ReadFileBytes's failures. A file whose first byte is 0xFF or
// 0xFE is taken as UTF-16LE from its first byte on (a byte-order mark stays as U+FEFF; an
// odd last byte is ignored); any other file is taken in the code page.
SourceText ReadFileText(const std::string& path, HeldFolder* folder = nullptr,
                        SourceKinds kinds = SourceKinds::Files);

// The buffer that a file's bytes are read into, left to the next file: a fresh buffer for
// every file would have its memory given back and touched anew, page by page. A reader takes
// it while it reads and gives it back after, with the bytes of its file still in it.
class ByteRoom {
  public:
    // Gives back a buffer that a large file made grow.
    void Reset();

  private:
    friend class FileBytes;
    friend class PieceReader;

    // The room's buffer, or a new one without a room.
    static std::string Take(ByteRoom* room);
    // The room keeps the larger of the buffer and the one it has.
    static void Keep(ByteRoom* room, std::string& buffer);

    std::string kept_;
};

// What a mapped file that shrank while it was read is reported as.
inline constexpr char kShrankDescription[] = "The file shrank while it was read";

// A file's bytes for a reading that needs them all at hand: a large file is mapped into
// memory read-only, so that the pages already walked can be given back; a smaller one is
// read whole. A large stream is first copied into an unnamed file in the temporary folder
// ($TMPDIR, else /tmp) and mapped from there; where that folder takes no such file, it is
// read whole. Fails as ReadFileBytes does. A mapped file that shrinks while it is read
// reads as zeros past its new end instead of ending the program; Shrank tells of it.
class FileBytes {
  public:
    // With a held folder, the file is reached through it; with a room, a file that is read
    // goes into the room's buffer.
    explicit FileBytes(const std::string& path, HeldFolder* folder = nullptr,
                       SourceKinds kinds = SourceKinds::Files, ByteRoom* room = nullptr);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view Bytes() const { return bytes_; }

    // Whether the file shrank while its bytes were looked at: they are not its bytes then.
    bool Shrank() const;

    // Gives back the memory of the bytes before done, a point inside Bytes(), for a walk
    // from front to back; a point before the last one starts a new walk. Bytes given back
    // read as before if they are looked at again; only whole pages of a mapped file are
    // given back.
    void Walked(const char* done);

  private:
    // Reads a stream: held whole while it is small, past that spooled to an unnamed file in
    // the temporary folder and mapped.
    void ReadStream(int fd, const std::string& path);

    ByteRoom* room_;
    std::string read_;
    void* mapping_ = nullptr;
    int slot_ = -1;
    std::size_t mappedSize_ = 0;
    std::size_t released_ = 0;
    std::string_view bytes_;
};

// The longest line a stream (standard input, a FIFO, a device) may send: a stream has no
// size to bound its lines, and a line is held whole, so one without an end would fill memory.
inline constexpr std::size_t kLongestStreamLine = std::size_t{1} << 30;

// What a stream with a longer line is reported as.
inline constexpr char kLongStreamLineDescription[] =
    "A line of the stream is longer than 1 GiB (no line end?)";

// Reads a file as ReadFileText takes it, in pieces, so that only the piece at hand and the
// line under way are held: every piece but the last ends with a line feed, so no line is
// cut. A line longer than a piece is held whole, in room taken for it once.
class PieceReader {
  public:
    // Told after every read: the bytes read so far of the file's measured size.
    using Progress = std::function<void(std::size_t done, std::size_t size)>;

    // Opens the file, with ReadFileBytes's failures; with a held folder, through it. With a
    // room, the pieces are read into the room's buffer.
    explicit PieceReader(const std::string& path, HeldFolder* folder = nullptr,
                         SourceKinds kinds = SourceKinds::Files, Progress progress = {},
                         ByteRoom* room = nullptr);
    ~PieceReader();
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // Sets piece to the next piece of the text: code-page bytes, or the UTF-16LE code units
    // of a file whose first byte is 0xFF or 0xFE. False at the end of the file, and when a
    // read failed: the failure is then kept for ReadFailure().
    bool Next(std::variant<std::string_view, std::u16string_view>& piece);

    // The read failure that ended the pieces early, if any.
    std::exception_ptr ReadFailure() const { return failure_; }

    // Sets the longest line a stream may send, in bytes, in place of kLongestStreamLine.
    void LimitStreamLines(std::size_t longest) { longestStreamLine_ = longest; }

  private:
    bool Fill();
    void ReserveLine(std::size_t needed);

    std::string path_;
    int fd_ = -1;
    Progress progress_;
    ByteRoom* room_;
    std::size_t size_ = 0;
    std::size_t longestStreamLine_ = kLongestStreamLine;
    // What is left to read of the file's measured size; a stream has none measured.
    std::size_t unread_ = 0;
    bool stream_ = false;
    bool decided_ = false;
    bool utf16_ = false;
    bool atEnd_ = false;
    // What was read and not yet handed over: the first handed_ went with the last piece,
    // and the first searched_ were searched for a line feed already.
    std::string bytes_;
    std::size_t handed_ = 0;
    std::size_t searched_ = 0;
    std::u16string units_;
    std::size_t unitsHanded_ = 0;
    std::size_t unitsSearched_ = 0;
    std::exception_ptr failure_;
};

}  // namespace tolvanex
