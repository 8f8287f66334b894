/*
 * Builds the small widget trees that make up the panels. Number, slider, switch, drop-down and
 * colour rows all pass their control to field(), which puts the label in front, while list rows,
 * sections and buttons lay themselves out. Each factory returns a new widget without a parent, so
 * the caller must place it in a layout or otherwise own it. User input travels only outward
 * through the callback given at build time, and bringing a later value back into a control is the
 * caller's work.
 */
#include "app/screens/live_studio_workspace/studio_rows.h"

#include "app/data/icon_font_glyphs.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_text.h"

#include <qcoro/qcorotask.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <cmath>

namespace {

// Sizes are in logical pixels, as the panels are laid out.
QLabel* studioRowText(const QString& text, qreal px, const QColor& colour, int weight = QFont::Normal)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    // Points are 3/4 of a pixel at 96 dpi, so 12.5 px becomes 9.375 pt.
    f.setPointSizeF(px * 0.75);
    f.setWeight(static_cast<QFont::Weight>(weight));
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// An icon of the installed icon font, named by its ligature ("videocam", "light").
QLabel* studioRowIcon(const QString& name, int size, const QColor& colour)
{
    // The size of 1 is only a filler, since the whole font is replaced below; the call is made for
    // its colour handling.
    auto* l = studioRowText(name, 1, colour);
    QFont f(iconFontFamily());
    f.setPixelSize(size);
    l->setFont(f);
    l->setFixedSize(size + 2, size + 2);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A swatch: paints the colour and opens the shared picker on a tap.
class StudioSwatch : public QWidget {
public:
    StudioSwatch(const ZqColors& c, std::uint32_t argb, std::function<void(std::uint32_t)> onChanged, int w)
        : c_(c), argb_(argb), onChanged_(std::move(onChanged))
    {
        setFixedSize(w, 22);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ZqText::color(c_.border), 1));
        p.setBrush(ZqText::color(argb_));
        // The half-pixel inset puts the 1 px border on pixel centres and keeps it inside the
        // widget, so no edge is cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The widget keeps receiving the mouse while the button is held, so a release can arrive
        // from outside; sliding off before letting go cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            pick();
    }

private:
    QCoro::Task<void> pickTask()
    {
        // The panel may be rebuilt while the dialog is open, which deletes this swatch. The
        // guarded pointer is a local of the coroutine, so it can still be asked afterwards.
        QPointer<StudioSwatch> self(this);
        auto picked = co_await showColorPickerDialog(this, ZqText::color(argb_));
        // self is tested first, because onChanged_ is a member and may be read only while the
        // swatch exists. A dialog closed without a choice reports nothing.
        if (!self || !picked || !onChanged_)
            co_return;
        onChanged_(static_cast<std::uint32_t>(picked->rgba()));
    }
    // The task can be dropped: a QCoro task starts at once and runs on to its end without its
    // handle.
    void pick() { pickTask(); }

    ZqColors c_;
    std::uint32_t argb_;
    std::function<void(std::uint32_t)> onChanged_;
};

// A row the whole of which is one tap target.
class StudioTapRow : public QWidget {
public:
    // A QWidget subclass does not paint a style sheet background without this attribute, and the
    // selected mark of listRow() is such a background.
    explicit StudioTapRow(std::function<void()> onTap) : onTap_(std::move(onTap)) { setAttribute(Qt::WA_StyledBackground); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

} // namespace

QWidget* StudioRows::stripArrow(const ZqColors& c, QScrollArea* strip)
{
    auto* b = new QPushButton;
    b->setIcon(glyphIcon(QStringLiteral("chevron_right"), 20, ZqText::color(c.text)));
    b->setFixedSize(28, 40);
    b->setToolTip(QStringLiteral("More"));
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    // The arrow and the strip are separate widgets, so the strip may be deleted first; a click
    // then does nothing.
    QPointer<QScrollArea> target(strip);
    QObject::connect(b, &QPushButton::clicked, b, [target] {
        if (!target)
            return;
        QScrollBar* bar = target->horizontalScrollBar();
        // Owned by the scroll bar it moves, so the animation cannot outlive its target; when it
        // finishes normally it deletes itself.
        auto* ease = new QPropertyAnimation(bar, "value", bar);
        ease->setDuration(200);
        ease->setEasingCurve(QEasingCurve::OutCubic);
        ease->setStartValue(bar->value());
        // From 900 with a maximum of 1000 the scroll ends at 1000, not 1220.
        ease->setEndValue(std::min(bar->value() + 320, bar->maximum()));
        ease->start(QAbstractAnimation::DeleteWhenStopped);
    });
    return b;
}

QIcon StudioRows::glyphIcon(const QString& name, int size, const QColor& ink)
{
    // Drawn at double density for sharp icons: size 20 gives 40 by 40 device pixels, yet the
    // painter still works in a 20 by 20 area. The ratio must be set before the painter is opened.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    // A new pixmap holds undefined pixels, so it must be cleared before the glyph is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(iconFontFamily());
    f.setPixelSize(size);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name);
    return QIcon(pm);
}

