#pragma once

#include <QSettings>
#include <QString>
#include <string>

#include "conversion_run.h"
#include "text_store.h"

namespace tolvanex {

inline constexpr char kTrueText[] = "True";
inline constexpr char kFalseText[] = "False";

// "True" or "False", as the option settings are stored.
QString BooleanText(bool value);

// A stored Boolean: "True" or "False" in any letter case, or a number, non-zero meaning
// true; surrounding blanks are ignored. Raises a Failure "Type mismatch" for any other
// text, so the caller's error report names it.
bool ParseBoolean(const QString& text);

// The conversion mode that the stored "Option1" and "Option2" choose: "Option2" when it is
// selected (it is applied last, so it wins when both are), else "Option1"; also when neither
// is, as at a first start.
ConversionMode StoredConversionMode(bool option1, bool option2);
// Likewise the output folder from "Option3" and "Option4": beside the sources when "Option4"
// is selected, else the chosen folder.
OutputFolder StoredOutputFolder(bool option3, bool option4);

// The per-user settings of the program: texts under the section "Tolvanex" of an INI file
// (Kelvarin.conf), each read with a default and written the moment it changes. Keys and
// texts are UTF-8; any text round-trips, commas, quotes and control characters included.
// The keys are in settings_keys.h.
class SettingsStore final : public TextStore {
  public:
    explicit SettingsStore(const QString& filePath);

    // $XDG_CONFIG_HOME/Kelvarin.conf (normally ~/.config/Kelvarin.conf).
    static QString DefaultFilePath();

    std::string Read(const std::string& key, const std::string& defaultValue) const override;
    // Stores the text on disk at once; raises a Failure when the file cannot be written.
    void Write(const std::string& key, const std::string& value) override;

  private:
    QSettings settings_;
};

// The text stored under key as Qt holds texts, or defaultValue when there is none.
QString ReadText(const TextStore& store, const char* key, const QString& defaultValue);
// The Boolean stored under key (ParseBoolean), or defaultValue read the same way.
bool ReadBoolean(const TextStore& store, const char* key, const QString& defaultValue);
void WriteText(TextStore& store, const char* key, const QString& value);

}  // namespace tolvanex
