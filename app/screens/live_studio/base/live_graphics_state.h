#pragma once
// The channel graphics as the studio desk holds them: the logo, the clock, the two scroll
// tickers and the advertisement band, each with its switch and its global place. The
// graphics' panels and loaders fill it (settings "live_logo", "live_stamp",
// "live_scroll", "live_scroll2"); the canvas reads it to list the graphics beside a
// scene's own elements.

#include <QString>
#include <QStringList>

#include <utility>

struct LiveStudioState;

struct LiveTickerSettings {
    bool visible = false;
    // Output pixels.
    double barH = 48;
    double gapL = 0;
    double gapR = 0;
    double posY = 0;   // the global distance of the bar above the bottom edge
};

struct LiveGraphicsState {
    // ---- Logo (the file is the studio's logoPath) ----
    bool logoVisible = false;
    double logoGlobalCx = 0.5;      // centre, fractions of the canvas
    double logoGlobalCy = 0.5;
    double logoGlobalScale = 0.1;   // width, a fraction of the canvas width

    // ---- Clock ----
    bool stampOn = false;
    bool stampVisible = true;
    double stampGlobalX = 0.5;      // centre, fractions of the canvas
    double stampGlobalY = 0.5;
    double stampSize = 36;          // font size, output pixels
    QString stampFont;              // family; empty: the desk's font
    // The lines the clock shows now (time, date or its own text, by its type).
    QStringList stampLines{QStringLiteral("00:00:00")};

    // ---- Scroll tickers: [0] the first, [1] the second ----
    LiveTickerSettings tickers[2];

    // ---- Overlay and advertisements ----
    bool overlaySet = false;
    bool overlayVisible = false;
    bool adsEnabled = false;
    int adsItems = 0;
};

// Whether a graphic (by its graphic key: "logo", "clock", "scroll0", "scroll1",
// "overlay", "ads") can be shown at all: a logo or overlay needs its file, the band
// its items; the others always can.
bool livePresetReady(const LiveStudioState& state, const QString& graphicKey);
// The graphic's master switch; false for an unknown key.
bool livePresetMasterOn(const LiveStudioState& state, const QString& graphicKey);
// The clock's box in pixels of a cw × ch canvas for an output `outH` pixels high: its
// font scaled from output to canvas pixels, as wide as its widest line plus 0.8 of the
// font size (24 .. cw) and 1.75 font sizes high (18 .. ch).
std::pair<double, double> liveClockSize(const LiveGraphicsState& graphics, double cw, double ch, int outH);
