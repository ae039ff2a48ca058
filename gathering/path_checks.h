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

// The folder that output goes into must exist, be a folder, and take new files.
std::optional<PathRefusal> CheckOutputFolder(const std::string& folder);

// A document path the user typed: its folder must exist and be a folder, and the path must
// not name a folder itself. A link there is followed; one that leads round in a loop is
// refused, and one that leads to no file yet leads on to the folder that is to hold it. A
// document that is not there yet needs a folder that takes new files; one that is there can
// be written over in place.
std::optional<PathRefusal> CheckDocumentPath(const std::string& document);

}  // namespace tolvanex
