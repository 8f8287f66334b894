#pragma once
// The clock's settings ("live_stamp"): its 17 keys with their defaults, the stored
// object, the style map of "setStamp" and the size of the clock box on a canvas. Pure.

#include "app/models/json_read.h"
#include "app/services/font_service.h"
#include "engine/encodable_value.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

struct LiveStampSettings {
    static constexpr double kDefaultX = 0.0;
    static constexpr double kDefaultY = 1.0;

    bool on = true;
    bool visible = true;
    QString type = QStringLiteral("time");
    QString customText;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString timeFormat = QStringLiteral("hh:mm a");
    bool live = true;
    std::optional<std::int64_t> customEpochMs;
    std::int64_t rect = 0x80000000;
    std::int64_t color = 0xFFFFFFFF;
    QString font = QStringLiteral("Poppins");
    double size = 28;
    bool bold = true;
    double posX = kDefaultX;   // the global position
    double posY = kDefaultY;
    bool perScene = false;
    double altSec = 3;

    // Every key from the object, a value absent, null or of the wrong kind at its default.
    static LiveStampSettings fromJson(const Json& object);
    // The stored object, keys in their written order.
    Json toJson() const;
    // The style of "setStamp" at an applied position.
    engine::EncodableMap style(const LiveFontSource& source, double appliedX, double appliedY) const;
    // The first family of `font`, trimmed.
    QString firstFamily() const;

    // The sample texts of the patterns, in the panels' order.
    static const QList<std::pair<QString, QString>>& datePatterns();
    static const QList<std::pair<QString, QString>>& timePatterns();
    // The lines the clock shows in turns, as the size rule measures them.
    QStringList sampleLines() const;

    // Width of one line of text in the clock's face at a pixel size.
    using Measure = std::function<double(const QString& line, const QString& family, double px, bool bold)>;
    static double measureWithQt(const QString& line, const QString& family, double px, bool bold);
    // The clock box on a W × H canvas of an output `outH` high (1 when not above 0).
    QSizeF boxOn(double canvasW, double canvasH, int outH, const Measure& measure = measureWithQt) const;
};
