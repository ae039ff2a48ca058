#include "vcard_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "error_trap.h"
#include "file_ops.h"
#include "system_calls.h"

namespace tolvanex {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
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

// The storage of the last file read on this thread, kept for the next one: a fresh buffer
// for every file would have its memory given back and touched anew, page by page.
constexpr std::size_t kKeptBufferCapacity = std::size_t{2} << 20;
thread_local std::string keptBuffer;

// The buffer comes with the bytes of the last file still in it.
std::string TakeKeptBuffer() {
    std::string buffer;
    buffer.swap(keptBuffer);
    return buffer;
}

void KeepBuffer(std::string& buffer) {
    if (buffer.capacity() <= kKeptBufferCapacity && buffer.capacity() > keptBuffer.capacity()) {
        buffer.swap(keptBuffer);
    }
}

// Reads to the end of the file, which may have grown or shrunk since it was measured, into
// the front of buffer, and returns how many bytes it read. The buffer only grows: what it
// held is written over, not cleared first, so that reading file after file into a kept
// buffer does not clear its memory again for each of them.
std::size_t ReadAll(int fd, std::size_t expectedSize, const std::string& path,
                    std::string& buffer) {
    // One byte more than expected, so that reading a file that kept its size ends without
    // growing the buffer.
    if (buffer.size() <= expectedSize) {
        buffer.resize(expectedSize + 1);
    }
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size()) {
            buffer.resize(buffer.size() + 65536);
        }
        const ssize_t got = sys::Current().read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno, path);
        }
        if (got == 0) {
            break;
        }
        const std::size_t asked = buffer.size() - filled;
        filled += static_cast<std::size_t>(got);
        // A file that ends where it was measured ends here: no read of nothing to prove it.
        if (filled == expectedSize && static_cast<std::size_t>(got) < asked) {
            break;
        }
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

// Opens a regular file for reading and measures it; raises a Failure naming the path for
// anything else. With a held folder, the file is reached by its name in it.
int OpenRegularFile(const std::string& path, std::size_t& size, HeldFolder* folder = nullptr) {
    // Non-blocking, so that a FIFO named on the list cannot stall the read.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    std::string name;
    const int in = folder != nullptr ? folder->Reach(path, name) : AT_FDCWD;
    const int fd = in == AT_FDCWD ? sys::Current().open(path.c_str(), kFlags, 0)
                                  : sys::Current().openat(in, name.c_str(), kFlags, 0);
    if (fd < 0) {
        ThrowErrno(errno, path);
    }
    Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ThrowErrno(errno, path);
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowErrno(EISDIR, path);
    }
    if (!S_ISREG(info.st_mode)) {
        throw Failure("Not a regular file", path);
    }
    size = static_cast<std::size_t>(info.st_size);
    return file.Release();
}

// From this size on a file is mapped rather than read.
constexpr std::size_t kMapFrom = std::size_t{16} << 20;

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

std::string ReadFileBytes(const std::string& path, HeldFolder* folder) {
    std::size_t size = 0;
    const Descriptor file(OpenRegularFile(path, size, folder));
    std::string bytes;
    bytes.resize(ReadAll(file.get(), size, path, bytes));
    return bytes;
}

SourceText ReadFileText(const std::string& path, HeldFolder* folder) {
    std::string bytes = ReadFileBytes(path, folder);
    if (bytes.empty()) {
        return std::string(kEmptyFileMarker);
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == 0xFF || first == 0xFE) {
        return Utf16LittleEndian(bytes);
    }
    return bytes;
}

FileBytes::FileBytes(const std::string& path, HeldFolder* folder) {
    std::size_t size = 0;
    const Descriptor file(OpenRegularFile(path, size, folder));
    if (size < kMapFrom) {
        read_ = TakeKeptBuffer();
        const std::size_t filled = ReadAll(file.get(), size, path, read_);
        bytes_ = std::string_view(read_.data(), filled);
        return;
    }
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (mapping == MAP_FAILED) {
        ThrowErrno(errno, path);
    }
    // Walked once from front to back.
    ::madvise(mapping, size, MADV_SEQUENTIAL);
    mapping_ = mapping;
    mappedSize_ = size;
    bytes_ = std::string_view(static_cast<const char*>(mapping), size);
}

FileBytes::~FileBytes() {
    if (mapping_ != nullptr) {
        ::munmap(mapping_, mappedSize_);
    }
    KeepBuffer(read_);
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
    ::madvise(static_cast<char*>(mapping_) + released_, upTo - released_, MADV_DONTNEED);
    released_ = upTo;
}

PieceReader::PieceReader(const std::string& path, HeldFolder* folder, Progress progress)
    : path_(path), progress_(std::move(progress)) {
    fd_ = OpenRegularFile(path, unread_, folder);
    size_ = unread_;
    bytes_ = TakeKeptBuffer();
    bytes_.clear();
}

PieceReader::~PieceReader() {
    ::close(fd_);
    KeepBuffer(bytes_);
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

bool PieceReader::Fill() {
    // A piece no larger than what is left of the file as it was measured, and one byte
    // more, so that a small file is read in one piece and its end found by the next read.
    const std::size_t want = std::min(kPieceSize, unread_ + 1);
    const std::size_t kept = bytes_.size();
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
    const bool measuredEnd = static_cast<std::size_t>(got) == unread_ && unread_ < want;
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
