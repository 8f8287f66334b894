/*
 * A strip of tool buttons that sets the canvas's hand, lock and zoom state. Clicks write to the
 * layout's edit state or call its zoom methods and leave the buttons' own look alone; refresh()
 * reads that state back and sets the highlights, the lock tooltip and the zoom label. Buttons are
 * found by object name, so addTool() and tool() have to build the name the same way. The glyph
 * functions draw with whatever pen the button's paint event has set.
 */
#include "app/screens/live_studio/canvas/pc_view_tools.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_icon.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {
namespace pc_view_tools_parts {

using Glyph = void (*)(QPainter&, const QRectF&);

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor argb(std::uint32_t value)
{
    return QColor::fromRgba(value);
}

// A tool button drawing its own glyph (or text), active or not.
class ViewToolButton : public QAbstractButton {
public:
    ViewToolButton(Glyph glyph, QSize size, QWidget* parent)
        : QAbstractButton(parent)
        , glyph_(glyph)
    {
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
        // Clicking a tool leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }
    // Both flags are plain data written by refresh(); changing one shows only after an update().
    bool active = false;
    bool accentText = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& colors = ZqColors::of(this);
        const QColor accent = argb(colors.accent);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px outline on pixel centres, so it stays sharp and is
        // not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (active || underMouse()) {
            // Active wins over hover: a 14 % accent fill with an outline, against the plain panel
            // colour without one.
            QColor fill = active ? accent : argb(colors.panelHi);
            if (active)
                fill.setAlphaF(0.14);
            p.setBrush(fill);
            p.setPen(active ? QPen(accent, 1) : Qt::NoPen);
            p.drawRoundedRect(box, 6, 6);
        }
        const QColor ink = active || accentText ? accent : argb(colors.text);
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (glyph_) {
            const QRectF icon(QPointF(0, 0), QSizeF(19, 19));
            // rect().center() is in whole pixels, rounded down, and the icon's centre is at 9.5,
            // so the extra half pixel lands the icon on whole pixels. On a 30 × 28 button the
            // centre is 14, 13 and the 19 px icon starts at 5, 4.
            glyph_(p, icon.translated(rect().center() - icon.center() + QPointF(0.5, 0.5)));
            return;
        }
        // Reached only without a glyph, which is how the zoom button shows its percentage.
        QFont font = p.font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Glyph glyph_;
};

// The offsets are made for the 19 px square the button passes in: the tip sits at 5, 2 and the
// outline runs down the left edge, around the tail and back.
void arrowGlyph(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left() + 5, r.top() + 2);
    path.lineTo(r.left() + 5, r.bottom() - 3);
    path.lineTo(r.left() + 9, r.bottom() - 7);
    path.lineTo(r.left() + 12, r.bottom() - 1);
    path.lineTo(r.left() + 14, r.bottom() - 2);
    path.lineTo(r.left() + 11, r.bottom() - 8);
    path.lineTo(r.right() - 3, r.bottom() - 8);
    path.closeSubpath();
    p.drawPath(path);
}

void handGlyph(QPainter& p, const QRectF& r)
{
    // Four fingers over a palm.
    for (int i = 0; i < 4; ++i) {
        // The fingers stand at 4, 7.2, 10.4 and 13.6 from the left, the outer two starting 2 px
        // lower, and end 1 px inside the palm's top edge.
        const double x = r.left() + 4 + i * 3.2;
        p.drawLine(QPointF(x, r.top() + 3 + (i == 0 || i == 3 ? 2 : 0)), QPointF(x, r.top() + 10));
    }
    p.drawRoundedRect(QRectF(r.left() + 3, r.top() + 9, 11.5, 8), 3, 3);
}

void lockGlyph(QPainter& p, const QRectF& r)
{
    // ZqIcon takes its colour as an argument, so the ink is read back from the pen the button has
    // set.
    ZqIcon(ZqIcon::Glyph::lock).paint(p, r, 19, p.pen().color());
}

void minusGlyph(QPainter& p, const QRectF& r)
{
    p.drawLine(QPointF(r.left() + 4, r.center().y()), QPointF(r.right() - 4, r.center().y()));
}

void plusGlyph(QPainter& p, const QRectF& r)
{
    minusGlyph(p, r);
    p.drawLine(QPointF(r.center().x(), r.top() + 4), QPointF(r.center().x(), r.bottom() - 4));
}

void fitGlyph(QPainter& p, const QRectF& r)
{
    // Four corner brackets.
    const QRectF b = r.adjusted(3, 4, -3, -4);
    // In a 19 px icon the frame is 13 × 11, so arms of 4 leave gaps of 5 across and 3 down between
    // the brackets.
    const double k = 4;
    p.drawPolyline(QPolygonF({b.topLeft() + QPointF(0, k), b.topLeft(), b.topLeft() + QPointF(k, 0)}));
    p.drawPolyline(QPolygonF({b.topRight() - QPointF(k, 0), b.topRight(), b.topRight() + QPointF(0, k)}));
    p.drawPolyline(QPolygonF({b.bottomLeft() - QPointF(0, k), b.bottomLeft(), b.bottomLeft() + QPointF(k, 0)}));
    p.drawPolyline(QPolygonF({b.bottomRight() - QPointF(k, 0), b.bottomRight(), b.bottomRight() - QPointF(0, k)}));
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 18);
    // The colour is written with its alpha, as name() alone would drop it and make a translucent
    // border solid.
    line->setStyleSheet(QStringLiteral("background:%1;").arg(argb(ZqColors::of(parent).border).name(QColor::HexArgb)));
    return line;
}

} // namespace pc_view_tools_parts
} // namespace

