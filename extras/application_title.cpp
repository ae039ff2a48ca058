/*
 * Shortens a product name into a caption by dropping trailing words, one per pass.
 */
#include "application_title.h"

namespace tolvanex {
namespace {

constexpr qsizetype kLongestTitle = 40;

}  // namespace

QString ApplicationTitleFor(QStringView productName) {
    QStringView title = productName;
    // A do-while runs at least once, so even a short two-word name "a b" becomes "a".
    do {
        const qsizetype lastSpace = title.lastIndexOf(u' ');
        if (lastSpace < 0) {
            break;
        }
        title = title.left(lastSpace);
    } while (title.size() > kLongestTitle);
    return title.toString();
}

}  // namespace tolvanex
