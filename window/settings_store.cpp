#include "settings_store.h"

#include <QStandardPaths>
#include <QStringList>
#include <cmath>

#include "error_trap.h"

namespace tolvanex {

QString BooleanText(bool value) {
    return QString::fromLatin1(value ? kTrueText : kFalseText);
}

bool ParseBoolean(const QString& text) {
    const QString word = text.trimmed();
    if (word.compare(QLatin1String(kTrueText), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (word.compare(QLatin1String(kFalseText), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    const double number = word.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(number)) {
        throw Failure("Type mismatch");
    }
    return number != 0.0;
}

ConversionMode StoredConversionMode(bool /*option1*/, bool option2) {
    return option2 ? ConversionMode::PerFile : ConversionMode::Combined;
}

OutputFolder StoredOutputFolder(bool /*option3*/, bool option4) {
    return option4 ? OutputFolder::BesideSource : OutputFolder::Chosen;
}

SettingsStore::SettingsStore(const QString& filePath) : settings_(filePath, QSettings::IniFormat) {
    settings_.beginGroup(QStringLiteral("Tolvanex"));
}

QString SettingsStore::DefaultFilePath() {
    // Named as Qt names the native settings of "Kelvarin" on Linux; Qt's own name for an INI
    // store would end in ".ini".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kelvarin.conf");
}

std::string SettingsStore::Read(const std::string& key, const std::string& defaultValue) const {
    const QVariant value = settings_.value(QString::fromStdString(key));
    if (!value.isValid()) {
        return defaultValue;
    }
    // The program stores every text quoted as needed, but a file edited by hand may hold
    // Text1=/data/a,b, which QSettings reads as a list.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    }
    return value.toString().toStdString();
}

void SettingsStore::Write(const std::string& key, const std::string& value) {
    settings_.setValue(QString::fromStdString(key), QString::fromStdString(value));
    settings_.sync();
    if (settings_.status() == QSettings::AccessError) {
        throw Failure("Permission denied");
    }
}

QString ReadText(const TextStore& store, const char* key, const QString& defaultValue) {
    return QString::fromStdString(store.Read(key, defaultValue.toStdString()));
}

bool ReadBoolean(const TextStore& store, const char* key, const QString& defaultValue) {
    return ParseBoolean(ReadText(store, key, defaultValue));
}

void WriteText(TextStore& store, const char* key, const QString& value) {
    store.Write(key, value.toStdString());
}

}  // namespace tolvanex
