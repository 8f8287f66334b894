#pragma once

#include <QString>

// Text for a button, a check box or a menu entry that shows as written. Those take a
// single "&" as the mark of a keyboard shortcut: the "&" vanishes and the letter after it
// is underlined ("Clear all & Duplicate" showed as "Clear all _Duplicate").
struct ButtonText {
    static QString literal(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
};
