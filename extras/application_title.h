#pragma once

#include <QString>
#include <QStringView>

namespace tolvanex {

// The caption of every message box and input box that gives none of its own, taken from the
// product name: its last word is cut, and further words while the rest is longer than 40
// characters. A text left without a space stays as it is, so a one-word name is its own
// title, as "Tolvanex" is.
QString ApplicationTitleFor(QStringView productName);

}  // namespace tolvanex
