#pragma once

#include <cstdint>
#include <vector>

// Geometry of an RGBA bitmap (rows top-down) for the text renderer tests: they compare
// ink boxes, alpha sums and colours, never bytes, as anti-aliasing differs between stacks.
struct LiveTextProbe {
    std::vector<uint8_t> px;
    int32_t w = 0;
    int32_t h = 0;

    const uint8_t* at(int x, int y) const { return px.data() + (static_cast<size_t>(y) * w + x) * 4; }
    int alpha(int x, int y) const { return at(x, y)[3]; }
    double alphaSum() const
    {
        double s = 0;
        for (size_t i = 3; i < px.size(); i += 4)
            s += px[i];
        return s;
    }
    int maxAlpha() const
    {
        int m = 0;
        for (size_t i = 3; i < px.size(); i += 4)
            m = px[i] > m ? px[i] : m;
        return m;
    }
    // Ink box of pixels with alpha above threshold within rows [y0, y1): minX, minY, maxX, maxY;
    // minX > maxX when there is no ink.
    struct Box {
        int minX, minY, maxX, maxY;
        bool empty() const { return minX > maxX; }
        double cx() const { return (minX + maxX) / 2.0; }
        double cy() const { return (minY + maxY) / 2.0; }
    };
    Box ink(int threshold = 64, int y0 = 0, int y1 = -1) const
    {
        Box b{w, h, -1, -1};
        if (y1 < 0)
            y1 = h;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x)
                if (alpha(x, y) > threshold) {
                    b.minX = x < b.minX ? x : b.minX;
                    b.maxX = x > b.maxX ? x : b.maxX;
                    b.minY = y < b.minY ? y : b.minY;
                    b.maxY = y > b.maxY ? y : b.maxY;
                }
        return b;
    }
};
