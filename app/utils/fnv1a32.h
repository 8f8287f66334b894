#pragma once
// The 32-bit FNV-1a hash: the same bytes give the same value in every run (unlike
// qHash, which is seeded per process), so names built from it are found again.

#include <QByteArrayView>

#include <cstdint>

inline std::uint32_t fnv1a32(QByteArrayView bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}
