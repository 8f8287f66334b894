#pragma once
// The controls over the stage scene's text boxes: outside layout mode an edit button per
// text; in layout mode on the ordinary preview a frame, a tag and a settings button per
// text, and on the selected one a delete and a resize button; on the studio stage every
// free text drags with snapping and the selected one carries a lock badge and eight edge
// handles. Also the pieces other handles reuse: the edge handles, the lock badge and the
// frame of one graphic item.
//
// The applies a resize starts (one every 90 ms while it runs, one at its end) run one
// after another per text, so an older render can never finish after a newer one.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class PcLayout;
class QTimer;
struct LiveText;

class PcTextHandles : public QObject {
public:
    static constexpr int kApplyMs = 90;
    static constexpr double kRoundButton = 26;

    // A text's place and size in canvas fractions, and whether its font follows the height.
    struct Box {
        double x = 0;
        double y = 0;
        double w = 0;
        double h = 0;
        bool autoSize = false;
    };

    explicit PcTextHandles(PcLayout& layout);

    // ---- Arithmetic ----
    // The drawn box on a W × H preview of an outW × outH output: whole output pixels,
    // 24 × 16 at least, twice the preview at most.
    static QRectF drawnBox(const LiveText& text, double W, double H, int outW, int outH);
    // A 26 px round button centred on `c`, kept inside the preview (at 0 when the preview
    // is the smaller).
    static QRectF roundButtonAt(QPointF c, double W, double H);
    // The resize button's step: width 0.05 .. 2, height 0.03 .. 2 (only with a vertical
    // movement, which also makes the font follow the height).
    static Box cornerResize(Box box, double dx, double dy, double W, double H);
    // The edge handles' step: each edge moved by its delta, the box kept on the canvas and
    // at least 0.05 × 0.03 of it.
    static Box edgeResize(Box box, double dl, double dt, double dr, double db, double W, double H);

    // ---- Pieces other handles reuse ----
    using EdgeDrag = std::function<void(double dl, double dt, double dr, double db)>;
    using CornerDrag = std::function<bool(int sx, int sy, QPointF delta)>;
    static std::vector<PcOverlayItem> edgeHandles(const QString& keyPrefix, const QRectF& rect, EdgeDrag drag,
                                                  std::function<void()> end, CornerDrag onCornerDrag = {});
    static PcOverlayItem lockBadge(const QString& key, std::function<void()> tap, bool locked, double left, double top,
                                   double W, double H, bool faint = false);
    // The frame of one graphic item ("clock", "overlay", "logo"): accent when selected, a
    // faint accent while the pointer is on it; it keeps `hoverKey` while it is.
    PcOverlayItem itemFrame(const QString& id, bool selected, const QRectF& rect);

    // ---- The text controls ----
    std::vector<PcOverlayItem> build(bool readOnly, double W, double H, bool onAir = false);
    // One drag step of a text by (dx, dy) preview px: snapped on the stage with snapping
    // on, held to 0 .. 0.98 for the corner; sent to the program engine while the stage is live.
    void onTextMove(const QString& textId, QPointF delta, double W, double H);
    // Applies the text now, after any apply of it still running.
    void applyText(const QString& textId);
    // The number of applies of the text that have finished.
    int appliesDone(const QString& textId) const;

private:
    void resizeStep(const QString& textId, QPointF delta, double W, double H);
    void resizeEnd(const QString& textId);
    void edgeStep(const QString& textId, double dl, double dt, double dr, double db, double W, double H);
    void edgeEnd(const QString& textId);
    QCoro::Task<void> runApplies(QString textId);

    struct ApplyChain {
        bool running = false;
        bool again = false;
        int done = 0;
    };
    PcLayout& layout_;
    QTimer* applyTimer_ = nullptr;
    QString timerText_;
    std::map<QString, ApplyChain> applies_;
};
