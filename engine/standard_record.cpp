#include "standard_record.h"

namespace tolvanex {

void AppendStandardRecord(std::string&, const Card&) {}

}  // namespace tolvanex
