#pragma once

#include <QSettings>
#include <QString>

namespace tolvanex {

inline constexpr char kTrueText[] = "True";
inline constexpr char kFalseText[] = "False";

// "True" or "False", as the option settings are stored.
QString BooleanText(bool value);

// A stored Boolean: "True" or "False" in any letter case, or a number, non-zero meaning
// true; surrounding blanks are ignored. Raises a Failure "Type mismatch" for any other
// text, so the caller's error report names it.
bool ParseBoolean(const QString& text);

// The per-user settings of the program: texts under the section "Tolvanex" of an INI file
// (Kelvarin.conf), each read with a default and written the moment it changes. Any text
// round-trips, commas, quotes and control characters included.
class SettingsStore {
  public:
    explicit SettingsStore(const QString& filePath);

    // $XDG_CONFIG_HOME/Kelvarin.conf (normally ~/.config/Kelvarin.conf).
    static QString DefaultFilePath();

    QString Read(const QString& key, const QString& defaultValue) const;
    bool ReadBoolean(const QString& key, const QString& defaultValue) const;

    // Stores the text on disk at once; raises a Failure when the file cannot be written.
    void Write(const QString& key, const QString& value);

  private:
    QSettings settings_;
};

}  // namespace tolvanex
