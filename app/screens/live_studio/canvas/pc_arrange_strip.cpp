/*
 * Shows a wrapping row of buttons that act on the selected group of the edited scene. Each
 * studioChanged signal asks for a refresh, which joins the group's ids into a signature and
 * compares it with the one last shown; only a difference leads to build, which throws the old body
 * away and makes a new one. The size of the group and the kinds of its ids decide which buttons
 * appear. A click goes straight to the layout's PcArrange, so the strip keeps no arrangement state
 * of its own.
 */
#include "app/screens/live_studio/canvas/pc_arrange_strip.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_arrange.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_controls.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/flow_layout.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
namespace pc_arrange_strip_parts {

using Glyph = PcArrangeStrip::Glyph;

constexpr int kIconSize = 15;

struct StripButton {
    Glyph glyph;
    const char* tooltip;
    std::function<void(PcArrange&)> act;
};

// The pixmap is 30 × 30 device pixels with a ratio of 2, so the painter still works in 15 × 15
// units and the icon stays sharp on a dense screen.
QIcon glyphIcon(Glyph glyph, const QColor& ink)
{
    constexpr qreal kSharp = 2.0;
    QPixmap picture(qRound(kIconSize * kSharp), qRound(kIconSize * kSharp));
    picture.setDevicePixelRatio(kSharp);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    PcArrangeStrip::paintGlyph(p, glyph, kIconSize, ink);
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(picture);
}

QWidget* divider(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setFixedSize(1, 18);
    // A plain widget paints a style sheet's background only when asked to.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(ZqColors::of(parent).border).name(QColor::HexArgb)));
    return bar;
}

// One box or text in the group is enough; ids with another prefix do not bring up the order
// buttons by themselves.
bool ordersAny(const std::vector<QString>& ids)
{
    return std::any_of(ids.begin(), ids.end(), [](const QString& id) {
        return id.startsWith(QLatin1String("box:")) || id.startsWith(QLatin1String("text:"));
    });
}

} // namespace pc_arrange_strip_parts
} // namespace

namespace pas = pc_arrange_strip_parts;

