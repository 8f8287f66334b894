#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// Reads a whole file. False when it cannot be opened, is empty or reads short.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out);

// Writes parts one after the other to a temporary file in the target's folder, flushes,
// checks the stream and renames it over path. False (and no file left behind) on any
// failure, so readers never see a half-written file.
bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         const void* extra = nullptr, size_t extraSize = 0);

} // namespace tarnwick
