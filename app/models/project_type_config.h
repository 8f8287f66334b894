#pragma once
// The four fixed project sizes with their L-band geometry and default ticker height.

#include <QString>

#include <span>

struct ProjectTypeConfig {
    const char* label;        // "1280x720"
    int width;
    int height;
    int lbandColumnWidth;     // left column of an L-band picture; 0: no L-band, only the bottom strip
    int bottomBandHeight;     // bottom strip height; a banner's largest height
    double defaultScrollHeight;
    double defaultScrollPosY; // height minus the ticker height

    QString labelText() const { return QString::fromLatin1(label); }

    // The rows in order: 1080x1080, 1280x720, 720x1280, 864x1080.
    static std::span<const ProjectTypeConfig> all();
    // The first row with this width and height, or nullptr.
    static const ProjectTypeConfig* lookup(int width, int height);
};
