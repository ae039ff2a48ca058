#pragma once

#include <string>

namespace tolvanex {

// The program's settings section, as far as the sample files and the look need it. Keys and
// texts are UTF-8; any text written is read back exactly.
class TextStore {
  public:
    virtual ~TextStore() = default;
    // The text stored under key, or defaultValue when there is none.
    virtual std::string Read(const std::string& key, const std::string& defaultValue) const = 0;
    virtual void Write(const std::string& key, const std::string& value) = 0;
};

}  // namespace tolvanex
