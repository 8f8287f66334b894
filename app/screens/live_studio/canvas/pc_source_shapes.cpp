/*
 * Works out where a source's picture lies inside its box and lets the operator stretch it there by
 * hand. Polling the live service's status fills a map from window index to picture shape; the
 * geometry reads that map, and the handles and drag steps rest on the geometry. A drag step
 * changes the source, rebuilds the layout and pushes the transform, and the release saves the
 * scenes. Requests go out only while free size is in effect or a box is being cropped.
 */
#include "app/screens/live_studio/canvas/pc_source_shapes.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_source.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_logger.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

namespace {
namespace pc_source_shapes_parts {

constexpr QLatin1String kFreeSizeKey("freesize_");

// A reported shape: a number, or a number written as text; 0 when neither.
double shapeValue(const nlohmann::json& v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return 0;
}

} // namespace pc_source_shapes_parts
} // namespace

namespace pss = pc_source_shapes_parts;

PcSourceShapes::PcSourceShapes(PcLayout& layout) : layout_(layout) {}

std::optional<QRectF> PcSourceShapes::drawnRect(const LiveSource& s, double W, double H, std::optional<double> ar)
{
    if (W <= 1 || H <= 1)
        return std::nullopt;
    // Zoom and stretch are held to 0.05 to 20, so a stored 0 still yields a rectangle with some
    // size.
    const double z = std::clamp(s.scale, 0.05, 20.0);
    const double sx = std::clamp(s.stretchX, 0.05, 20.0);
    const double sy = std::clamp(s.stretchY, 0.05, 20.0);
    // The box and the crop fractions alone give the size here, so no shape is needed. With W =
    // 100, cropL = 0.2 and nothing else set, the whole picture is 100 / 0.8 = 125 wide and starts
    // at -25, which puts the kept part exactly on 0 to 100.
    if (s.srcFit == 2) {
        // The kept part of a cropped picture fills the box.
        const double vx = std::max(1 - s.cropL - s.cropR, 0.05);
        const double vy = std::max(1 - s.cropT - s.cropB, 0.05);
        const double width = W / vx * z * sx;
        const double height = H / vy * z * sy;
        // Uneven crops shift the picture by half their difference, which centres the kept part
        // instead of the whole. The offsets count in box widths and heights.
        const double left = (W - width) / 2 + (s.cropR - s.cropL) / 2 * width + s.offX * W;
        const double top = (H - height) / 2 + (s.cropB - s.cropT) / 2 * height + s.offY * H;
        return QRectF(left, top, width, height);
    }
    const double a = ar.value_or(0);
    if (!(a > 0))
        return std::nullopt;
    double width = W;
    double height = W / a;
    if (a > W / H) {
        height = H;
        width = a * H;
    }
    if (s.srcFit == 1) {
        // Up to here the size covers the box: shape 2 in a 100 × 100 box gives 200 × 100. Fitting
        // shrinks that by k = 0.5 to 100 × 50.
        const double k = std::min(W / width, H / height);
        width *= k;
        height *= k;
    }
    width *= z * sx;
    height *= z * sy;
    return QRectF((W - width) / 2 + s.offX * W, (H - height) / 2 + s.offY * H, width, height);
}

std::optional<QRectF> PcSourceShapes::drawnSourceRect(const LiveSource& source, int window, double W, double H,
                                                      std::optional<double> ar) const
{
    // A shape passed in wins over the reported one, even when it is 0. With neither, a cropped
    // source still gets a rectangle and the other fits get none.
    if (!ar) {
        const auto known = shapes_.find(window);
        if (known != shapes_.end())
            ar = known->second;
    }
    return drawnRect(source, W, H, ar);
}

bool PcSourceShapes::freeSizeOn() const
{
    return freeSize_ && !layout_.state().desk.studioMode;
}

bool PcSourceShapes::pollWanted() const
{
    return freeSizeOn() || layout_.edit().cropBox.has_value();
}

void PcSourceShapes::setFreeSize(bool on)
{
    freeSize_ = on;
    layout_.rebuild();
    restartPoll();
}

void PcSourceShapes::restartPoll()
{
    timer_.reset();
    if (!pollWanted())
        return;
    // Asks at once, so shapes need not wait for the first tick. Dropping the QCoro task object
    // does not cancel the request.
    auto polling = pollSrcShapes();
    Q_UNUSED(polling);
    timer_ = LivePollClock::every(kPollMs, [this] {
        auto next = pollSrcShapes();
        Q_UNUSED(next);
    });
}

