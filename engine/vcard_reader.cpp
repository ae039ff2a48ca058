#include "vcard_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error_trap.h"
#include "file_attributes.h"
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
std::string ReadAll(int fd, std::size_t expectedSize) {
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
            ThrowErrno(errno);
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

SourceText ReadFileText(const std::string& path) {
    // Non-blocking, so that a FIFO named on the list cannot stall the read.
    const int fd =
        sys::Current().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        const int error = errno;
        // A path that does not exist reads as nothing; one that exists but cannot be opened
        // is a failure. Asked only now, so that a normal read costs no extra look-up.
        if (!FileExistsByDate(path)) {
            return std::string();
        }
        ThrowErrno(error);
    }
    const Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ThrowErrno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowErrno(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        throw Failure("Not a regular file");
    }
    if (info.st_size == 0) {
        return std::string(kEmptyFileMarker);
    }
    std::string bytes = ReadAll(fd, static_cast<std::size_t>(info.st_size));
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
