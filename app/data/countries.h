#pragma once

#include <QString>

// One country: its English name and ISO 3166-1 alpha-2 code (UTF-8 literals).
struct CountryEntry {
    const char* name;
    const char* code;
    QString nameText() const { return QString::fromUtf8(name); }
    QString codeText() const { return QString::fromUtf8(code); }
};

inline constexpr int kCountryCount = 198;
// India first, then ascending names.
extern const CountryEntry kCountries[kCountryCount];

// The row whose code equals `code` upper-cased (not trimmed); null for "" or no match.
const CountryEntry* countryByCode(const QString& code);