QCoro::Task<void> PcSourceShapes::pollSrcShapes()
{
    // A slow engine would otherwise pile up one request per tick.
    if (polling_ || !pollWanted() || !layout_.screen().isVisible())
        co_return;
    polling_ = true;
    // The layout can be destroyed while the request is out, so this pointer is tested before any
    // member is touched again.
    QPointer<PcLayout> alive(&layout_);
    auto asking = LiveStreamService::status();
    const std::optional<nlohmann::json> status = co_await asking;
    if (!alive)
        co_return;
    // Cleared before the early returns below; otherwise one failed answer would block all later
    // requests.
    polling_ = false;
    if (!layout_.screen().isVisible() || !status || !status->is_object())
        co_return;
    const auto found = status->find("srcAR");
    if (found != status->end())
        readSrcShapes(*found);
}

void PcSourceShapes::readSrcShapes(const nlohmann::json& value)
{
    if (!value.is_object())
        return;
    bool changed = false;
    // Holds the windows with a usable shape in this report. A bad entry is left out, so a window
    // that sends 0 or unreadable text loses its earlier shape too, and an empty object clears the
    // map.
    std::set<int> seen;
    for (auto it = value.begin(); it != value.end(); ++it) {
        bool ok = false;
        const int index = QString::fromStdString(it.key()).trimmed().toInt(&ok);
        const double shape = pss::shapeValue(it.value());
        if (!ok || !(shape > 0) || !std::isfinite(shape))
            continue;
        seen.insert(index);
        const auto stored = shapes_.find(index);
        if (stored == shapes_.end() || stored->second != shape) {
            shapes_[index] = shape;
            changed = true;
        }
    }
    for (auto it = shapes_.begin(); it != shapes_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        it = shapes_.erase(it);
        changed = true;
    }
    // Most reports repeat the last one, so the layout is rebuilt only when a shape was added,
    // changed or dropped.
    if (changed && layout_.screen().isVisible() && pollWanted())
        layout_.rebuild();
}

