#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace tolvanex::testing {

// Writes bytes into a FIFO once a reader has opened it, on a thread of its own; gives up
// when no reader came before it is destroyed.
class FifoWriter {
  public:
    FifoWriter(std::string path, std::string bytes)
        : thread_([this, path = std::move(path), bytes = std::move(bytes)] {
              int fd = -1;
              while (!stop_ && (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              if (fd >= 0) {
                  ::fcntl(fd, F_SETFL, 0);
                  for (std::string_view left = bytes; !left.empty();) {
                      const ssize_t put = ::write(fd, left.data(), left.size());
                      if (put <= 0) {
                          break;
                      }
                      left.remove_prefix(static_cast<std::size_t>(put));
                  }
                  ::close(fd);
              }
          }) {}
    ~FifoWriter() {
        stop_ = true;
        thread_.join();
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Reads everything that comes out of a FIFO, on a thread of its own, until its writer
// closes it.
class FifoReader {
  public:
    explicit FifoReader(std::string path)
        : thread_([this, path = std::move(path)] {
              const int fd = ::open(path.c_str(), O_RDONLY);
              char buffer[4096];
              for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
                  bytes_.append(buffer, static_cast<std::size_t>(got));
              }
              ::close(fd);
          }) {}
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    ~FifoReader() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::string Bytes() {
        thread_.join();
        return bytes_;
    }

  private:
    std::string bytes_;
    std::thread thread_;
};

}  // namespace tolvanex::testing
