/*
 * Lays draggable frames over the tables of the edited scene and holds the rules by which a drag
 * changes a table. build turns the stored fractions into pixel rectangles, and each handle carries
 * a small step that turns a pixel movement back into fractions and calls one drag rule. A step
 * finds the table by its id, changes it in place and rebuilds the layout; the release commits it.
 * Handles and rules must therefore agree on units and on the numbering of row and column
 * boundaries.
 */
#include "app/screens/live_studio/canvas/pc_table_frames.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_table.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorotask.h>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <numeric>

namespace {

using PcGrip = PcTableFrames::Grip;

// fx and fy place the grip in shares of the table's width and height: 0 is left or top, 1 is right
// or bottom.
struct PcGripSpot {
    PcGrip grip;
    double fx;
    double fy;
    Qt::CursorShape cursor;
};

constexpr PcGripSpot kPcTableGrips[] = {
    {PcGrip::topLeft, 0, 0, Qt::SizeFDiagCursor},     {PcGrip::top, 0.5, 0, Qt::SizeVerCursor},
    {PcGrip::topRight, 1, 0, Qt::SizeBDiagCursor},    {PcGrip::left, 0, 0.5, Qt::SizeHorCursor},
    {PcGrip::right, 1, 0.5, Qt::SizeHorCursor},       {PcGrip::bottomLeft, 0, 1, Qt::SizeBDiagCursor},
    {PcGrip::bottom, 0.5, 1, Qt::SizeVerCursor},      {PcGrip::bottomRight, 1, 1, Qt::SizeFDiagCursor},
};

// QCoro runs a coroutine from the call on, so the task is already under way; letting its object go
// here does not cancel it.
void pcTableFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// The table of the edited scene with that id, found again at every event.
LiveTable* pcFrameTable(PcLayout& layout, const QString& id)
{
    // A pointer taken at build time could dangle once the scene's tables change, hence the search
    // by id. The result can be null, and the caller checks it.
    LiveScene* scene = layout.draft();
    return scene ? scene->tableById(id) : nullptr;
}

using PcTableStep = std::function<void(LiveTable&, QPointF delta)>;

// A handle that only drags: each move applies `step` and repaints, the release commits.
void pcFrameDrag(PcOverlayItem& item, PcLayout& layout, const QString& id, PcTableStep step)
{
    // Sets the move and end handlers only, so click and start handlers set earlier stay. Each step
    // adds its movement to the table as the previous event left it.
    QPointer<PcLayout> guard(&layout);
    item.onDragMove = [guard, id, step](QPointF d, QPointF, Qt::KeyboardModifiers) {
        LiveTable* table = guard ? pcFrameTable(*guard, id) : nullptr;
        if (!table)
            return;
        step(*table, d);
        guard->rebuild();
    };
    item.onDragEnd = [guard, id](QPointF, Qt::KeyboardModifiers) {
        if (guard)
            pcTableFire(guard->tables().tableCommit(id));
    };
}

std::function<void(QPainter&, const QRectF&)> pcLinePaint(QColor accent, bool vertical)
{
    // The line is 2 px thick in a thicker item, which leaves room to grab it.
    return [accent, vertical](QPainter& p, const QRectF& r) {
        const QPointF c = r.center();
        if (vertical)
            p.fillRect(QRectF(c.x() - 1, r.top(), 2, r.height()), accent);
        else
            p.fillRect(QRectF(r.left(), c.y() - 1, r.width(), 2), accent);
    };
}

} // namespace

// ---- Drag rules ----

void PcTableFrames::move(LiveTable& t, double dx, double dy)
{
    // The upper bound keeps the far edge on the canvas: with w = 0.4, x stops at 0.6. For a table
    // wider than the canvas the bounds cross and x becomes 0.
    t.x = tolerantClamp(t.x + dx, 0.0, 1 - t.w);
    t.y = tolerantClamp(t.y + dy, 0.0, 1 - t.h);
}

