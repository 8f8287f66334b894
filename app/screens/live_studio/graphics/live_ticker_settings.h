#pragma once
// One scroll ticker's settings ("live_scroll", "live_scroll2"): the stored map, the
// working copy the panels edit, and the "setScroll" message built from a map. Pure;
// the studio's channel graphics hold the state and send.

#include "app/models/json_read.h"
#include "app/services/font_service.h"
#include "engine/encodable_value.h"

#include <QString>

#include <cstdint>
#include <optional>

struct LiveTickerFields {
    static constexpr double kDefaultFontSize = 22;
    static constexpr std::int64_t kDefaultColor = 0xFFFFFFFF;
    static constexpr std::int64_t kDefaultBg = 0xFFF50000;
    static constexpr double kDefaultHeight = 48;
    static constexpr double kDefaultSpeed = 100;

    std::optional<QString> text;
    double fontSize = kDefaultFontSize;
    QString font = QStringLiteral("Poppins");
    std::int64_t color = kDefaultColor;
    std::int64_t bg = kDefaultBg;
    double height = kDefaultHeight;
    bool perScene = false;
    double speed = kDefaultSpeed;
    double gapL = 0;
    double gapR = 0;
    bool bold = true;
    bool italic = false;
    QString dir = QStringLiteral("auto");
    std::optional<QString> img;
    QString imgPos = QStringLiteral("start");
    bool visible = true;

    // Every key from the map, a value absent, null or of the wrong kind at its default;
    // a picture that no longer exists is dropped. `posY` gets the map's "posY".
    static LiveTickerFields fromMap(const Json& map, double* posY = nullptr);
    // The stored map, keys in their written order; "posY" is the global position given.
    Json toMap(double globalPosY) const;
};

// The stored text of a ticker as a map: empty for no value, bad JSON or a non-object.
Json decodeTickerText(const std::optional<QString>& text);

// The engine's "ltr" flag, which means the text moves to the right: "ltr" yes, "rtl"
// no, anything else yes exactly when the text holds a right-to-left character.
bool tickerMovesRight(const QString& dir, const QString& text);

// A map's "height" (48 when absent or not a number).
double tickerHeight(const Json& map);
// A map's "posY" (0 when absent or not a number).
double tickerPosY(const Json& map);
// The highest position of a bar of `barH` in an output `outH` high: the difference when
// above 1, else 1.
double tickerMaxPosY(int outH, double barH);
// Halves away from zero.
int roundAway(double value);

// The arguments of "setScroll" for one ticker.
struct TickerMessage {
    std::optional<QString> text;   // none: the removal message
    engine::EncodableMap style;
    std::int64_t bgColor = 0;
    int barH = 0;
    int posY = 0;
    double speed = 0;
    bool movesRight = false;
    int gapL = 0;
    int gapR = 0;
};
// The map's trimmed text, empty when it has none.
QString tickerTrimmedText(const Json& map);
// The family made ready before sending: the part before the first comma, trimmed.
QString tickerFirstFamily(const Json& map);
// The message for a map at a position; the removal message for a blank text.
TickerMessage tickerMessage(const Json& map, double posY, const LiveFontSource& source);
