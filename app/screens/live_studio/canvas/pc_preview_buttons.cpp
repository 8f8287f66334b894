/*
 * Small painted buttons that change the studio state directly and draw themselves from it. A click
 * runs press(), which alters the state or starts a turn of the orientation, and then refresh()
 * brings the text, tooltip and enabled flag into line and asks for a repaint. paintEvent() reads
 * the state again instead of keeping a copy, so a button that nobody refreshes can show old words
 * until the next refresh(). The row covers this by refreshing its buttons whenever it is shown.
 */
#include "app/screens/live_studio/canvas/pc_preview_buttons.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_icon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <qcoro/qcorotask.h>

PcPreviewButton::PcPreviewButton(PcLayout& layout, Kind kind, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , layout_(layout)
    , kind_(kind)
    , action_(std::move(action))
{
    // No keyboard focus, so pressing a button leaves the focus where it was, for instance in a
    // text field.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    switch (kind_) {
    case Kind::eye: setObjectName(QStringLiteral("pcEyeBtn")); setFixedSize(30, 30); break;
    case Kind::fullScreen: setObjectName(QStringLiteral("pcFullscreenBtn")); setFixedSize(30, 30); break;
    case Kind::shape: setObjectName(QStringLiteral("pcShapeBtn")); setFixedSize(44, 26); break;
    case Kind::circle: setObjectName(QStringLiteral("pcCircleBtn")); setFixedSize(34, 34); break;
    }
    connect(this, &QAbstractButton::clicked, this, [this] { press(); });
    refresh();
}

namespace {

// Refreshes its buttons whenever the desk places it again.
class PcPreviewButtonRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The state may have changed while the row was hidden, so the buttons catch up here.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        for (PcPreviewButton* button : findChildren<PcPreviewButton*>())
            button->refresh();
    }
};

} // namespace

QWidget* PcPreviewButton::row(PcLayout& layout, QWidget* parent)
{
    auto* row = new PcPreviewButtonRow(parent);
    row->setObjectName(QStringLiteral("pcPreviewButtons"));
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    // The circle is left out: it is the one kind that needs an action, and these get an empty one.
    for (const Kind kind : {Kind::eye, Kind::fullScreen, Kind::shape}) {
        auto* button = new PcPreviewButton(layout, kind, {}, row);
        buttons->addWidget(button);
        button->refresh();
    }
    return row;
}

void PcPreviewButton::press()
{
    LiveStudioState& s = layout_.state();
    switch (kind_) {
    case Kind::eye:
        s.canvas.hideControls = !s.canvas.hideControls;
        layout_.rebuild();
        break;
    case Kind::fullScreen:
        s.fullScreen = !s.fullScreen;
        layout_.rebuild();
        break;
    case Kind::shape: {
        // refresh() disables the button on air, but it may not have run since the output started,
        // so the state is asked again at the press itself.
        if (s.onAir)
            return;
        auto turning = layout_.screen().setOrientation(s.portrait() ? StudioOrientation::landscape : StudioOrientation::portrait);
        Q_UNUSED(turning);
        break;
    }
    case Kind::circle:
        if (action_)
            action_();
        break;
    }
    refresh();
}

void PcPreviewButton::refresh()
{
    const LiveStudioState& s = layout_.state();
    switch (kind_) {
    case Kind::eye:
        setToolTip(s.canvas.hideControls ? tr("Show controls") : tr("Hide controls"));
        break;
    case Kind::fullScreen:
        setToolTip(s.fullScreen ? tr("Exit full screen") : tr("Full screen preview"));
        break;
    case Kind::shape:
        // The text names the shape in use and the tooltip the one a tap leads to: in portrait they
        // read 9:16 and 16:9.
        setText(s.portrait() ? QStringLiteral("9:16") : QStringLiteral("16:9"));
        setToolTip(s.portrait() ? tr("Tap for 16:9") : tr("Tap for 9:16"));
        setEnabled(!s.onAir);
        break;
    case Kind::circle:
        break;
    }
    // Setting a tooltip does not repaint, and the eye and full-screen pictures depend on the
    // state, so the repaint is asked for here.
    update();
}

void PcPreviewButton::paintEvent(QPaintEvent*)
{
    const ZqColors& colors = ZqColors::of(this);
    const LiveStudioState& s = layout_.state();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel in from the edge, so that the outline and its smoothed rim are not cut off by the
    // widget's bounds.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor ink = QColor::fromRgba(colors.text);
    const QColor accent = QColor::fromRgba(colors.accent);
    switch (kind_) {
    case Kind::eye: {
        const bool hidden = s.canvas.hideControls;
        ZqIcon(ZqIcon::Glyph::eye).paint(p, box, 22, hidden ? accent : ink);
        if (hidden) {
            p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(box.topLeft() + QPointF(6, 6), box.bottomRight() - QPointF(6, 6));
        }
        break;
    }
    case Kind::fullScreen: {
        // Corners pointing out, or in while in full screen.
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF b = box.adjusted(6, 6, -6, -6);
        const double k = 5;
        const bool in = s.fullScreen;
        // sx and sy point from a corner towards the middle. Top left on the 30 px button: c is (7,
        // 7); outwards the tip stays there with arms to (12, 7) and (7, 12), while inwards the tip
        // moves to (12, 12) and the arms run back to (7, 12) and (12, 7).
        const auto corner = [&](QPointF c, double sx, double sy) {
            const QPointF tip = in ? c + QPointF(sx * k, sy * k) : c;
            p.drawLine(tip, tip + QPointF(in ? -sx * k : sx * k, 0));
            p.drawLine(tip, tip + QPointF(0, in ? -sy * k : sy * k));
        };
        corner(b.topLeft(), 1, 1);
        corner(b.topRight(), -1, 1);
        corner(b.bottomLeft(), 1, -1);
        corner(b.bottomRight(), -1, -1);
        break;
    }
    case Kind::shape: {
        const QColor c = s.onAir ? QColor::fromRgba(colors.textMuted) : ink;
        p.setPen(QPen(c, 1.2));
        p.drawRoundedRect(box, 5, 5);
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, text());
        break;
    }
    case Kind::circle: {
        QPainterPath path;
        path.addEllipse(box);
        p.fillPath(path, QColor::fromRgba(colors.panelHi));
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = box.center();
        // An arrow to the left: a 12 px shaft through the centre and two head strokes from its
        // left end.
        p.drawLine(c + QPointF(6, 0), c - QPointF(6, 0));
        p.drawLine(c - QPointF(6, 0), c + QPointF(-1, -5));
        p.drawLine(c - QPointF(6, 0), c + QPointF(-1, 5));
        break;
    }
    }
}