void PcTableFrames::grip(LiveTable& t, Grip g, double dx, double dy)
{
    const bool left = g == Grip::topLeft || g == Grip::left || g == Grip::bottomLeft;
    const bool right = g == Grip::topRight || g == Grip::right || g == Grip::bottomRight;
    const bool top = g == Grip::topLeft || g == Grip::top || g == Grip::topRight;
    const bool bottom = g == Grip::bottomLeft || g == Grip::bottom || g == Grip::bottomRight;
    if (left) {
        // The right edge stays: from x = 0.2 and w = 0.5, dx = -0.1 gives x = 0.1 and w = 0.6,
        // both ending at 0.7. The width must be updated before x because it needs the old x. A
        // pull of 0.6 to the right stops at x = 0.65, where w is kMinW.
        const double x = tolerantClamp(t.x + dx, 0.0, t.x + t.w - kMinW);
        t.w += t.x - x;
        t.x = x;
    }
    if (right)
        t.w = tolerantClamp(t.w + dx, kMinW, 1 - t.x);
    // Works like the left side, with the bottom edge held. A corner grip runs one horizontal and
    // one vertical branch.
    if (top) {
        const double y = tolerantClamp(t.y + dy, 0.0, t.y + t.h - kMinH);
        t.h += t.y - y;
        t.y = y;
    }
    if (bottom)
        t.h = tolerantClamp(t.h + dy, kMinH, 1 - t.y);
}

std::vector<double> PcTableFrames::divide(std::vector<double> f, int j, double share)
{
    if (j < 1 || j >= static_cast<int>(f.size()))
        return f;
    const auto i = static_cast<std::size_t>(j);
    const double a = f[i - 1];
    const double b = f[i];
    // Two fractions that cannot both keep the minimum stay as they are.
    if (a + b < 2 * kMinShare)
        return f;
    // Both limits come from the pair's sum, so the total and the other fractions stay the same.
    // For {0.5, 0.3, 0.2} and j = 1, a share of 0.1 gives {0.6, 0.2, 0.2}, and 0.4 stops at {0.77,
    // 0.03, 0.2}.
    const double na = tolerantClamp(a + share, kMinShare, a + b - kMinShare);
    f[i - 1] = na;
    f[i] = a + b - na;
    return f;
}

void PcTableFrames::columnDivider(LiveTable& t, int j, double share)
{
    t.colW = divide(t.colFractions(), j, share);
}

void PcTableFrames::rowDivider(LiveTable& t, int k, double share)
{
    // The share is a part of the table's height, so the weights go through the same norm that
    // build uses to place the row lines.
    t.setVWeights(divide(LiveTable::norm(t.vWeights()), k, share));
}

void PcTableFrames::split(LiveTable& t, bool header, double dx, double dy, double bandPx, double widthPx)
{
    const QString& format = header ? t.headFmt : t.footFmt;
    double& s = header ? t.headSplit : t.footSplit;
    if (format == QLatin1String("twoLine")) {
        if (bandPx > 0)
            s = tolerantClamp(s + dy / bandPx, 0.1, 0.9);
    } else if (widthPx > 0 && format == QLatin1String("textImage")) {
        s = tolerantClamp(s + dx / widthPx, 0.1, 0.9);
    } else if (widthPx > 0 && format == QLatin1String("imageText")) {
        // The sign is reversed because build draws this handle at 1 - split. In a table 400 px
        // wide, 40 px to the right takes the split from 0.5 to 0.4 and the line from 200 to 240.
        s = tolerantClamp(s - dx / widthPx, 0.1, 0.9);
    }
}

// ---- Frames ----

