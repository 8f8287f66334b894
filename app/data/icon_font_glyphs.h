#pragma once
// Icon shapes store the code points of the icon choices; the icon font installed here
// (fonts-material-design-icons-iconfont) keeps the same glyphs at other code points.
// Drawing maps each stored code point to that font's through this table.

#include <QString>

#include <cstdint>
#include <optional>

// The installed font's code point for the glyph a stored icon value names; none for a
// value that no icon choice stores.
std::optional<char32_t> iconFontCodePoint(std::int64_t storedCodePoint);

// The family of the icon font, loaded once from its file (empty when it is missing).
QString iconFontFamily();
