#pragma once

#include <map>
#include <string>
#include <vector>

#include "text_store.h"

namespace tolvanex::testing {

// A settings section in memory that remembers every write, in order, as "key=value".
class MemoryStore : public TextStore {
  public:
    std::string Read(const std::string& key, const std::string& defaultValue) const override {
        const auto found = texts.find(key);
        return found == texts.end() ? defaultValue : found->second;
    }
    void Write(const std::string& key, const std::string& value) override {
        texts[key] = value;
        writes.push_back(key + "=" + value);
    }

    std::map<std::string, std::string> texts;
    std::vector<std::string> writes;
};

}  // namespace tolvanex::testing
