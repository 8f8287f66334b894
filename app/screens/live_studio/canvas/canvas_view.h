#pragma once
// The view arithmetic of the studio's preview: the picture's size in the space it is
// given, the work area's canvas at a zoom and pan (zooming about a point, the pan held so
// that 60 px of the canvas stay in view), what a wheel turn does there and on a box, and
// which layers a preview surface carries in a situation. Pure; the widgets ask it.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

inline constexpr double kCanvasZoomMin = 0.25;
inline constexpr double kCanvasZoomMax = 8.0;
inline constexpr double kCanvasPanKeep = 60.0;   // px of the canvas kept inside the work area
inline constexpr double kCanvasAreaMargin = 14.0;

// ---- The picture's size ----
double canvasFitWidth(double height, double aspect);
// The height that fits width w, capped by H, but not below 120 (or H when H is smaller); at least 1.
double canvasFitHeight(double w, double H, double aspect);
// Taken under the picture: the health meter on air (15) and a 34 px bar per playing box.
double canvasUnderPreviewH(bool onAir, int playerBars);

// The full screen preview in availW × availH: a 240 px text settings column when
// `textPanel` (layout mode with a text's settings open), the picture fitted into the rest
// above the `underH` the meter and player bars take.
struct CanvasFullscreenFit {
    double sideW = 0;
    QSizeF picture;
};
CanvasFullscreenFit canvasFullscreenFit(double availW, double availH, double aspect, double underH, bool textPanel);

// ---- The work area ----
struct CanvasView {
    double zoom = 1.0;
    QPointF pan;
    double areaW = 0;
    double areaH = 0;
    double fitW = 0;   // the canvas at zoom 1
    double fitH = 0;
};
// The canvas at zoom 1 in a work area of maxW × maxH (a 14 px margin each side) for the
// aspect ratio, written into `view` with the area's size.
void canvasLayoutArea(CanvasView& view, double maxW, double maxH, double aspect);
// The canvas's top left corner and size on screen at the view's zoom and pan.
QPointF canvasTopLeft(const CanvasView& view);
QSizeF canvasOnScreen(const CanvasView& view);
// Each component held to ± max(0, (area + canvas) / 2 − 60).
QPointF canvasClampPan(QPointF pan, double cw, double ch, double areaW, double areaH);
// The view zoomed to z (held to 0.25 .. 8) keeping the canvas point under `focus` (the
// area's centre when none) in place; before a first layout only the zoom changes.
CanvasView canvasZoomTo(const CanvasView& view, double z, std::optional<QPointF> focus = std::nullopt);
CanvasView canvasPanBy(const CanvasView& view, QPointF delta);

// ---- The wheel ----
struct CanvasWheel {
    enum class Kind { none, pan, zoom, toSurface };
    Kind kind = Kind::none;
    QPointF pan;         // for pan
    double factor = 1;   // for zoom
};
// A wheel turn over the work area (dx, dy: the platform's deltas with dy = −angleDelta.y,
// Alt's vertical wheel arriving as dx). `handAtBuild`: the hand tool acted at the last
// build; `pictureSelected`: a box, or the logo or overlay panel, is selected.
CanvasWheel canvasWorkAreaWheel(bool shift, bool alt, bool ctrl, double dx, double dy, bool handAtBuild,
                                bool pictureSelected);
// A wheel's movement gathered into whole notches: a touchpad's small deltas make one step
// only once they add up to 120 (a turn the other way starts afresh).
struct CanvasNotches {
    double pending = 0;
};
// The notch (−120 or +120) this delta completes, or 0.
double canvasTakeNotch(CanvasNotches& notches, double dy);
// The step of a picture zoom: 1.08 up, 1 / 1.08 down, none without a vertical movement.
std::optional<double> canvasPictureStep(double dy);
// A picture of scale s and offset (offX, offY) zoomed by `step` about the point (fx, fy)
// of its box (box units from the centre): scale 0.2 .. 5, offsets ± 1.5.
struct CanvasPictureZoom {
    double scale = 1;
    double offX = 0;
    double offY = 0;
};
CanvasPictureZoom canvasAnchoredZoom(const CanvasPictureZoom& now, double step, double fx, double fy);