std::vector<PcOverlayItem> PcSourceShapes::freeSizeHandles(int window, double W, double H)
{
    std::vector<PcOverlayItem> out;
    const LiveSource* source = pcStageSource(layout_.state(), window);
    if (!source)
        return out;
    // Until a shape is known, the handles sit on the box's own edges.
    const QRectF r = drawnSourceRect(*source, window, W, H).value_or(QRectF(0, 0, W, H));
    struct Side {
        int sx, sy;
    };
    static constexpr Side kSides[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    PcLayout* pc = &layout_;
    int k = 0;
    for (const Side& side : kSides) {
        // Direction 0 means the middle of that side. The clamp below keeps its upper bound at 11
        // or more because std::clamp needs ordered bounds; in a box 15 px wide each handle has x =
        // 11.
        const double x = side.sx < 0 ? r.left() : side.sx > 0 ? r.right() : r.center().x();
        const double y = side.sy < 0 ? r.top() : side.sy > 0 ? r.bottom() : r.center().y();
        // A picture far larger than its box still shows its handles inside the box.
        const QPointF c(std::clamp(x, 11.0, std::max(W - 11, 11.0)), std::clamp(y, 11.0, std::max(H - 11, 11.0)));
        PcOverlayItem handle;
        handle.key = pss::kFreeSizeKey + QStringLiteral("%1_%2").arg(window).arg(k++);
        handle.rect = QRectF(c.x() - 11, c.y() - 11, 22, 22);
        if (side.sx != 0 && side.sy != 0)
            handle.cursor = side.sx == side.sy ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        else
            handle.cursor = side.sx != 0 ? Qt::SizeHorCursor : Qt::SizeVerCursor;
        handle.paint = [accent](QPainter& p, const QRectF& hit) {
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF square(hit.center() - QPointF(6, 6), QSizeF(12, 12));
            QPainterPath shadow;
            shadow.addRoundedRect(square.translated(0, 1).adjusted(-1, -1, 1, 1), 3, 3);
            p.fillPath(shadow, QColor(0, 0, 0, 60));
            p.setPen(QPen(accent, 2));
            p.setBrush(Qt::white);
            p.drawRoundedRect(square.adjusted(1, 1, -1, -1), 2, 2);
        };
        const int sx = side.sx, sy = side.sy;
        handle.onDragMove = [pc, window, sx, sy, W, H](QPointF d, QPointF, Qt::KeyboardModifiers) {
            pc->sourceShapes().stretchSource(window, d, sx, sy, W, H);
        };
        // The steps themselves are not saved, so the release does it. The catch keeps an encoding
        // error from escaping into Qt's event handling.
        handle.onDragEnd = [pc](QPointF, Qt::KeyboardModifiers) {
            try {
                pc->screen().saveScenes();
            } catch (const std::exception& e) {
                AppLogger::warn(QStringLiteral("LiveCanvas"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
            }
        };
        out.push_back(std::move(handle));
    }
    return out;
}

bool PcSourceShapes::isFreeSizeHandle(const PcOverlayItem& item)
{
    return item.key.startsWith(pss::kFreeSizeKey);
}

void PcSourceShapes::stretchSource(int window, QPointF delta, int sx, int sy, double W, double H)
{
    LiveSource* src = pcStageSource(layout_.state(), window);
    if (!src)
        return;
    const QRectF drawn = drawnSourceRect(*src, window, W, H).value_or(QRectF(0, 0, W, H));
    // The floor of 8 px prevents a division by zero and keeps a tiny picture from growing wildly
    // on a small move.
    const double dw = std::clamp(drawn.width(), 8.0, 100000.0);
    const double dh = std::clamp(drawn.height(), 8.0, 100000.0);
    if (sx != 0 && W > 1) {
        // With W and the drawn width both 200 and no crop, pulling the right handle by 20 px
        // multiplies stretchX by 1.1 and adds 20 / 400 = 0.05 to offX. The picture becomes 220
        // wide and its centre moves 10 px, so the left edge stays. For the left handle sx is -1,
        // so moving left widens.
        src->stretchX = std::clamp(src->stretchX * std::clamp(1 + sx * delta.x() / dw, 0.5, 2.0), 0.1, 6.0);
        src->offX = std::clamp(src->offX + delta.x() / (2 * W), -1.5, 1.5);
    }
    if (sy != 0 && H > 1) {
        src->stretchY = std::clamp(src->stretchY * std::clamp(1 + sy * delta.y() / dh, 0.5, 2.0), 0.1, 6.0);
        src->offY = std::clamp(src->offY + delta.y() / (2 * H), -1.5, 1.5);
    }
    layout_.rebuild();
    layout_.pushSourceTransform(window, *src);
}

std::optional<PcOverlayItem> PcSourceShapes::hintChip(int window, const QRectF& box, bool freeSize)
{
    if (box.width() < 40 || box.height() < 28)
        return std::nullopt;
    const bool worded = box.width() >= 150;
    const QString text = !worded ? QString() : freeSize ? QObject::tr("Pull an edge") : QObject::tr("Drag / pinch to size");
    QFont font;
    font.setPixelSize(10);
    // Padding 6, icon 12, gap 4 and text when worded, padding 6. The painter below uses the same
    // numbers, so both must change together.
    const double natural = 6 + 12 + (worded ? 4 + QFontMetricsF(font).horizontalAdvance(text) : 0) + 6;
    PcOverlayItem chip;
    chip.key = QStringLiteral("boxhint_%1").arg(window);
    // With free size on, the corner handle sits at the top left: the chip starts beside it.
    const double inset = freeSize ? 26 : 4;
    chip.rect = QRectF(box.left() + inset, box.top() + 4, std::max(0.0, std::min(natural, box.width() - inset - 4)), 20);
    chip.passThrough = true;
    chip.paint = [text, font, freeSize](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        p.fillPath(path, QColor(0, 0, 0, 138));
        const QRectF icon(r.left() + 6, r.center().y() - 6, 12, 12);
        if (freeSize)
            PcGlyphs::expand(p, icon, 12, Qt::white);
        else
            PcGlyphs::move(p, icon, 12, Qt::white);
        if (text.isEmpty())
            return;
        p.setFont(font);
        p.setPen(Qt::white);
        const QRectF words(icon.right() + 4, r.top(), std::max(0.0, r.right() - 6 - icon.right() - 4), r.height());
        p.drawText(words, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(text, Qt::ElideRight, words.width()));
    };
    return chip;
}
