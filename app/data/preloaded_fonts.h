#pragma once
// The five families that ship with the application, as the font picker's "Best" tab
// lists them: each with its sample sentence and its weights and styles in display order.

#include <QString>

#include <span>
#include <vector>

struct FontVariant {
    QString name; // "SemiBold Italic"
    int weight = 400;
    bool italic = false;
};

struct PreloadedFont {
    QString family;
    QString sampleText;
    std::vector<FontVariant> variants;
};

std::span<const PreloadedFont> preloadedFonts();
// "Thin" .. "Black" for 100 .. 900; any other weight as its number.
QString standardWeightName(int weight);