// The overlay picture zoomed by `step` about the pointer at (px, py) of a w × h preview:
// zoom 1 .. 4, each pan held to ± (zoom − 1) / 2.
struct CanvasOverlayView {
    double cx = 0, cy = 0, scale = 0, aspect = 1;   // the overlay's place, as it is drawn
    double zoom = 1, panX = 0, panY = 0;            // the picture inside it
};
CanvasOverlayView canvasOverlayWheel(const CanvasOverlayView& now, double step, double px, double py, double w, double h);
// The logo's width (a fraction of the canvas) after a wheel step: 0.05 .. 0.5.
double canvasLogoWheel(double scale, double step);

// ---- A box's buttons and gestures (outside studio mode, on the selected box) ----
// `box` in canvas fractions, the preview W × H px. The edit button: 28 px round on the
// box centre, kept inside the preview (at 0 when the preview is smaller than it).
QRectF canvasEditButtonRect(const QRectF& box, double W, double H);
// The play button 8 px right of it (30 px), only for a video box of at least 70 × 50 px.
std::optional<QRectF> canvasPlayButtonRect(const QRectF& box, double W, double H, bool video);
// A pinch: the zoom from the one at its start times the factor (when not 1), held to
// 0.2 .. 5; the focal point's movement shifts the offsets by box fractions, ± 1.5.
CanvasPictureZoom canvasPinch(const CanvasPictureZoom& now, double startZoom, double factor, QPointF focalDelta,
                              double boxW, double boxH);
// The box's own wheel: 1.06 up, 1 / 1.06 down, held to 0.2 .. 5; none without a vertical movement.
std::optional<double> canvasBoxWheelZoom(double zoom, double dy);

// ---- Drops on the canvas ----
// A graphic ("gfx:<kind>") or a source tool ("src:<tool>") dragged from a widget of this
// program, while the edited scene is not locked; anything else is refused, so another
// program cannot drop paths or tool words onto a scene.
bool canvasDropAccepted(const QString& text, bool fromThisProgram, bool editLocked);

// ---- The surface's layers ----
struct PreviewSurfaceSituation {
    bool stage = false;           // the desk's stage surface (studio mode)
    bool studioMode = false;
    bool onAir = false;
    bool recordMode = false;
    bool fullScreen = false;
    bool hideControls = false;
    bool editBoxes = false;
    bool previewOn = false;
    bool pickingChroma = false;
    bool textPanel = false;       // the inspector shows the text panel
    bool stickerPanel = false;
    bool statusIsNews = false;    // the status is neither "Ready" nor "Camera ready"
    bool logoShown = false;       // a logo file set and shown
    bool logoOffOnStage = false;  // the stage scene switches the logo off
    bool overlayShown = false;
    bool lockScrollClock = false;
    bool scrollShown = false;     // the edited ticker is on with a text
    bool clockShown = false;
    bool clockOffOnStage = false;
    bool selectedHasBg = false;   // the selected box's source has a background picture
};
enum class PreviewBorder { none, live, plain };
struct PreviewSurfaceLayers {
    PreviewBorder border = PreviewBorder::none;
    bool aids = false;
    bool boxes = false;
    bool boxEditButtons = false;
    bool liveBadge = false;
    bool status = false;
    bool logo = false;
    bool overlay = false;
    bool stickers = false;
    bool sourceControls = false;
    bool scrollFrames = false;
    bool scrollHandle = false;
    bool clockHandle = false;
    bool textHandles = false;
    bool textReadOnly = false;
    bool tableFrames = false;
    bool boxesOverTexts = false;   // the boxes again, without their boxes, over the text panel
    bool onAirChrome = false;      // on-air text handles and empty boxes
    bool bgToggle = false;
    bool chromaPick = false;
};
// No editing handles: controls hidden; in studio mode every surface but the stage;
// otherwise while on air.
bool canvasCleanPreview(const PreviewSurfaceSituation& s);
// The limited handles over a clean on-air preview outside studio mode.
bool canvasOnAirEditChrome(const PreviewSurfaceSituation& s);
PreviewSurfaceLayers canvasSurfaceLayers(const PreviewSurfaceSituation& s);