QWidget* StudioRows::field(const ZqColors& c, const QString& label, QWidget* control)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(0);
    auto* l = studioRowText(label, 12.5, ZqText::color(c.text));
    // One fixed width lines up the controls of all rows in a column; the control takes the
    // remaining space.
    l->setFixedWidth(108);
    h->addWidget(l);
    h->addWidget(control, 1);
    return row;
}

QWidget* StudioRows::num(const ZqColors& c, const QString& label, std::function<void(double)> onChanged, double value,
                         StudioNum::Range range)
{
    return field(c, label, new StudioNum(c, value, range, std::move(onChanged)));
}

// A slider and a number box that report to the same callback. Neither updates the other here, so
// the caller has to set both after a change, as the refresher in StudioPropRows does.
QWidget* StudioRows::slider(const ZqColors& c, const QString& label, std::function<void(double)> onChanged,
                            double value, double min, double max)
{
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(0, kSliderSteps);
    const double span = max - min;
    // The inverse of the sum in the drag handler: with a range of 1 to 5, the value 3 gives
    // position 500. A range without width gives 0 instead of dividing by zero.
    auto toPos = [=](double v) {
        return span > 0 ? static_cast<int>(std::lround((tolerantClamp(v, min, max) - min) / span * kSliderSteps)) : 0;
    };
    s->setValue(toPos(value));
    s->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:3px;background:%1;}"
                                    "QSlider::handle:horizontal{width:12px;margin:-5px 0;border-radius:6px;background:%2;}")
                         .arg(ZqText::color(c.border).name(), ZqText::color(c.amber).name()));
    // sliderMoved comes only from a drag, so setting the position from code reports no edit.
    // Keyboard and wheel steps do not raise it either.
    QObject::connect(s, &QSlider::sliderMoved, s, [=](int pos) {
        if (onChanged)
            onChanged(min + span * pos / kSliderSteps);
    });
    h->addWidget(s, 1);
    // One step is a fiftieth of the range, so 0 to 2 moves by 0.04.
    auto* n = new StudioNum(c, value, {span / 50.0, min, max, 2}, onChanged);
    n->setFixedWidth(64);
    h->addWidget(n);
    return field(c, label, box);
}

QWidget* StudioRows::toggle(const ZqColors& c, const QString& label, bool value, std::function<void(bool)> onChanged)
{
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto* sw = new ZqSwitch(value);
    QObject::connect(sw, &ZqSwitch::toggled, sw, [onChanged](bool v) {
        if (onChanged)
            onChanged(v);
    });
    h->addWidget(sw);
    h->addStretch(1);
    return field(c, label, box);
}

void StudioRows::styleCombo(const ZqColors& c, QComboBox* combo)
{
    combo->setStyleSheet(QStringLiteral("QComboBox{background:%1;color:%2;border:none;border-bottom:1px solid %3;padding:2px 4px;}"
                                        "QComboBox QAbstractItemView{background:%1;color:%2;}")
                             .arg(ZqText::color(c.control).name(), ZqText::color(c.text).name(),
                                  ZqText::color(c.border).name()));
    combo->view()->setTextElideMode(Qt::ElideRight);
}

