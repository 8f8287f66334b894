#pragma once
// Lengths in the package frames the targets build are four bytes, low byte first.

#include <QByteArray>

#include <cstdint>

inline QByteArray fuzzLe32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (8 * i)) & 0xFF);
    return out;
}
