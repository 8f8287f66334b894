/*
 * Lays out a small bar of five buttons for one box as overlay items and carries out what its mode
 * buttons do. The slot from place is what build expects; build returns the background first, then
 * three mode buttons and two flips, whose clicks come back later with the box index. A mode click
 * edits the draft's source in applyFit, rebuilds the layout and, while the edited scene is also
 * the program, sends the change to the stream service. Both edits end in srcEditDone, which
 * records or saves them; the flips are left to PcBoxHandles.
 */
#include "app/screens/live_studio/canvas/pc_fit_bar.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_source.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_picture_pan.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/tolerant_clamp.h"

#include <QPainter>
#include <QPainterPath>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <functional>

namespace {
namespace pc_fit_bar_parts {

// The three mode pictures: arrows out to the corners, a frame with a picture fitted in
// it, and a crop frame.
void modeGlyph(QPainter& p, const QRectF& r, int mode)
{
    const QPointF c = r.center();
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (mode == 2) {
        PcGlyphs::expand(p, r, 14, Qt::white);
        return;
    }
    const QRectF frame(c.x() - 7, c.y() - 5, 14, 10);
    if (mode == 1) {
        p.drawRoundedRect(frame, 1.5, 1.5);
        p.fillRect(QRectF(c.x() - 3.5, c.y() - 3, 7, 6), Qt::white);
        return;
    }
    // Mode 0, and whatever else is neither 1 nor 2, ends here: two L shapes whose arms run past
    // each other's corners, which gives the crop mark.
    p.drawLine(QPointF(frame.left() + 3, frame.top() - 2), QPointF(frame.left() + 3, frame.bottom()));
    p.drawLine(QPointF(frame.left() + 3, frame.bottom()), QPointF(frame.right() + 2, frame.bottom()));
    p.drawLine(QPointF(frame.left() - 2, frame.top() + 1), QPointF(frame.right() - 2, frame.top() + 1));
    p.drawLine(QPointF(frame.right() - 2, frame.top() + 1), QPointF(frame.right() - 2, frame.bottom() + 3));
}

// A mirror: two triangles facing a dashed line, turned a quarter for the vertical flip.
void mirrorGlyph(QPainter& p, const QRectF& r, bool vertical)
{
    // The translate and rotate must not leak into items painted later, hence the save and restore
    // around the whole glyph.
    p.save();
    p.translate(r.center());
    if (vertical)
        p.rotate(90);
    p.setPen(QPen(Qt::white, 1.2, Qt::DashLine));
    p.drawLine(QPointF(0, -7), QPointF(0, 7));
    QPainterPath left;
    left.moveTo(-2, -5);
    left.lineTo(-2, 5);
    left.lineTo(-7, 5);
    left.closeSubpath();
    p.fillPath(left, Qt::white);
    QPainterPath right;
    right.moveTo(2, -5);
    right.lineTo(2, 5);
    right.lineTo(7, 5);
    right.closeSubpath();
    // A solid pen again: the dashed one from the axis would break up the outline of the second
    // triangle.
    p.setPen(QPen(Qt::white, 1.2));
    p.drawPath(right);
    p.restore();
}

void sendFitBlur(PcLayout& layout, int index, LiveSource& src, bool on)
{
    // The model changes first and in every case; the service hears of it only while the program
    // scene is being edited. The sending is not waited for, so the stored value stands whatever
    // comes of it.
    src.fitBlur = on;
    if (layout.state().editingProgram()) {
        auto sending = LiveStreamService::setWindowFitBlur(index, on);
        Q_UNUSED(sending);
    }
}

} // namespace pc_fit_bar_parts
} // namespace

namespace pfb = pc_fit_bar_parts;

// Centred on the box, then held on the canvas. Inside a large box the bar ends 6 px above the
// lower edge: for a 300 × 200 box at (100, 100), left is 100 + (300 - 146) / 2 = 177 and top 300 -
// 30 = 270, so it ends at 294. Under a small box the gap is 6 px, or 26 with a row below. On a
// canvas smaller than the bar the upper limit becomes 0, which keeps the clamp range valid.
QRectF PcFitBar::place(const QRectF& box, double W, double H, bool rowBelow)
{
    const double left = tolerantClamp(box.left() + (box.width() - kW) / 2, 0.0, std::max(W - kW, 0.0));
    double top = box.bottom() + (rowBelow ? 26 : 6);
    if (box.width() >= 154 && box.height() >= 60)
        top = box.bottom() - 30;
    return QRectF(left, tolerantClamp(top, 0.0, std::max(H - kH, 0.0)), kW, kH);
}

