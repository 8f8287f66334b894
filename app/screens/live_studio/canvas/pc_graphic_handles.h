#pragma once
// The handles of the channel graphics and the scene's stickers on a preview surface: the
// clock (its item frame on the stage, a round button elsewhere), the scroll ticker's edit
// button, a frame with a resize grip per sticker, the overlay's frame and the logo's
// frame with four corner squares that scale it. Drags change the values in effect and
// tell the program engine; on the stage of a Preview scene that is not on the program
// the clock and the logo are placed for that scene and only the preview engine hears.
//
// Frames are plain overlay items rebuilt from the state; a sticker's picture shape is
// measured off the UI thread once and kept for the desk's life.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

class LiveChannelGraphics;
class PcLayout;
enum class StudioInspector;
struct PreviewSurfaceLayers;

class PcGraphicHandles : public QObject {
public:
    static constexpr double kRoundButton = 28;
    static constexpr double kGrip = 16;
    static constexpr double kCorner = 10;

    explicit PcGraphicHandles(PcLayout& layout);

    // ---- Arithmetic, open to tests ----
    // The clock's handle of `w` × `h` centred on (x, y), kept inside the preview.
    static QRectF stampRect(double x, double y, double w, double h, double W, double H);
    // The scroll edit button at the bar's right end, 6 px inside its right gap.
    static QRectF scrollButtonRect(double barH, double posY, double gapR, int outW, int outH, double W, double H);
    // A sticker's frame: `scale`·W wide (20 .. W), `ratio`·width high (12 .. H), centred.
    static QRectF stickerRect(double posX, double posY, double scale, double ratio, double W, double H);
    // The overlay's frame: 28 .. W wide, `aspect`·width high (20 .. H), centred.
    static QRectF overlayRect(double cx, double cy, double scale, double aspect, double W, double H);
    // The logo's square: `scale`·W on a side (28 .. W), centred.
    static QRectF logoRect(double cx, double cy, double scale, double W, double H);
    // A grip drag's new sticker scale: only the horizontal movement, doubled, 0.03 .. 1.
    static double gripScale(double scale, double dx, double W);
    // A corner square's drag of corner (sx, sy): the mean movement away from the centre,
    // doubled, 0.05 .. 0.5; unchanged without a width.
    static double cornerScale(double scale, int sx, int sy, double dx, double dy, double W);

    // ---- The handles ----
    // All handles the surface's layers ask for; `stage` is the desk's stage surface.
    std::vector<PcOverlayItem> build(const PreviewSurfaceLayers& layers, bool stage, double W, double H);
    std::vector<PcOverlayItem> stampEditHandle(bool stage, double W, double H);
    PcOverlayItem scrollEditHandle(double W, double H);
    std::vector<PcOverlayItem> stickerHandles(double W, double H);
    std::vector<PcOverlayItem> overlayHandle(double W, double H);
    std::vector<PcOverlayItem> logoHandle(bool stage, double W, double H);
    // The frame with its corner squares (while the logo panel is open); `separate` as the
    // stage's: a corner then scales the stage scene's logo.
    std::vector<PcOverlayItem> logoFrameWithHandles(bool separate, const QRectF& square, double W, double H);

    // Shows the panel of a graphic: in studio mode with no box, text or sticker selected;
    // elsewhere only the box selection is dropped. Nothing changes, nothing rebuilds.
    void selectPreviewTarget(StudioInspector target);

    // ---- One step of each drag (the items call these; tests drive them straight) ----
    void stampMove(bool stage, QPointF delta, double itemW, double itemH, double W, double H);
    void stampEnd(bool stage);
    void stickerMove(int index, QPointF delta, double W, double H);
    void stickerGrip(int index, double dx, double W);
    void overlayMove(QPointF delta, double W, double H);
    void logoMove(bool stage, QPointF delta, double W, double H);
    void logoCorner(bool stage, int sx, int sy, QPointF delta, double W);
    void logoEnd(bool stage);

    // Height over width of a sticker's picture; 1 until measured (the surface rebuilds then).
    double stickerRatio(const QString& path);

private:
    LiveChannelGraphics* graphics() const;
    bool separate(bool stage) const;
    void measure(const QString& path);

    PcLayout& layout_;
    std::map<QString, double> ratios_;
    QSet<QString> measuring_;
};
