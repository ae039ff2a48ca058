#include "vcard_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <utility>

#include "failure.h"
#include "file_ops.h"
#include "folder_calls.h"
#include "system_calls.h"

namespace tolvanex {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            sys::Current().close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// How much more room a read that filled its buffer gets.
constexpr std::size_t kStreamStep = 65536;

// Reads into the size bytes at to, again when a signal interrupts; returns how many it read,
// 0 at the end. Raises a Failure naming the path when the read fails.
std::size_t ReadSome(int fd, char* to, std::size_t size, const std::string& path) {
    for (;;) {
        const ssize_t got = sys::Current().read(fd, to, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowErrno(errno, path);
        }
    }
}

// Reads to the end of the file, which may have grown or shrunk since it was measured, into
// the front of buffer, and returns how many bytes it read. The buffer only grows: what it
// held is written over, not cleared first, so that reading file after file into a kept
// buffer does not clear its memory again for each of them.
std::size_t ReadAll(int fd, std::size_t expectedSize, bool stream, const std::string& path,
                    std::string& buffer) {
    // One byte more than expected, so that reading a file that kept its size ends without
    // growing the buffer.
    const std::size_t first = stream ? kStreamStep : expectedSize + 1;
    if (buffer.size() < first) {
        buffer.resize(first);
    }
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size()) {
            buffer.resize(buffer.size() + kStreamStep);
        }
        const std::size_t asked = buffer.size() - filled;
        const std::size_t got = ReadSome(fd, buffer.data() + filled, asked, path);
        if (got == 0) {
            break;
        }
        filled += got;
        // A file that ends where it was measured ends here: no read of nothing to prove it.
        // A stream ends only with a read of nothing.
        if (!stream && filled == expectedSize && got < asked) {
            break;
        }
    }
    return filled;
}

// Reads a stream into buffer, whose first filled bytes it holds already, until the stream
// ends or buffer holds limit bytes; returns how many it holds. The buffer grows in steps.
std::size_t ReadStreamUpTo(int fd, std::size_t filled, std::size_t limit, const std::string& path,
                           std::string& buffer) {
    while (filled < limit) {
        if (filled == buffer.size()) {
            buffer.resize(std::min(limit, buffer.size() + kStreamStep));
        }
        const std::size_t got = ReadSome(fd, buffer.data() + filled, buffer.size() - filled, path);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

std::u16string Utf16LittleEndian(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return units;
}

// Opens a source for reading and measures it; raises a Failure naming the path for what
// the reader does not take. A stream measures 0. With a held folder, the file is reached by
// its name in it.
int OpenSource(const std::string& path, std::size_t& size, bool& stream, HeldFolder* folder,
               SourceKinds kinds) {
    // Files only: non-blocking, so that a FIFO named on the list cannot stall the read.
    // Streams: blocking, so that a FIFO waits for its writer as with any program reading one.
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | (kinds == SourceKinds::Files ? O_NONBLOCK : 0);
    std::string name;
    const int in = folder != nullptr ? folder->Reach(path, name) : AT_FDCWD;
    // Standard input is read from where it stands, as a stream, whatever it is: opened anew
    // by its name, a socket would refuse, and a file would be read from its start.
    const bool standardInput = kinds == SourceKinds::Streams && path == kStandardInputPath;
    int fd = -1;
    if (standardInput) {
        fd = sys::Current().fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    } else {
        fd = in == AT_FDCWD ? sys::Current().open(path.c_str(), flags, 0)
                            : sys::Current().openat(in, name.c_str(), flags, 0);
    }
    if (fd < 0) {
        ThrowErrno(errno, path);
    }
    Descriptor file(fd);
    struct stat info {};
    if (sys::CurrentFolderCalls().fstat(fd, &info) != 0) {
        ThrowErrno(errno, path);
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowErrno(EISDIR, path);
    }
    stream = standardInput || !S_ISREG(info.st_mode);
    if (stream && kinds == SourceKinds::Files) {
        throw Failure("Not a regular file", path);
    }
    size = stream ? 0 : static_cast<std::size_t>(info.st_size);
    return file.Release();
}

// From this size on a file is mapped rather than read.
constexpr std::size_t kMapFrom = std::size_t{16} << 20;

// The mapped files being read, for the handler of SIGBUS: a file that shrinks under its
// mapping faults where its end was. The handler puts zeros in place of the rest of the
// mapping and marks the file, which is then reported as a failed read; a fault anywhere else
// goes to the handler that was there before. A slot is filled before it is marked ready.
enum MappedSlotState : int { kFree, kClaimed, kReady };
struct MappedSlot {
    std::atomic<int> state{kFree};
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> shrank{false};
};
constexpr int kMappedSlots = 64;
constinit MappedSlot mappedSlots[kMappedSlots];
struct sigaction previousBusAction {};
std::uintptr_t pageSize = 4096;

extern "C" void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappedSlot& slot : mappedSlots) {
        const std::uintptr_t start = slot.start.load();
        const std::uintptr_t end = start + slot.size.load();
        if (slot.state.load() != kReady || address < start || address >= end) {
            continue;
        }
        const std::uintptr_t page = address & ~(pageSize - 1);
        if (sys::Current().mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.shrank.store(true);
            return;
        }
    }
    if ((previousBusAction.sa_flags & SA_SIGINFO) != 0) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        // The fault comes again when the handler returns, and ends the program as it would have.
        ::sigaction(SIGBUS, &previousBusAction, nullptr);
    }
}

