#pragma once

#include <QString>
#include <string>

#include "settings_store.h"
#include "text_store.h"

namespace tolvanex {

// The settings store as the sample files see it: keys and texts in UTF-8, which is what
// QString takes in and gives back, so every text written is read back exactly.
class SettingsTextStore final : public TextStore {
  public:
    explicit SettingsTextStore(SettingsStore& settings) : settings_(settings) {}

    std::string Read(const std::string& key, const std::string& defaultValue) const override {
        return settings_.Read(QString::fromStdString(key), QString::fromStdString(defaultValue))
            .toStdString();
    }
    void Write(const std::string& key, const std::string& value) override {
        settings_.Write(QString::fromStdString(key), QString::fromStdString(value));
    }

  private:
    SettingsStore& settings_;
};

}  // namespace tolvanex
