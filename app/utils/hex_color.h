#pragma once

#include <QColor>

#include <optional>

class QString;

// Reads a colour written as hex text: "RRGGBB" or "AARRGGBB", with or without a leading
// '#', surrounding spaces ignored. Anything else answers nothing.
std::optional<QColor> parseHexColor(const QString& text);