void HandleBusErrors() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

int ClaimMappedSlot(const void* start, std::size_t size) {
    HandleBusErrors();
    for (int slot = 0; slot < kMappedSlots; ++slot) {
        int expected = kFree;
        if (mappedSlots[slot].state.compare_exchange_strong(expected, kClaimed)) {
            mappedSlots[slot].start.store(reinterpret_cast<std::uintptr_t>(start));
            mappedSlots[slot].size.store(size);
            mappedSlots[slot].shrank.store(false);
            mappedSlots[slot].state.store(kReady);
            return slot;
        }
    }
    return -1;
}

// How much a piece reader reads at a time.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// Hands over the front of the buffer up to its last line feed, or all of it at the end of
// the file. Only the part not searched before is searched, so a long line costs one pass.
template <typename Char>
bool HandOver(std::basic_string<Char>& buffer, std::size_t& handed, std::size_t& searched,
              bool atEnd, std::variant<std::string_view, std::u16string_view>& piece) {
    if (handed != 0) {
        // What stays holds no line feed: it followed the last one.
        buffer.erase(0, handed);
        handed = 0;
        searched = buffer.size();
    }
    const std::basic_string_view<Char> text(buffer);
    const std::size_t found = text.substr(searched).rfind(Char('\n'));
    std::size_t end = 0;
    if (found != std::basic_string_view<Char>::npos) {
        end = searched + found + 1;
    } else if (atEnd) {
        end = text.size();
    }
    searched = text.size();
    if (end == 0) {
        return false;
    }
    piece = text.substr(0, end);
    handed = end;
    return true;
}

}  // namespace

void ByteRoom::Reset() {
    constexpr std::size_t kKeptCapacity = std::size_t{2} << 20;
    if (kept_.capacity() > kKeptCapacity) {
        kept_ = std::string();
    }
}

std::string ByteRoom::Take(ByteRoom* room) {
    std::string buffer;
    if (room != nullptr) {
        buffer.swap(room->kept_);
    }
    return buffer;
}

void ByteRoom::Keep(ByteRoom* room, std::string& buffer) {
    if (room != nullptr && buffer.capacity() > room->kept_.capacity()) {
        buffer.swap(room->kept_);
    }
}

std::string ReadFileBytes(const std::string& path, HeldFolder* folder, SourceKinds kinds) {
    std::size_t size = 0;
    bool stream = false;
    const Descriptor file(OpenSource(path, size, stream, folder, kinds));
    std::string bytes;
    bytes.resize(ReadAll(file.get(), size, stream, path, bytes));
    return bytes;
}

SourceText ReadFileText(const std::string& path, HeldFolder* folder, SourceKinds kinds) {
    std::string bytes = ReadFileBytes(path, folder, kinds);
    if (bytes.empty()) {
        return std::string(kEmptyFileMarker);
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == 0xFF || first == 0xFE) {
        return Utf16LittleEndian(bytes);
    }
    return bytes;
}

