/*
 * Holds the export quality levels and the frame-rate tiles as fixed tables, built on first use and
 * returned by reference. A stored id is resolved to a preset, and that preset then picks a video
 * bitrate from the output's pixel count. A stored frame rate is brought onto the grid by snap.
 */
#include "app/models/quality_preset.h"

#include <cstdlib>

const std::array<QualityPreset, 3>& QualityPreset::all()
{
    static const std::array<QualityPreset, 3> presets{{
        {QStringLiteral("ok"), QStringLiteral("OK"), QStringLiteral("1000k"), QStringLiteral("96k"), QStringLiteral("ultrafast")},
        {QStringLiteral("good"), QStringLiteral("Good"), QStringLiteral("2500k"), QStringLiteral("128k"), QStringLiteral("fast")},
        {QStringLiteral("best"), QStringLiteral("Best"), QStringLiteral("4000k"), QStringLiteral("192k"), QStringLiteral("medium")},
    }};
    return presets;
}

const QualityPreset& QualityPreset::fromId(const QString& id)
{
    for (const auto& p : all())
        if (p.id == id)
            return p;
    // Index 1 is "good", so the order in all() matters here.
    return all()[1];
}

QString QualityPreset::getVideoBitrate(int width, int height) const
{
    struct Row {
        const char* id;
        const char* bands[4];
    };
    static const Row rows[] = {{"ok", {"1000k", "2500k", "4000k", "6000k"}},
                               {"good", {"2500k", "5000k", "8000k", "13000k"}},
                               {"best", {"4000k", "8000k", "12000k", "20000k"}}};
    // The cast comes before the multiplication, so large sizes do not overflow int.
    const long long pixels = (long long)width * height;
    // 1280x720 has 921600 pixels and falls in band 1, which gives "good" 5000k; 1920x1080 has
    // 2073600, band 2, 8000k.
    const int band = pixels <= 500000 ? 0 : pixels <= 1000000 ? 1 : pixels <= 2200000 ? 2 : 3;
    for (const Row& r : rows)
        if (id == QLatin1String(r.id))
            return QString::fromLatin1(r.bands[band]);
    // An id without a row falls back to the preset's base bitrate.
    return videoBitrate;
}

const std::vector<FpsPreset>& FpsPreset::grid()
{
    static const std::vector<FpsPreset> tiles{
        {15, QStringLiteral("Basic"), QStringLiteral("Low quality")},
        {24, QStringLiteral("Cinema"), QStringLiteral("Film standard")},
        {25, QStringLiteral("TV"), QStringLiteral("PAL broadcast")},
        {30, QStringLiteral("YouTube"), QStringLiteral("Web / NTSC")},
        {48, QStringLiteral("HFR"), QStringLiteral("High frame rate")},
        {50, QStringLiteral("TV Smooth"), QStringLiteral("PAL 50i/50p")},
        {60, QStringLiteral("Gaming"), QStringLiteral("Smooth / HFR")},
    };
    return tiles;
}

int FpsPreset::snap(int fps)
{
    int best = grid().front().fps;
    // The strict comparison with ascending tiles settles ties downwards: 49 is as far from 48 as
    // from 50 and gives 48.
    for (const auto& t : grid())
        if (std::abs(t.fps - fps) < std::abs(best - fps))
            best = t.fps;
    return best;
}
