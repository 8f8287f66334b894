#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class TemplateEditorScreen;

// A graphics clip for a template: the picked video is probed first (length at most
// 10.5 s; an agency frame's video must have one of its four shapes), copied under a
// generated work name, re-encoded to a small H.264 clip at 15 fps (one with
// transparency over pure green) behind a progress dialog with Cancel, checked in
// "Check the frame", chroma-tuned in the studio editor over a grey plate and only then
// set as the template's graphics (and, for an agency frame, its canvas size). Work
// files go at the end of the pick.
class TemplateGfxVideo {
public:
    static constexpr double kMaxLengthSec = 10.5;
    static constexpr int kPreviewTimeoutMs = 15000;

    static void pick(TemplateEditorScreen& screen, const QString& path);

    // The canvas of an agency frame's shape (16:9, 9:16, 1:1, 4:5 within 2 %), or none.
    static std::optional<QSize> agencyCanvas(int width, int height);
    // At most 1920 on the long side and 1080 on the short one, never larger, even sides.
    static QSize encodeSize(int width, int height);
    static int bitrateKbps(QSize size);
    static bool hasTransparency(const QString& pixFmt);
    // The ffmpeg arguments of the re-encode.
    static QStringList encodeArgs(const QString& in, const QString& out, QSize size, bool transparent);
    // The chroma settings saved with the template: {"color":"#rrggbb","threshold",..}.
    static QString chromaJson(unsigned int argb, double similarity, double softness, double spill);
};
