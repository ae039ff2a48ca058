#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tolvanex {

// Replaces the file's content with the text (already in the code page) followed by CR LF.
// The text goes to a temporary file beside the target that is then renamed over it, so a
// failed write (full disk, missing folder) leaves an existing target exactly as it was.
// An existing target without any write bit is refused, as are a folder and an empty path.
// Raises a Failure on every refusal.
void WriteTextFile(const std::string& path, std::string_view text);

// Yields once, then removes the file if it can, read-only or not. Never fails.
void RemoveFile(const std::string& path, const std::function<void()>& yield);

// Removes the file, read-only or not; raises a Failure when it cannot.
void ForceDeleteFile(const std::string& path);

}  // namespace tolvanex
