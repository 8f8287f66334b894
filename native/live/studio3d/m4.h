#pragma once

namespace tarnwicklive {

// A 4x4 float matrix, column-major (element column * 4 + row), as glTF stores it.
struct M4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static M4 identity() { return M4{}; }
    float at(int row, int column) const { return m[column * 4 + row]; }
    // This x other: column j of the result is this times column j of other.
    M4 mul(const M4& other) const;
};

} // namespace tarnwicklive