namespace pvt = pc_view_tools_parts;

PcViewTools::PcViewTools(PcLayout& layout, QWidget* parent)
    : QWidget(parent)
    , layout_(layout)
{
    setObjectName(QStringLiteral("pcViewTools"));
    // Giving the layout `this` installs it on the widget, which addTool() relies on when it
    // appends through layout(). The order of the calls below is therefore the order on screen.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    connect(addTool(QStringLiteral("select"), tr("Select (V) — Ctrl + wheel resizes the selected item"), pvt::arrowGlyph),
            &QAbstractButton::clicked, this, [this] {
                layout_.edit().handTool = false;
                layout_.rebuild();
            });
    connect(addTool(QStringLiteral("hand"), tr("Hand: drag to move, wheel to zoom (H) — or hold Ctrl"), pvt::handGlyph),
            &QAbstractButton::clicked, this, [this] {
                layout_.edit().handTool = true;
                layout_.rebuild();
            });
    connect(addTool(QStringLiteral("lock"), QString(), pvt::lockGlyph), &QAbstractButton::clicked, this, [this] {
        layout_.edit().lockScrollClock = !layout_.edit().lockScrollClock;
        layout_.rebuild();
    });
    row->addWidget(pvt::divider(this));
    connect(addTool(QStringLiteral("out"), tr("Zoom out (Ctrl + -)"), pvt::minusGlyph), &QAbstractButton::clicked, this,
            [this] { layout_.zoomTo(layout_.edit().zoom / kZoomStep); });
    // zoomMenu_ is created further down; the handler reads it only on a click, after the
    // constructor has finished.
    connect(addTool(QStringLiteral("zoom"), tr("Zoom"), nullptr), &QAbstractButton::clicked, this,
            [this] { zoomMenu_->popup(tool(QStringLiteral("zoom"))->mapToGlobal(QPoint(0, height()))); });
    connect(addTool(QStringLiteral("in"), tr("Zoom in (Ctrl + =)"), pvt::plusGlyph), &QAbstractButton::clicked, this,
            [this] { layout_.zoomTo(layout_.edit().zoom * kZoomStep); });
    connect(addTool(QStringLiteral("fit"), tr("Fit (Ctrl + 0)"), pvt::fitGlyph), &QAbstractButton::clicked, this,
            [this] { layout_.zoomFit(); });
    row->addWidget(pvt::divider(this));

    zoomMenu_ = new QMenu(this);
    zoomMenu_->setObjectName(QStringLiteral("pcZoomMenu"));
    zoomMenu_->addAction(tr("Fit (Ctrl + 0)"), this, [this] { chooseZoom(1.0); });
    zoomMenu_->addSeparator();
    // 100 % is left out of the list because the Fit entry above already stands for 1.0.
    for (double value : {0.5, 0.75, 1.5, 2.0, 3.0, 4.0})
        zoomMenu_->addAction(zoomLabel(value), this, [this, value] { chooseZoom(value); });
    // Must come last: refresh() uses the select, hand, lock and zoom buttons without a null check.
    refresh();
}

QAbstractButton* PcViewTools::addTool(const QString& name, const QString& tooltip, void (*glyph)(QPainter&, const QRectF&))
{
    auto* button = new pvt::ViewToolButton(glyph, name == QLatin1String("zoom") ? QSize(46, 22) : QSize(30, 28), this);
    button->setObjectName(QStringLiteral("pcView_") + name);
    button->setToolTip(tooltip);
    layout()->addWidget(button);
    return button;
}

QAbstractButton* PcViewTools::tool(const QString& name) const
{
    // The search goes by the base class because ViewToolButton has no Q_OBJECT for findChild to
    // tell it by.
    return findChild<QAbstractButton*>(QStringLiteral("pcView_") + name);
}

QString PcViewTools::zoomLabel(double zoom)
{
    // Rounding rather than truncating matters: 0.29 * 100 comes out just under 29 in binary and
    // would otherwise read 28%.
    return QString::number(std::lround(zoom * 100)) + QLatin1Char('%');
}

void PcViewTools::chooseZoom(double value)
{
    // The exact comparison holds because the menu passes the literal 1.0, not a computed value.
    if (value == 1.0)
        layout_.zoomFit();
    else
        layout_.zoomTo(value);
}

void PcViewTools::refresh()
{
    const CanvasEditState& c = layout_.edit();
    // The highlight follows handOn(), not the handTool flag the clicks set, and exactly one of
    // select and hand is lit.
    const bool hand = layout_.handOn();
    const auto set = [this](const char* name, bool active) {
        // The cast relies on addTool() creating every button as a ViewToolButton.
        auto* button = static_cast<pvt::ViewToolButton*>(tool(QString::fromLatin1(name)));
        button->active = active;
        button->update();
    };
    set("select", !hand);
    set("hand", hand);
    set("lock", c.lockScrollClock);
    tool(QStringLiteral("lock"))->setToolTip(c.lockScrollClock ? tr("Scroll and clock are locked · click to unlock")
                                                               : tr("Lock scroll and clock"));
    auto* zoom = static_cast<pvt::ViewToolButton*>(tool(QStringLiteral("zoom")));
    zoom->setText(zoomLabel(c.zoom));
    // The label is compared, not the number, so the accent agrees with what is shown: 1.004 reads
    // 100% and stays plain, 1.006 reads 101% and is accented.
    zoom->accentText = zoomLabel(c.zoom) != QLatin1String("100%");
    zoom->update();
}