FileBytes::FileBytes(const std::string& path, HeldFolder* folder, SourceKinds kinds, ByteRoom* room)
    : room_(room) {
    std::size_t size = 0;
    bool stream = false;
    const Descriptor file(OpenSource(path, size, stream, folder, kinds));
    if (stream) {
        ReadStream(file.get(), path);
        return;
    }
    if (size < kMapFrom) {
        read_ = ByteRoom::Take(room_);
        const std::size_t filled = ReadAll(file.get(), size, stream, path, read_);
        bytes_ = std::string_view(read_.data(), filled);
        return;
    }
    void* mapping = sys::Current().mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (mapping == MAP_FAILED) {
        ThrowErrno(errno, path);
    }
    slot_ = ClaimMappedSlot(mapping, size);
    if (slot_ < 0) {
        // Every slot is taken by a mapping of another thread: read whole instead.
        sys::Current().munmap(mapping, size);
        read_ = ByteRoom::Take(room_);
        bytes_ = std::string_view(read_.data(), ReadAll(file.get(), size, stream, path, read_));
        return;
    }
    // Walked once from front to back.
    sys::Current().madvise(mapping, size, MADV_SEQUENTIAL);
    mapping_ = mapping;
    mappedSize_ = size;
    bytes_ = std::string_view(static_cast<const char*>(mapping), size);
}

void FileBytes::ReadStream(int fd, const std::string& path) {
    read_ = ByteRoom::Take(room_);
    std::size_t filled = ReadStreamUpTo(fd, 0, kMapFrom + 1, path, read_);
    const int spoolFd = filled > kMapFrom ? OpenScratch() : -1;
    const Descriptor spool(spoolFd);
    if (spoolFd < 0) {
        // A small stream, or a temporary folder that takes no unnamed file: held whole.
        filled = ReadStreamUpTo(fd, filled, std::string::npos, path, read_);
        bytes_ = std::string_view(read_.data(), filled);
        return;
    }
    // A large stream goes on into an unnamed file in the temporary folder, which is then
    // mapped as a large file is: it takes no more memory than the file would.
    std::size_t size = 0;
    while (filled != 0) {
        if (const int error = WriteAll(spool.get(), std::string_view(read_.data(), filled))) {
            ThrowErrno(error, TemporaryFolder());
        }
        size += filled;
        filled = ReadStreamUpTo(fd, 0, kMapFrom, path, read_);
    }
    void* mapping = sys::Current().mmap(nullptr, size, PROT_READ, MAP_PRIVATE, spool.get(), 0);
    if (mapping == MAP_FAILED) {
        ThrowErrno(errno, TemporaryFolder());
    }
    sys::Current().madvise(mapping, size, MADV_SEQUENTIAL);
    mapping_ = mapping;
    mappedSize_ = size;
    bytes_ = std::string_view(static_cast<const char*>(mapping), size);
}

FileBytes::~FileBytes() {
    if (mapping_ != nullptr) {
        if (slot_ >= 0) {
            mappedSlots[slot_].state.store(kFree);
        }
        sys::Current().munmap(mapping_, mappedSize_);
    }
    ByteRoom::Keep(room_, read_);
}

bool FileBytes::Shrank() const {
    return slot_ >= 0 && mappedSlots[slot_].shrank.load();
}

void FileBytes::Walked(const char* done) {
    if (mapping_ == nullptr) {
        return;
    }
    const auto offset = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(done) -
                                                 reinterpret_cast<std::uintptr_t>(mapping_));
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t upTo = offset / page * page;
    if (offset > mappedSize_) {
        return;
    }
    if (upTo < released_) {
        // A new walk from the front.
        released_ = 0;
    }
    // Given back in steps of a few megabytes, not after every card.
    if (upTo < released_ + (std::size_t{4} << 20)) {
        return;
    }
    // The mapping is private and never written, so the pages given back are the file's
    // bytes again if they were ever touched.
    sys::Current().madvise(static_cast<char*>(mapping_) + released_, upTo - released_,
                           MADV_DONTNEED);
    released_ = upTo;
}

PieceReader::PieceReader(const std::string& path, HeldFolder* folder, SourceKinds kinds,
                         Progress progress, ByteRoom* room)
    : path_(path), progress_(std::move(progress)), room_(room) {
    fd_ = OpenSource(path, unread_, stream_, folder, kinds);
    size_ = unread_;
    bytes_ = ByteRoom::Take(room_);
    bytes_.clear();
}

PieceReader::~PieceReader() {
    sys::Current().close(fd_);
    ByteRoom::Keep(room_, bytes_);
}

