#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tolvanex {

// A failure raised by the program's own steps. Its text is the description the error report
// shows: the description alone, or "DESCRIPTION: PATH" when it concerns a file.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& description, std::string path = std::string())
        : std::runtime_error(path.empty() ? description : description + ": " + path),
          description_(description),
          path_(std::move(path)) {}

    const std::string& Description() const { return description_; }
    const std::string& Path() const { return path_; }

  private:
    std::string description_;
    std::string path_;
};

// Raises a Failure that describes errno the way the platform words it, naming the path
// when one is given.
[[noreturn]] void ThrowErrno(int error, const std::string& path = std::string());

// The text (a path, mostly) with every control character, C1 ones included, shown as "?",
// so that a message naming a file whose name holds a line break keeps its own lines, and a
// file name cannot steer a terminal.
std::string Printable(std::string_view text);

}  // namespace tolvanex
