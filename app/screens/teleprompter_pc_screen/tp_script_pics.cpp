/*
 * Renders a recorded picture into a vertical stack of reduced images and draws them back at full
 * raster size. geometry() fixes the scale and the tile heights, make() fills the tiles from them,
 * and paint() undoes the scale, so callers work in raster coordinates throughout.
 */
#include "app/screens/teleprompter_pc_screen/tp_script_pics.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

TpScriptPics::Geometry TpScriptPics::geometry(int width, int height)
{
    Geometry g;
    g.scale = std::min(kTileW / width, 1.0);
    g.tileWidth = std::max(1, int(std::ceil(width * g.scale)));
    g.tileRows = kTileH / g.scale;
    // A 1920 by 10000 raster has scale 1/3 and 6144 rows per tile, giving tiles of 2048 and 1286
    // px.
    for (int k = 0; k * g.tileRows < height; ++k)
        g.tileHeights.append(std::clamp(int(std::ceil((height - k * g.tileRows) * g.scale)), 1, kTileH));
    return g;
}

std::optional<TpScriptPics> TpScriptPics::make(const QPicture& picture, int width, int height)
{
    // Needed before geometry(), which divides by the width.
    if (width < 1 || height < 1)
        return std::nullopt;
    const Geometry g = geometry(width, height);
    TpScriptPics pics;
    pics.scale = g.scale;
    pics.tileRows = g.tileRows;
    pics.width = width;
    pics.height = height;
    for (int k = 0; k < g.tileHeights.size(); ++k) {
        QImage tile(g.tileWidth, g.tileHeights.at(k), QImage::Format_RGBA8888_Premultiplied);
        if (tile.isNull())
            return std::nullopt;
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(g.scale, g.scale);
        // Applied after the scale, so the shift counts raster rows.
        painter.translate(0, -k * g.tileRows);
        painter.drawPicture(0, 0, picture);
        painter.end();
        pics.tiles.append(std::move(tile));
    }
    return pics;
}

void TpScriptPics::paint(QPainter& canvas, double top, double bottom) const
{
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int k = 0; k < tiles.size(); ++k) {
        // First raster row of the tile; one that merely touches the range is drawn too.
        const double e = k * tileRows;
        if (e > bottom || e + tileRows < top)
            continue;
        canvas.save();
        canvas.translate(0, e);
        canvas.scale(1 / scale, 1 / scale);
        canvas.drawImage(QPointF(0, 0), tiles.at(k));
        canvas.restore();
    }
}