bool PieceReader::Next(std::variant<std::string_view, std::u16string_view>& piece) {
    for (;;) {
        const bool handedOver = utf16_
                                    ? HandOver(units_, unitsHanded_, unitsSearched_, atEnd_, piece)
                                    : HandOver(bytes_, handed_, searched_, atEnd_, piece);
        if (handedOver) {
            return true;
        }
        if (atEnd_ || !Fill()) {
            return false;
        }
    }
}

void PieceReader::ReserveLine(std::size_t needed) {
    // A line that outgrows the buffer gets its room once, as long as the rest of it is and a
    // piece more, so that it is not copied again and again as the buffer grows: the rest is
    // measured by looking ahead in the file for the line's end. A line shorter than a piece
    // needs none of it. A stream cannot be looked ahead in; its buffer grows as it must, up to
    // the longest line a stream may send.
    if (stream_ || bytes_.size() < kPieceSize) {
        return;
    }
    std::string ahead(kPieceSize, '\0');
    std::size_t rest = 0;
    while (rest < unread_) {
        ssize_t got = 0;
        do {
            got = sys::Current().pread(fd_, ahead.data(), std::min(ahead.size(), unread_ - rest),
                                       static_cast<off_t>(size_ - unread_ + rest));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            // The read proper finds out what went wrong.
            break;
        }
        const std::size_t end =
            std::string_view(ahead.data(), static_cast<std::size_t>(got)).find('\n');
        if (end != std::string_view::npos) {
            rest += end + 1;
            break;
        }
        rest += static_cast<std::size_t>(got);
    }
    bytes_.reserve(std::max(needed, bytes_.size() + rest + kPieceSize));
}

bool PieceReader::Fill() {
    const std::size_t kept = bytes_.size();
    // What is kept is the line under way (of a UTF-16 stream, its units and an odd byte).
    const std::size_t line = kept + 2 * units_.size();
    if (stream_ && line >= longestStreamLine_) {
        failure_ = std::make_exception_ptr(Failure(kLongStreamLineDescription, path_));
        return false;
    }
    // A piece no larger than what is left of the file as it was measured, and one byte
    // more, so that a small file is read in one piece and its end found by the next read; of
    // a stream, no more than its line may still take, so that the buffer never outgrows it.
    const std::size_t want = stream_ ? std::min(kPieceSize, longestStreamLine_ - line)
                                     : std::min(kPieceSize, unread_ + 1);
    if (!utf16_ && kept + want > bytes_.capacity()) {
        ReserveLine(kept + want);
    }
    bytes_.resize(kept + want);
    ssize_t got = 0;
    do {
        got = sys::Current().read(fd_, bytes_.data() + kept, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int error = errno;
        bytes_.resize(kept);
        try {
            ThrowErrno(error, path_);
        } catch (const std::exception&) {
            failure_ = std::current_exception();
        }
        return false;
    }
    bytes_.resize(kept + static_cast<std::size_t>(got));
    if (got == 0 && !stream_ && unread_ > 0) {
        // The file ended before its measured size: what was read is not the whole file.
        failure_ = std::make_exception_ptr(Failure(kShrankDescription, path_));
        return false;
    }
    const bool measuredEnd = !stream_ && static_cast<std::size_t>(got) == unread_ && unread_ < want;
    unread_ -= std::min(unread_, static_cast<std::size_t>(got));
    // A file that ends where it was measured ends with this read.
    atEnd_ = got == 0 || measuredEnd;
    if (progress_) {
        progress_(size_ - unread_, size_);
    }
    if (!decided_ && !bytes_.empty()) {
        decided_ = true;
        const auto first = static_cast<unsigned char>(bytes_[0]);
        utf16_ = first == 0xFF || first == 0xFE;
    }
    if (utf16_) {
        // Whole code units move on; an odd byte waits for its partner, and one left at the
        // end of the file is ignored.
        const std::size_t pairs = bytes_.size() / 2;
        const std::size_t start = units_.size();
        units_.resize(start + pairs);
        for (std::size_t i = 0; i < pairs; ++i) {
            units_[start + i] =
                static_cast<char16_t>(static_cast<unsigned char>(bytes_[2 * i]) |
                                      static_cast<unsigned char>(bytes_[2 * i + 1]) << 8);
        }
        bytes_.erase(0, 2 * pairs);
    }
    return true;
}

}  // namespace tolvanex
