#include "vcard_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error_trap.h"
#include "system_calls.h"

namespace tolvanex {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads to the end of the file, which may have grown or shrunk since it was measured.
std::string ReadAll(int fd, std::size_t expectedSize, const std::string& path) {
    // One byte more than expected, so that reading a file that kept its size ends without
    // growing the buffer.
    std::string bytes(expectedSize + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t got = sys::Current().read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno, path);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::u16string Utf16LittleEndian(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return units;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    // Non-blocking, so that a FIFO named on the list cannot stall the read.
    const int fd =
        sys::Current().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        ThrowErrno(errno, path);
    }
    const Descriptor file(fd);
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
    return ReadAll(fd, static_cast<std::size_t>(info.st_size), path);
}

SourceText ReadFileText(const std::string& path) {
    std::string bytes = ReadFileBytes(path);
    if (bytes.empty()) {
        return std::string(kEmptyFileMarker);
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == 0xFF || first == 0xFE) {
        return Utf16LittleEndian(bytes);
    }
    return bytes;
}

}  // namespace tolvanex
