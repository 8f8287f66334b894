/*
 * Stacks the preview picture over a column that holds a health meter while on air and one bar for
 * each playing box. Each studio change runs rebuildUnder(), which sums up what the column should
 * hold in a key and replaces the widgets only when that key differs. The widgets come from the
 * layout's hooks, or from a painted strip where a hook is unset or returns null. Positions are set
 * by hand: setPictureSize() places the surface and puts the column directly below it, so it has to
 * run again whenever the column's height changes.
 */
#include "app/screens/live_studio/canvas/pc_preview_stage.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/canvas_view.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_menu.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/clear_layout_later.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace {
namespace pc_preview_stage_parts {

// A strip drawn by a function: the stand-ins of the meter and the player bars.
class PaintedStrip : public QWidget {
public:
    PaintedStrip(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : QWidget(parent)
        , paint_(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The function runs at every repaint, so whatever it reads through a pointer is as fresh
        // as the last paint.
        paint_(p, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> paint_;
};

} // namespace pc_preview_stage_parts
} // namespace

namespace pps2 = pc_preview_stage_parts;

PcPreviewStage::PcPreviewStage(PcLayout& layout, engine_qt::Embedding* embedding, bool stage, QWidget* parent)
    : QWidget(parent)
    , layout_(layout)
{
    setObjectName(QStringLiteral("pcPreviewStage"));
    surface_ = new PcPreviewSurface(layout, embedding, stage, this);
    under_ = new QWidget(this);
    underColumn_ = new QVBoxLayout(under_);
    underColumn_->setContentsMargins(0, 0, 0, 0);
    underColumn_->setSpacing(0);
    // The surface and the column must exist before the first rebuildUnder(), which fills the one
    // and reads the size of the other.
    connect(&layout_.screen(), &LiveStudio::studioChanged, this, [this] { rebuildUnder(); });
    rebuildUnder();
}

std::vector<int> PcPreviewStage::playerBarWins() const
{
    // An unset hook means no bars. Sorting makes the key below independent of the order the hook
    // reports, so a mere reordering does not replace the widgets.
    std::vector<int> wins = layout_.playerBarWins ? layout_.playerBarWins() : std::vector<int>();
    std::sort(wins.begin(), wins.end());
    return wins;
}

double PcPreviewStage::underH() const
{
    return canvasUnderPreviewH(layout_.state().onAir, static_cast<int>(playerBarWins().size()));
}

void PcPreviewStage::setPictureSize(int w, int h)
{
    surface_->setGeometry(0, 0, w, h);
    under_->setGeometry(0, h, w, static_cast<int>(underH()));
}

void PcPreviewStage::rebuildUnder()
{
    const LiveStudioState& s = layout_.state();
    const std::vector<int> wins = playerBarWins();
    // On air with boxes 2 and 0 playing the key is "meter,0,2"; off air the first part is empty
    // and it becomes ",0,2". The two therefore differ even with the same bars.
    QStringList parts{s.onAir ? QStringLiteral("meter") : QString()};
    for (int w : wins)
        parts << QString::number(w);
    const QString key = parts.join(QLatin1Char(','));
    // Rebuilt only when what lies under the picture changed, so a bar keeps its widget.
    if (key == underKey_)
        return;
    underKey_ = key;
    // A bar's own button may be what changed them.
    clearLayoutLater(underColumn_);
    if (s.onAir) {
        QWidget* meter = layout_.healthMeter ? layout_.healthMeter(under_) : nullptr;
        if (!meter) {
            PcLayout* pc = &layout_;
            meter = new pps2::PaintedStrip(
                [pc](QPainter& p, const QRectF& r) {
                    p.fillRect(r, QColor(0x12, 0x14, 0x18));
                    // Asked at paint time, with a full bar when there is no level hook. On a strip
                    // 208 px wide a level of 0.25 gives a bar of 50 px in amber; green starts
                    // above 0.5.
                    const double level = std::clamp(pc->healthLevel ? pc->healthLevel() : 1.0, 0.0, 1.0);
                    const QRectF bar(r.left() + 4, r.center().y() - 2.5, (r.width() - 8) * level, 5);
                    QPainterPath path;
                    path.addRoundedRect(bar, 2.5, 2.5);
                    p.fillPath(path, QColor::fromRgba(level > 0.5 ? ZqColors::of().green : ZqColors::of().amber));
                },
                under_);
        }
        meter->setObjectName(QStringLiteral("pcHealthMeter"));
        meter->setFixedHeight(kMeterH);
        underColumn_->addWidget(meter);
    }
    for (int win : wins) {
        QWidget* bar = layout_.playerBar ? layout_.playerBar(win, under_) : nullptr;
        if (!bar) {
            const LiveScene* program = s.activeScene();
            // The scene, the index and the entry itself may each be absent; the label then carries
            // the number alone. Box 0 reads "Source 1".
            const bool has = program && win >= 0 && win < static_cast<int>(program->windows.size())
                             && program->windows[static_cast<std::size_t>(win)];
            const QString label = QObject::tr("Source %1").arg(win + 1)
                                  + (has ? QStringLiteral(" · ") + PcBoxMenu::sourceLabel(*program->windows[static_cast<std::size_t>(win)])
                                         : QString());
            // The label is captured by value, so the strip holds no reference to a scene that may
            // be replaced.
            bar = new pps2::PaintedStrip(
                [label](QPainter& p, const QRectF& r) {
                    p.fillRect(r, QColor(0x1A, 0x1D, 0x23));
                    ZqIcon(ZqIcon::Glyph::play).paint(p, QRectF(r.left() + 6, r.top() + 7, 20, 20), 16, Qt::white);
                    QFont font;
                    font.setPixelSize(11);
                    p.setFont(font);
                    p.setPen(QColor(255, 255, 255, 200));
                    p.drawText(r.adjusted(32, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
                },
                under_);
        }
        bar->setObjectName(QStringLiteral("pcPlayerBar%1").arg(win));
        bar->setFixedHeight(kPlayerBarH);
        underColumn_->addWidget(bar);
    }
    // The picture keeps its size; this call gives the column its new height, which follows from
    // the number of bars and the on-air state.
    setPictureSize(surface_->width(), surface_->height());
}
