#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The edition editor's rules on its texts: what each field lets through as it is typed or
// pasted, what it accepts on save (every check on the trimmed text; an empty answer means
// valid), the key made from the name and the generated app identifier.
class ResellerFormRules {
public:
    // Input filters (a rewriting validator applies them).
    static QString keyFilter(const QString& text);   // upper-cased, then only A-Z, 0-9, _
    static QString hexFilter(const QString& text);   // '#', hex digits, at most 9 characters
    static QString phoneFilter(const QString& text); // digits, '+', '-' and blanks

    // Checks: the message shown under the field, or "" when the text passes.
    static QString nameError(const QString& text);
    static QString displayNameError(const QString& text);
    static QString packageError(const QString& text);
    static QString keyError(const QString& text);
    static QString hexError(const QString& text);
    static QString storeLinkError(const QString& text);
    // Any JSON value passes (an empty text too: it means "{}").
    static bool flagsReadable(const QString& text);

    // The key a name suggests: upper case, every other run of characters one "_", no "_"
    // at either end, at most 32 characters.
    static QString slugify(const QString& name);
    // Six characters of 0-9 and A-F from the secure random source; throws
    // std::runtime_error when the source fails.
    static QString randomHex();
    // "RSLR-" + the key upper-cased (or the name's slug when the key is empty) + "-" + random.
    static QString generateAppId(const QString& key, const QString& name);
    // The swatch colour of "#RRGGBB" or "#AARRGGBB" (alpha first); nothing otherwise.
    static std::optional<QColor> swatchColour(const QString& text);
};
