#pragma once
// Lays a teleprompter script out at the output's pixel size, records it as one tall
// picture and reads that back as the RGBA raster the native output scrolls, plus the
// phone remote's PNG preview. Everything here runs on the UI thread: laying text out
// touches the font engine's shared configuration, which the UI thread also changes when
// it registers fonts.

#include "app/services/teleprompter_pc_service.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPicture;

// What the layout of a script depends on.
struct TpLook {
    int outW = 1920;
    int outH = 1080;
    double fontSize = 64;
    double lineHeight = 1.5;
    double textWidth = 0.8;
    QString fontFamily;
    quint32 textColor = 0xFFFFFFFF;
    quint32 bgColor = 0xFF000000;
    QString align = QStringLiteral("center");
    QString direction = QStringLiteral("auto");
    bool cueLine = true;
    double cuePos = 0.4;
};

struct TpLaidScript {
    int width = 0;  // raster columns
    int height = 0; // raster rows
    double textHeight = 0;
    QList<TpSection> sections;
    QList<double> pauses;
};

class TpScriptRaster {
public:
    static constexpr qint64 kMaxBytes = 805306368;
    static constexpr int kBandRows = 4096;
    static constexpr int kPreviewMaxW = 420;
    static constexpr int kPreviewMaxH = 8192;

    // The text column: a share of the output, at least 200 px, never wider than the output.
    static double columnWidth(int outW, double textWidth);
    static bool fits(qint64 width, qint64 height) { return width * height * 4 <= kMaxBytes; }
    // The scroll position at which a line whose top is `caretTop` stands on the cue line.
    static double scrollY(double caretTop, double margin, double cueHeight);
    static QSize previewSize(int width, int height);
    static double cueHeight(const TpLook& look);

    // Steps of a push up to the picture: lays `text` out and, when the raster fits and
    // `picture` is given, records the script into it.
    static TpLaidScript layOut(const QString& text, const TpLook& look, QPicture* picture);
    // Width × height × 4 bytes, R, G, B, A; painted band by band straight into the
    // buffer. None when the buffer cannot be had or a band cannot be painted.
    static std::optional<std::vector<uint8_t>> rasterRgba(const QPicture& picture, int width, int height);
    static std::optional<QByteArray> previewPng(const QPicture& picture, int width, int height);
};