QWidget* StudioRows::dropdown(const ZqColors& c, const QString& label, const QVariant& value, const Items& items,
                              std::function<void(const QVariant&)> onChanged)
{
    auto* combo = new QComboBox;
    int current = -1;
    for (const auto& [v, text] : items) {
        // The count before adding is the index this item will get. With duplicate values the first
        // one is selected.
        if (v == value && current < 0)
            current = combo->count();
        combo->addItem(text, v);
    }
    // Needed even for -1: Qt selects the first item added to an empty combo, which would show a
    // choice the document does not hold.
    combo->setCurrentIndex(current);
    styleCombo(c, combo);
    // activated fires only for a choice by the user, so the index set above reports nothing.
    // Choosing the current item again does report.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, onChanged](int index) {
        if (index >= 0 && onChanged)
            onChanged(combo->itemData(index));
    });
    return field(c, label, combo);
}

QWidget* StudioRows::color(const ZqColors& c, const QString& label, std::uint32_t argb,
                           std::function<void(std::uint32_t)> onChanged)
{
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(swatch(c, argb, std::move(onChanged)));
    h->addStretch(1);
    return field(c, label, box);
}

QWidget* StudioRows::swatch(const ZqColors& c, std::uint32_t argb, std::function<void(std::uint32_t)> onChanged, int w)
{
    return new StudioSwatch(c, argb, std::move(onChanged), w);
}

QWidget* StudioRows::listRow(const ZqColors& c, const QString& icon, const QString& label, std::function<void()> onTap,
                             bool selected, QWidget* trailing, bool dim)
{
    // Presses on the icon and label pass through to the row, as plain labels ignore the mouse; a
    // trailing button keeps its own clicks.
    auto* row = new StudioTapRow(std::move(onTap));
    row->setAccessibleName(label);
    row->setProperty("studioTapTarget", true);
    row->setFixedHeight(32);
    if (selected) {
        // Only the row carries the mark; its label and icon stay transparent over it.
        row->setProperty("studioSelected", true);
        // HexArgb keeps the 0.22 opacity in the text; the default name() would drop it and paint a
        // solid bar.
        row->setStyleSheet(QStringLiteral("*[studioSelected=\"true\"]{background:%1;}").arg(ZqText::color(c.select, 0.22).name(QColor::HexArgb)));
    }
    const QColor ink = ZqText::color(dim ? c.textMuted : c.text);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 0, 8, 0);
    h->setSpacing(8);
    h->addWidget(studioRowIcon(icon, 15, ink));
    auto* l = studioRowText(label, 12.5, ink);
    // Ignoring the text's own width lets a long name be cut off instead of widening the panel.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(l, 1);
    if (trailing)
        h->addWidget(trailing);
    return row;
}

QWidget* StudioRows::section(const ZqColors& c, const QString& title, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 4);
    auto* l = studioRowText(title.toUpper(), 11, ZqText::color(c.textMuted), QFont::DemiBold);
    // Spacing is added to a copy of the label's font, so the size and weight set above are kept.
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    l->setFont(f);
    h->addWidget(l, 1);
    if (trailing)
        h->addWidget(trailing);
    return row;
}

QLabel* StudioRows::note(const ZqColors& c, const QString& text, double px)
{
    return studioRowText(text, px, ZqText::color(c.textMuted));
}

QWidget* StudioRows::button(const ZqColors& c, const QString& label, const QString& icon, std::function<void()> onPress,
                            bool danger)
{
    auto* b = new QPushButton(label);
    // Shared by text and icon, because the icon is a finished pixmap that the style sheet cannot
    // recolour.
    const QColor ink = ZqText::color(danger ? c.red : c.text);
    b->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:1px solid %2;border-radius:4px;"
                                    "padding:4px 10px;font-size:12px;}")
                         .arg(ink.name(), ZqText::color(c.border).name()));
    if (!icon.isEmpty())
        b->setIcon(glyphIcon(icon, 16, ink));
    QObject::connect(b, &QPushButton::clicked, b, [onPress] {
        if (onPress)
            onPress();
    });
    return b;
}