std::vector<PcOverlayItem> PcFitBar::build(PcLayout& layout, int index, const LiveSource& source, const QRectF& slot)
{
    std::vector<PcOverlayItem> out;
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    PcOverlayItem bar;
    bar.key = QStringLiteral("boxfit_%1").arg(index);
    bar.rect = slot;
    bar.paint = [](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, QColor(0, 0, 0, 158));
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawPath(path);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        // The divider stands in the 8 px gap between modes and flips: the modes end at 2 + 3 * 26
        // = 80, the flips start at 88, and the line is at 83.5. Keep it in step with the button
        // positions below.
        const double x = r.left() + 2 + 3 * 26 + 3.5;
        p.drawLine(QPointF(x, r.center().y() - 7), QPointF(x, r.center().y() + 7));
    };
    out.push_back(std::move(bar));
    // The click handlers keep this raw pointer after build returns, so the items must not outlive
    // the layout.
    PcLayout* pc = &layout;
    const auto button = [&](const QString& key, double x, bool on, const QString& tip,
                            std::function<void(QPainter&, const QRectF&)> glyph, std::function<void()> tap) {
        PcOverlayItem b;
        b.key = key;
        b.rect = QRectF(x, slot.top() + 2, 26, 20);
        b.tooltip = tip;
        b.cursor = Qt::PointingHandCursor;
        // Captured by value, since the painting happens long after this helper and its arguments
        // are gone.
        b.paint = [on, accent, glyph](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing);
            if (on) {
                QPainterPath path;
                path.addRoundedRect(r, 4, 4);
                p.fillPath(path, accent);
            }
            glyph(p, r);
        };
        b.onClick = [tap](QPointF, Qt::KeyboardModifiers) { tap(); };
        out.push_back(std::move(b));
    };
    struct Mode {
        int mode;
        const char* tip;
    };
    const Mode modes[] = {{2, "Stretch"}, {1, "Fit + blur"}, {0, "Fill"}};
    double x = slot.left() + 2;
    for (const Mode& m : modes) {
        const int mode = m.mode;
        // A stored mode outside 0 .. 2 lights no button.
        button(QStringLiteral("boxfit_%1_mode%2").arg(index).arg(mode), x, source.srcFit == mode, QObject::tr(m.tip),
               [mode](QPainter& p, const QRectF& r) { pfb::modeGlyph(p, r, mode); },
               [pc, index, mode] { applyFit(*pc, index, mode); });
        x += 26;
    }
    x += 8;
    for (const bool vertical : {false, true}) {
        // boxFlip takes true for the horizontal flip, so vertical is passed negated.
        button(QStringLiteral("boxfit_%1_flip%2").arg(index).arg(vertical ? "v" : "h"), x,
               vertical ? source.camFlipV : source.camFlipH,
               vertical ? QObject::tr("Flip vertical") : QObject::tr("Flip horizontal"),
               [vertical](QPainter& p, const QRectF& r) { pfb::mirrorGlyph(p, r, vertical); },
               [pc, index, vertical] { PcBoxHandles::boxFlip(*pc, index, !vertical); });
        x += 26;
    }
    return out;
}

void PcFitBar::applyFit(PcLayout& layout, int index, int mode)
{
    LiveSource* src = pcDraftSource(layout, index);
    if (!src)
        return;
    // The blur joins the mode's own undo step: one click, one step back.
    if (mode == 1 && !src->fitBlur && !src->chromaOn())
        pfb::sendFitBlur(layout, index, *src, true);
    // An open crop on this box ends here, as the crop it was editing is about to be reset.
    if (layout.edit().cropBox == index) {
        layout.edit().cropBox.reset();
        layout.sourceShapes().restartPoll();
    }
    // Read before the crop is zeroed below, because it decides whether the program needs a crop
    // update. With cropL at 0.1 four zeros are sent; a picture that was not cropped sends none.
    const bool cropped = src->cropL != 0 || src->cropT != 0 || src->cropR != 0 || src->cropB != 0;
    src->scale = 1;
    src->offX = 0;
    src->offY = 0;
    src->cropL = src->cropT = src->cropR = src->cropB = 0;
    src->srcFit = mode;
    // src is used again after this call, so a rebuild must leave the draft's sources where they
    // are.
    layout.rebuild();
    if (cropped && layout.state().editingProgram()) {
        auto sending = LiveStreamService::updateWindowCrop(index, 0, 0, 0, 0);
        Q_UNUSED(sending);
    }
    PcPicturePan::pushFraming(layout, index, *src);
    srcEditDone(layout);
}

// Changes the backdrop alone, leaving zoom, offsets and crop as they are, and counts as an edit of
// its own.
void PcFitBar::setFitBlur(PcLayout& layout, int index, bool on)
{
    LiveSource* src = pcDraftSource(layout, index);
    if (!src)
        return;
    pfb::sendFitBlur(layout, index, *src, on);
    layout.rebuild();
    srcEditDone(layout);
}

void PcFitBar::srcEditDone(PcLayout& layout)
{
    if (layout.state().desk.studioMode && layout.draft()) {
        layout.layoutChanged();
        return;
    }
    // A scene book that cannot be encoded is logged, not thrown on into Qt's event handling; the
    // edit itself stays in memory.
    try {
        layout.screen().saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveCanvas"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
}