PcArrangeStrip::PcArrangeStrip(PcLayout& layout, QWidget* parent)
    : QWidget(parent)
    , layout_(layout)
{
    setObjectName(QStringLiteral("pcArrangeStrip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Rebuilds of the screen come in bursts during a drag: one look per turn.
    connect(&layout_.screen(), &LiveStudio::studioChanged, this,
            [this] { turn_.request(this, [this] { refresh(); }); });
    // The signal only reports later changes, so the group that exists already is picked up here.
    refresh();
}

// The ids in group order, such as "box:0|text:2"; empty both without an edited scene and for an
// empty group. The same ids in another order count as a change.
QString PcArrangeStrip::signature() const
{
    const LiveScene* scene = layout_.draft();
    if (!scene)
        return {};
    QStringList ids;
    for (const QString& id : layout_.arrange().groupIds(*scene))
        ids << id;
    return ids.join(QLatin1Char('|'));
}

void PcArrangeStrip::refresh()
{
    const QString now = signature();
    // An empty group has no body, so a missing body is accepted only together with an empty
    // signature.
    if (now == shown_ && (body_ || now.isEmpty()))
        return;
    shown_ = now;
    build();
}

void PcArrangeStrip::build()
{
    // deleteLater keeps the old widgets alive until control is back in the event loop, so a build
    // reached from one of their own clicks does not destroy the button in use; hiding takes them
    // off the screen until then.
    if (body_) {
        body_->hide();
        body_->deleteLater();
        // paintEvent tests this pointer, so it must not keep pointing at a body that is about to
        // go.
        body_ = nullptr;
    }
    const LiveScene* scene = layout_.draft();
    const std::vector<QString> ids = scene ? layout_.arrange().groupIds(*scene) : std::vector<QString>{};
    if (ids.empty()) {
        setFixedHeight(0);
        return;
    }
    // setFixedHeight(0) pins both the minimum and the maximum, so both are released before a new
    // body can take up height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    body_ = new QWidget(this);
    auto* flow = new FlowLayout(body_, 4, 4);
    flow->setContentsMargins(10, 6, 10, 7);
    const ZqColors& c = ZqColors::of(this);
    // A single item gets no count but still has the alignment buttons.
    if (ids.size() >= 2) {
        auto* count = new QLabel(tr("%1 selected").arg(ids.size()), body_);
        count->setObjectName(QStringLiteral("pcArrangeCount"));
        count->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 11.5px;")
                                 .arg(QColor::fromRgba(c.accent).name()));
        count->setFixedHeight(24);
        flow->addWidget(count);
    }
    // The handlers run long after build has returned, so they hold the layout's address and a copy
    // of the action, not references to locals; the PcArrange is fetched at the click.
    PcLayout* pc = &layout_;
    const auto add = [&](Glyph glyph, const QString& tooltip, std::function<void(PcArrange&)> act) {
        QWidget* button = PcBoxControls::icon(ZqIcon(pas::glyphIcon(glyph, QColor::fromRgba(c.text))), tooltip,
                                              [pc, act] { act(pc->arrange()); }, body_);
        button->setObjectName(QStringLiteral("pcArrange_") + tooltip);
        flow->addWidget(button);
    };
    add(Glyph::alignLeft, tr("Align left"), [](PcArrange& a) { a.align(PcAlign::left); });
    add(Glyph::alignCentre, tr("Align centre"), [](PcArrange& a) { a.align(PcAlign::hCentre); });
    add(Glyph::alignRight, tr("Align right"), [](PcArrange& a) { a.align(PcAlign::right); });
    add(Glyph::alignTop, tr("Align top"), [](PcArrange& a) { a.align(PcAlign::top); });
    add(Glyph::alignMiddle, tr("Align middle"), [](PcArrange& a) { a.align(PcAlign::vMiddle); });
    add(Glyph::alignBottom, tr("Align bottom"), [](PcArrange& a) { a.align(PcAlign::bottom); });
    // Even spacing needs an item between two outer ones, hence three.
    if (ids.size() >= 3) {
        flow->addWidget(pas::divider(body_));
        add(Glyph::spreadAcross, tr("Space evenly across"), [](PcArrange& a) { a.distribute(true); });
        add(Glyph::spreadDown, tr("Space evenly down"), [](PcArrange& a) { a.distribute(false); });
    }
    if (pas::ordersAny(ids)) {
        flow->addWidget(pas::divider(body_));
        add(Glyph::front, tr("Bring to front (Ctrl+Shift+])"), [](PcArrange& a) { a.order(QStringLiteral("top")); });
        add(Glyph::forward, tr("Bring forward (Ctrl+])"), [](PcArrange& a) { a.order(QStringLiteral("up")); });
        add(Glyph::backward, tr("Send backward (Ctrl+[)"), [](PcArrange& a) { a.order(QStringLiteral("down")); });
        add(Glyph::back, tr("Send to back (Ctrl+Shift+[)"), [](PcArrange& a) { a.order(QStringLiteral("bottom")); });
    }
    layout()->addWidget(body_);
    body_->show();
    updateGeometry();
}

// The line lies within the body's 7 px bottom margin, where the flow places no button.
void PcArrangeStrip::paintEvent(QPaintEvent*)
{
    if (!body_)
        return;
    QPainter p(this);
    p.fillRect(QRectF(0, height() - 1, width(), 1), QColor::fromRgba(ZqColors::of(this).border));
}

void PcArrangeStrip::paintGlyph(QPainter& p, Glyph glyph, double size, const QColor& ink)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const double u = s / 15.0;
    p.setPen(QPen(ink, 1.4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const auto bar = [&](double x, double y, double w, double h) {
        p.fillRect(QRectF(x * u, y * u, w * u, h * u), ink);
    };
    const auto line = [&](double x1, double y1, double x2, double y2) { p.drawLine(QPointF(x1 * u, y1 * u), QPointF(x2 * u, y2 * u)); };
    // The barbs start 3 units to each side and 3.5 units back from the tip. For arrow(7.5, 1.5,
    // 13.5, true) the tip is at y = 1.5 and the barbs start at y = 5; pointing down, the tip is at
    // 13.5 and they start at 10.
    const auto arrow = [&](double x, double top, double bottom, bool up) {
        line(x, top, x, bottom);
        const double tip = up ? top : bottom;
        const double back = up ? 3.5 : -3.5;
        line(x - 3, tip + back, x, tip);
        line(x + 3, tip + back, x, tip);
    };
    switch (glyph) {
    case Glyph::alignLeft:
        line(1.5, 1, 1.5, 14); bar(3.5, 3, 9, 3); bar(3.5, 9, 6, 3); break;
    case Glyph::alignCentre:
        line(7.5, 1, 7.5, 14); bar(2.5, 3, 10, 3); bar(4, 9, 7, 3); break;
    case Glyph::alignRight:
        line(13.5, 1, 13.5, 14); bar(2.5, 3, 9, 3); bar(5.5, 9, 6, 3); break;
    case Glyph::alignTop:
        line(1, 1.5, 14, 1.5); bar(3, 3.5, 3, 9); bar(9, 3.5, 3, 6); break;
    case Glyph::alignMiddle:
        line(1, 7.5, 14, 7.5); bar(3, 2.5, 3, 10); bar(9, 4, 3, 7); break;
    case Glyph::alignBottom:
        line(1, 13.5, 14, 13.5); bar(3, 2.5, 3, 9); bar(9, 5.5, 3, 6); break;
    case Glyph::spreadAcross:
        line(1.5, 1, 1.5, 14); line(13.5, 1, 13.5, 14); bar(5.5, 4, 4, 7); break;
    case Glyph::spreadDown:
        line(1, 1.5, 14, 1.5); line(1, 13.5, 14, 13.5); bar(4, 5.5, 7, 4); break;
    // The second chevron on the shaft is what tells this from the one-step arrow; back does the
    // same, pointing down.
    case Glyph::front:
        arrow(7.5, 1.5, 13.5, true); line(4.5, 9, 7.5, 5.5); line(10.5, 9, 7.5, 5.5); break;
    case Glyph::forward:
        arrow(7.5, 2, 13, true); break;
    case Glyph::backward:
        arrow(7.5, 2, 13, false); break;
    case Glyph::back:
        arrow(7.5, 1.5, 13.5, false); line(4.5, 6, 7.5, 9.5); line(10.5, 6, 7.5, 9.5); break;
    }
    p.restore();
}
