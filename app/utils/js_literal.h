#pragma once
// Script text for a web page: texts as single-quoted literals and numbers in the forms
// the page reads back exactly.

#include <QString>

class JsLiteral {
public:
    // `text` escaped for a single-quoted literal: backslash, quote, line feed, carriage
    // return and the two line and paragraph separators (U+2028, U+2029), which end a
    // literal in older script engines; other control characters become \u escapes.
    static QString escape(const QString& text);
    // The escaped text between single quotes.
    static QString quoted(const QString& text);
    // The shortest decimal text that reads back as the same value, with ".0" when it is
    // whole; "0.0" for values that are not finite numbers.
    static QString number(double value);
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};
