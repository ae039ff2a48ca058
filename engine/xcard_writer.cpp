#include "xcard_writer.h"

namespace tolvanex {

void AppendXCard(std::string&, const Card&) {}

}  // namespace tolvanex
