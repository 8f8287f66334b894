#pragma once
// The frame studio's source boxes and text sources: adding, focusing, locking, deleting,
// wording and timing them, moving and resizing them with snapping to the canvas and to
// each other, and the list of frames the canvas draws over the picture. Boxes are
// addressed by index; texts carry an id ("ftx_<microseconds>"). UI-free.

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

#include <functional>

#include "app/models/json_read.h"
#include "app/screens/studio_editor/frame_snap_geometry.h"

class StudioEditorController;
struct StudioEditorModel;

// One frame on the canvas, in drawing order.
struct FrameItemFrame {
    bool text = false;
    int index = 0;
    QRectF rect; // canvas fractions
    QColor color;
    bool dimmed = false;
    QString label;
    bool locked = false;
    bool selected = false;
};

class FrameBoxEditor {
public:
    static constexpr double kMinSize = FrameSnapGeometry::kMinSize;
    static constexpr double kSnapScreenPx = FrameSnapGeometry::kSnapScreenPx;
    static const QColor& boxColor();
    static const QColor& textColor();

    explicit FrameBoxEditor(StudioEditorController& controller);

    // ---- boxes ----
    void addSourceBox();
    void deleteSourceBox();
    void toggleBoxLock(int index);
    bool boxLocked(int index) const;
    void writeBox(int index, const QRectF& r);

    // ---- texts ----
    void addTextSource();
    // Replaces the focused text's lines by exactly this one (the words dialog's answer).
    void setTextWords(const QString& words);
    void deleteTextSource();
    void toggleTextLock(int index);
    bool textLocked(int index) const;
    void writeText(int index, const QRectF& r);
    // The focused text's start delay; false when locked, out of range or unchanged.
    bool setTextDelay(double seconds);
    static double delaySliderMax(double compositeSec);

    // ---- focus ----
    void focusBox(int index);
    void focusText(int index);
    void focusNothing();

    // ---- dragging (rectangles in canvas fractions; canvas size in unscaled px) ----
    void beginDrag(const QRectF& r);
    QRectF dragMove(QSizeF canvas, double zoom, double dx, double dy, int skipBox, int skipText);
    QRectF dragEdge(int hEdge, int vEdge, QSizeF canvas, double zoom, double dx, double dy, int skipBox, int skipText);
    void endDrag();
    const std::vector<FrameGuide>& guides() const { return guides_; }
    const QString& guideKey() const { return guideKey_; }
    bool dragging() const { return dragging_; }
    // Played when a new, non-empty set of guides appears (desktops have no haptics: a
    // no-op unless a test listens).
    std::function<void()> onGuideClick;

    // The frames of texts (amber) then boxes (blue) at the current play position.
    std::vector<FrameItemFrame> frames() const;

    // ---- the maps a frame is stored with ----
    static QRectF boxRect(const Json& box);
    static QRectF textRect(const Json& text);
    static Json boxesFromRects(const Json& rects);
    static Json textsFromMaps(const Json& maps, qint64 micros);
    static Json rectMaps(const Json& boxes);
    static Json textMaps(const Json& texts);

private:
    FrameSnapGeometry::Targets targets(int skipBox, int skipText) const;
    void applyGuides(std::vector<FrameGuide> guides);

    StudioEditorController& c_;
    QRectF drag_;
    bool dragging_ = false;
    std::vector<FrameGuide> guides_;
    QString guideKey_;
};
