#pragma once
// One text box of a live scene: lines placed in a box on the output canvas with their
// font and look. The same record carries the cells of live tables, picture boxes and
// shapes. Positions and sizes are fractions of the output; colours 32-bit ARGB values.

#include "app/models/json_read.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct LiveText {
    LiveText(QString id, QStringList items, QString animation);

    static LiveText fromJson(const Json& map);
    Json toJson() const;

    // The lines that are not blank, joined with "\n".
    QString joined() const;
    // The lines shown for the bound variable's values: all of them, or the one at
    // varIndex (empty when out of range).
    QStringList linesFrom(const QStringList& values) const;
    // A box read back from this one's JSON: nothing shared, run-time state empty.
    LiveText copy() const;

    QString id;
    std::optional<QString> variable;
    std::optional<int> varIndex;   // written only with variable
    std::optional<int> linkWin;
    QString linkField = QStringLiteral("name");   // "name" or "designation"
    std::optional<QString> tableId;
    int cellR = 0;   // -1 header band, -2 footer band
    int cellC = 0;
    std::optional<QString> fillImage;
    bool fillImageTile = false;
    bool fillImageContain = false;
    bool imageBox = false;
    std::optional<Json> shape;   // a shape's JSON map
    QStringList items;
    QString fontFamily = QStringLiteral("Poppins");   // the first of a comma list is loaded
    double sizeFrac = 0.06;
    std::int64_t color = 0xFFFFFFFF;
    int align = 1;   // 0 left, 1 centre, 2 right
    double x = 0.15;
    double y = 0.4;
    double boxW = 0.6;
    double boxH = 0.16;
    double staySec = 3;
    QString animation;   // "none" = no entry animation
    int animMs = 500;
    int inTimeMs = 0;
    bool locked = false;
    bool pinned = false;
    bool multiline = false;
    bool autoSize = true;
    double lineHeight = 1.2;
    bool strokeEnabled = false;
    std::int64_t strokeColor = 0xFF000000;
    double strokeWidth = 2;
    bool shadowEnabled = false;
    std::int64_t shadowColor = 0x80000000;
    double shadowBlur = 4;
    double shadowDx = 2;
    double shadowDy = 2;
    bool plateEnabled = false;
    std::int64_t plateColor = 0xCC000000;
    double plateRadius = 0.18;
    QString fillMode = QStringLiteral("none");   // "none", "solid" or "gradient"
    std::int64_t fillColor = 0xFFC62828;
    std::int64_t fillColor2 = 0xFF6A1B9A;
    double fillAngle = 0;
    double fillOpacity = 1;
    double fillRadius = 0;
    bool fillGroup = false;

    // Run-time state of the studio's text builder, never saved.
    QStringList engineLines;
    QStringList engineLineSignatures;
    Json engineStyle = Json::object();

    bool operator==(const LiveText&) const = default;
};