std::vector<PcOverlayItem> PcTableFrames::build(PcLayout& layout, double W, double H)
{
    std::vector<PcOverlayItem> out;
    LiveScene* scene = layout.draft();
    if (!scene || W <= 0 || H <= 0)
        return out;
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    QPointer<PcLayout> guard(&layout);
    for (const LiveTable& t : scene->tables) {
        const QString id = t.id;
        const QString key = QStringLiteral("table_") + id;
        const bool selected = layout.edit().tableSel == id;
        const QRectF rect(t.x * W, t.y * H, t.w * W, t.h * H);

        PcOverlayItem outline;
        outline.key = key + QStringLiteral("_outline");
        outline.rect = rect.adjusted(-1, -1, 1, 1);
        outline.passThrough = true;
        outline.paint = [accent, selected](QPainter& p, const QRectF& r) {
            QColor c = accent;
            if (!selected)
                c.setAlphaF(0.35);
            const double width = selected ? 2 : 1;
            p.setPen(QPen(c, width));
            p.setBrush(Qt::NoBrush);
            // The item is 1 px larger than the table on each side, so an inset of 1 plus half the
            // pen puts the whole stroke just inside the table's edge.
            p.drawRect(r.adjusted(1 + width / 2, 1 + width / 2, -1 - width / 2, -1 - width / 2));
        };
        out.push_back(std::move(outline));

        // The body and the name tab take taps and moves alike.
        const auto movable = [&](PcOverlayItem& item) {
            item.cursor = Qt::SizeAllCursor;
            item.onClick = [guard, id](QPointF, Qt::KeyboardModifiers) {
                if (guard)
                    guard->tables().selectTable(id);
            };
            // A drag that begins on an unselected table selects it first.
            item.onDragStart = item.onClick;
            // The step keeps its own copies of W and H, since the reference captures of movable
            // last only for this pass of the loop.
            pcFrameDrag(item, layout, id, [W, H](LiveTable& table, QPointF d) { move(table, d.x() / W, d.y() / H); });
        };
        PcOverlayItem body;
        body.key = key + QStringLiteral("_body");
        body.rect = rect;
        // Paints nothing: the body is there to be clicked and dragged, and the outline item shows
        // the frame.
        body.paint = [](QPainter&, const QRectF&) {};
        movable(body);
        out.push_back(std::move(body));

        PcOverlayItem tab;
        tab.key = key + QStringLiteral("_tab");
        QFont tabFont;
        tabFont.setPixelSize(11);
        tabFont.setBold(true);
        const QString word = QObject::tr("Table");
        const double tabW = 8 + 13 + 4 + QFontMetricsF(tabFont).horizontalAdvance(word) + 8;
        // The tab normally ends 2 px above the table. Near the top of the canvas it stops at 0 and
        // may overlap the table.
        tab.rect = QRectF(rect.left(), std::max(0.0, rect.top() - kTabLift), tabW, kTabH);
        tab.paint = [accent, selected, tabFont, word](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = accent;
            if (!selected)
                fill.setAlphaF(0.75);
            QPainterPath path;
            path.addRoundedRect(r, 4, 4);
            p.fillPath(path, fill);
            ZqIcon(ZqIcon::Glyph::listNumbered).paint(p, QRectF(r.left() + 8, r.top() + (r.height() - 13) / 2, 13, 13), 13,
                                                     Qt::white);
            p.setFont(tabFont);
            p.setPen(Qt::white);
            p.drawText(QRectF(r.left() + 25, r.top(), r.width() - 25, r.height()), Qt::AlignLeft | Qt::AlignVCenter, word);
        };
        movable(tab);
        out.push_back(std::move(tab));
        if (!selected)
            continue;

        // Shares of the height from top to bottom. The first belongs to the header and the last to
        // the footer when those are switched on; the rest are body rows.
        const std::vector<double> vf = LiveTable::norm(t.vWeights());
        const double head = t.header && !vf.empty() ? vf.front() : 0;
        const double foot = t.footer && !vf.empty() ? vf.back() : 0;
        const double bodyTop = rect.top() + head * rect.height();
        // A single row with both bands on counts as head and foot at once, so the difference is 1
        // - 1 - 1 = -1 and the clamp makes it 0.
        const double bodyH = tolerantClamp((1 - head - foot) * rect.height(), 0.0, rect.height());

        const std::vector<double> cf = t.colFractions();
        double run = 0;
        // run sums the fractions left of boundary j, so {0.5, 0.3, 0.2} puts lines at 0.5 and 0.8.
        // They span the body rows only and leave the bands to the split handles.
        for (int j = 1; j < static_cast<int>(cf.size()); ++j) {
            run += cf[static_cast<std::size_t>(j - 1)];
            PcOverlayItem col;
            col.key = QStringLiteral("%1_col%2").arg(key).arg(j);
            col.rect = QRectF(rect.left() + run * rect.width() - kHandle / 2, bodyTop, kHandle, bodyH);
            col.cursor = Qt::SplitHCursor;
            col.paint = pcLinePaint(accent, true);
            const double width = rect.width();
            pcFrameDrag(col, layout, id, [j, width](LiveTable& table, QPointF d) {
                if (width > 0)
                    columnDivider(table, j, d.x() / width);
            });
            out.push_back(std::move(col));
        }

        for (bool header : {true, false}) {
            const bool on = header ? t.header : t.footer;
            const QString& format = header ? t.headFmt : t.footFmt;
            if (!on || format == QLatin1String("text") || vf.empty())
                continue;
            const double D = (header ? head : foot) * rect.height();
            const double bandTop = header ? rect.top() : rect.top() + (1 - foot) * rect.height();
            const double s = header ? t.headSplit : t.footSplit;
            PcOverlayItem handle;
            handle.key = key + (header ? QStringLiteral("_split_head") : QStringLiteral("_split_foot"));
            if (format == QLatin1String("twoLine")) {
                handle.rect = QRectF(rect.left(), bandTop + s * D - kHandle / 2, rect.width(), kHandle);
                handle.cursor = Qt::SplitVCursor;
                handle.paint = pcLinePaint(accent, false);
            } else {
                // For imageText the split counts from the right edge: 0.3 puts the line at 0.7 of
                // the width.
                const double at = format == QLatin1String("imageText") ? 1 - s : s;
                handle.rect = QRectF(rect.left() + at * rect.width() - kHandle / 2, bandTop, kHandle, D);
                handle.cursor = Qt::SplitHCursor;
                handle.paint = pcLinePaint(accent, true);
            }
            const double width = rect.width();
            pcFrameDrag(handle, layout, id, [header, D, width](LiveTable& table, QPointF d) {
                split(table, header, d.x(), d.y(), D, width);
            });
            out.push_back(std::move(handle));
        }

        // The column loop left its sum in run. Row boundaries include the bands, so with a header
        // on, k = 1 is the line under it and dragging that line resizes the header too.
        run = 0;
        for (int k = 1; k < static_cast<int>(vf.size()); ++k) {
            run += vf[static_cast<std::size_t>(k - 1)];
            PcOverlayItem row;
            row.key = QStringLiteral("%1_row%2").arg(key).arg(k);
            row.rect = QRectF(rect.left(), rect.top() + run * rect.height() - kHandle / 2, rect.width(), kHandle);
            row.cursor = Qt::SplitVCursor;
            row.paint = pcLinePaint(accent, false);
            const double height = rect.height();
            pcFrameDrag(row, layout, id, [k, height](LiveTable& table, QPointF d) {
                if (height > 0)
                    rowDivider(table, k, d.y() / height);
            });
            out.push_back(std::move(row));
        }

        int n = 0;
        for (const PcGripSpot& spot : kPcTableGrips) {
            PcOverlayItem g;
            g.key = QStringLiteral("%1_grip%2").arg(key).arg(n++);
            // Each grip is centred on its spot and so reaches 6 px beyond the table's edge.
            g.rect = QRectF(rect.left() + spot.fx * rect.width() - kGrip / 2, rect.top() + spot.fy * rect.height() - kGrip / 2,
                            kGrip, kGrip);
            g.cursor = spot.cursor;
            g.paint = [accent](QPainter& p, const QRectF& r) {
                p.setPen(QPen(accent, 2));
                p.setBrush(Qt::white);
                p.drawRect(r.adjusted(1, 1, -1, -1));
            };
            const PcGrip which = spot.grip;
            pcFrameDrag(g, layout, id, [which, W, H](LiveTable& table, QPointF d) { grip(table, which, d.x() / W, d.y() / H); });
            out.push_back(std::move(g));
        }
    }
    return out;
}
