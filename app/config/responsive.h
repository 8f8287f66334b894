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

    // Category cards a row for a layout width.
    static constexpr int categoryColumns(double width)
    {
        return width >= 1600 ? 5 : width >= 1200 ? 4 : width >= 900 ? 3 : 2;
    }
};
