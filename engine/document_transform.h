#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvanex {

// Turns a whole xCard document into another vocabulary (a stylesheet over xCard). The
// conversion builds xCard records for it and writes what it returns instead of the xCard.
class DocumentTransform {
  public:
    virtual ~DocumentTransform() = default;

    // The extension of the files it writes, with its dot: ".xml", ".html", ".csv", ".txt".
    virtual const std::string& Extension() const = 0;

    // The transformed document. Raises a Failure naming what failed; it may be called from
    // any thread.
    virtual std::string Apply(std::string_view xcardDocument) const = 0;
};

// The largest xCard document that is transformed: it is held in memory as a tree several
// times its size, so a larger one is refused with a report rather than exhausting memory.
inline constexpr std::size_t kMostTransformedBytes = std::size_t{512} << 20;

inline constexpr char kTooLargeToTransformDescription[] = "Too large to transform in memory";

}  // namespace tolvanex
