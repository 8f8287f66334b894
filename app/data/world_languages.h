#pragma once

#include <QString>

// A news language: English name and its own name in its own script (UTF-8 literals).
struct LanguageEntry {
    const char* name;
    const char* nativeName;
    QString nameText() const { return QString::fromUtf8(name); }
    QString nativeNameText() const { return QString::fromUtf8(nativeName); }
};

inline constexpr int kWorldLanguageCount = 39;
// The languages of India first, then other languages of the world.
extern const LanguageEntry kWorldLanguages[kWorldLanguageCount];
