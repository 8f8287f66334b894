#pragma once
// The icons that scene markup and the shape gallery offer: 40 names, each a glyph of
// the icon font given by its stored code point, in gallery order.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

struct IconChoice {
    const char* name;
    const char* glyph;       // the glyph's name in the icon font
    std::int64_t codePoint;  // what a shape's `icon` stores
};

std::span<const IconChoice> iconChoices();
// The name of the first entry with that code point.
std::optional<QString> iconNameOf(std::int64_t codePoint);
// The code point of the first entry whose name equals the trimmed name, any letter case.
std::optional<std::int64_t> iconCodeOf(QStringView name);
