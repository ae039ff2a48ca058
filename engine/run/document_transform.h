#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tolvanex {

// The largest xCard document that is transformed: it is held in memory as a tree several
// times its size, so a larger one is refused with a report rather than exhausting memory.
inline constexpr std::size_t kMostTransformedBytes = std::size_t{512} << 20;

inline constexpr char kTooLargeToTransformDescription[] = "Too large to transform in memory";

// Turns a whole xCard document into another vocabulary (a stylesheet over xCard). The
// conversion builds xCard records for it and writes what it gives instead of the xCard.
class DocumentTransform {
  public:
    // Takes the transformed document piece by piece, in order.
    using Sink = std::function<void(std::string_view piece)>;

    virtual ~DocumentTransform() = default;

    // The extension of the files it writes, with its dot: ".xml", ".html", ".csv", ".txt".
    virtual const std::string& Extension() const = 0;

    // The largest xCard document it takes; the conversion refuses a larger one with
    // kTooLargeToTransformDescription, naming the file it comes from.
    virtual std::size_t MostDocumentBytes() const { return kMostTransformedBytes; }

    // Transforms the document and hands the result to write. Raises a Failure naming what
    // failed, before anything is handed on when the transformation itself fails; a failure
    // raised by write ends it and is raised again. It may be called from any thread, on
    // several at once.
    virtual void Apply(std::string_view xcardDocument, const Sink& write) const = 0;

    // One document that comes in parts, in order, the first starting with the document's
    // start and the last ending with its end.
    class Run {
      public:
        virtual ~Run() = default;
        virtual void Add(std::string&& part) = 0;
        // Transforms the whole document as Apply does.
        virtual void Finish(const Sink& write) = 0;
    };

    // A run for a document that comes in parts. This one gathers the parts and applies the
    // whole; a transform may read them as they come instead.
    virtual std::unique_ptr<Run> Start() const;
};

}  // namespace tolvanex
