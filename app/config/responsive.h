#pragma once

// Layout aids shared by the template browsing pages.
class Responsive {
public:
    // Spacing between grid cells for a layout width in logical pixels.
    static constexpr int gridSpacing(double width)
    {
        if (width >= 1400)
            return 16;
        if (width >= 1000)
            return 14;
        return 10;
    }
};
