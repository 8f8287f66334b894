#pragma once

#include <QString>

#include <array>
#include <vector>

// An export quality level: its id, label, base bitrates and x264 speed preset.
struct QualityPreset {
    QString id;
    QString label;
    QString videoBitrate;
    QString audioBitrate;
    QString x264Preset;

    static const std::array<QualityPreset, 3>& all();
    // The preset with exactly this id; "good" for any other text.
    static const QualityPreset& fromId(const QString& id);
    // The video bitrate for an output of width × height pixels.
    QString getVideoBitrate(int width, int height) const;
};

// One tile of the export frame-rate grid.
struct FpsPreset {
    int fps;
    QString name;
    QString hint;

    static const std::vector<FpsPreset>& grid();
    // The grid rate closest to `fps` (a tie goes to the lower rate).
    static int snap(int fps);
};
