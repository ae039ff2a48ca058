#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace tolvanex {

// The engine holds paths and texts as the platform's native bytes (UTF-8 on Linux); Qt
// holds them as QString. Every crossing goes through these two.
inline QString FromNative(std::string_view text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

inline std::string ToNative(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace tolvanex
