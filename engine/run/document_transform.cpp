/*
 * Supplies the default run for a transform, which gathers every part into one string and applies
 * the transform to the whole once Finish is called.
 */
#include "document_transform.h"

namespace tolvanex {
namespace {

class GatheringRun final : public DocumentTransform::Run {
  public:
    explicit GatheringRun(const DocumentTransform& transform) : transform_(transform) {}
    void Add(std::string&& part) override { document_.append(part); }
    void Finish(const DocumentTransform::Sink& write) override {
        transform_.Apply(document_, write);
    }

  private:
    // Held by reference, so the transform must outlive the run that Start returns.
    const DocumentTransform& transform_;
    std::string document_;
};

}  // namespace

std::unique_ptr<DocumentTransform::Run> DocumentTransform::Start() const {
    return std::make_unique<GatheringRun>(*this);
}

}  // namespace tolvanex
