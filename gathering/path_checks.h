#pragma once

#include <optional>
#include <string>

// The checks that refuse a run before anything is read or written, for what the user names
// by path. Every call goes through the system-call seams.
namespace tolvanex {

// Why a named path cannot serve: the path that the refusal is about and the system's
// description of the failure ("No such file or directory").
struct PathRefusal {
    std::string path;
    std::string description;
    bool operator==(const PathRefusal&) const = default;
};

// A source must name something that can be read: a folder that can be listed, a file or a
// device that opens for reading. A FIFO is not opened, which would let its writer go on
// before the run reads it; it is checked for the permission to read it.
std::optional<PathRefusal> CheckSourcePath(const std::string& path);

// The folder that output goes into must exist and be a folder.
std::optional<PathRefusal> CheckOutputFolder(const std::string& folder);

// A document path the user typed: its folder must exist and be a folder, and the path must
// not name a folder itself.
std::optional<PathRefusal> CheckDocumentPath(const std::string& document);

}  // namespace tolvanex
