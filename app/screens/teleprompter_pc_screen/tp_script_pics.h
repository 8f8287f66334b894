#pragma once
// Downscaled tiles of a script raster for the screen's own monitor: at most 640 px wide
// and 2048 px tall each, so the monitor never holds the full raster.

#include <QImage>
#include <QList>

#include <optional>

class QPainter;
class QPicture;

class TpScriptPics {
public:
    static constexpr double kTileW = 640;
    static constexpr int kTileH = 2048;

    struct Geometry {
        double scale = 1;
        double tileRows = kTileH;
        int tileWidth = 1;
        QList<int> tileHeights;
    };
    static Geometry geometry(int width, int height);

    // None when a tile cannot be made; the tiles made so far are released then.
    static std::optional<TpScriptPics> make(const QPicture& picture, int width, int height);
    // Draws the tiles that cross raster rows top..bottom, in raster coordinates.
    void paint(QPainter& canvas, double top, double bottom) const;
    void release() { tiles.clear(); }

    QList<QImage> tiles;
    double scale = 1;
    double tileRows = kTileH;
    int width = 0;
    int height = 0;
};
