/*
 * Builds a list row from a few child widgets and paints the rest, namely the tint, the drag handle
 * and the icon, in paintEvent(). The row decides nothing itself: taps, handle presses and the
 * delete button go to callbacks that the owner sets after construction. The full label is kept
 * apart from the shown one, which is shortened on painting to the width the layout gave it. The
 * icon functions are static, so other dock widgets can draw the same icons.
 */
#include "app/screens/live_studio/sources/dock_row.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_source.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/widgets/desk/zq_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {

// The opacity at which a selected row's fade ends.
constexpr double kSelectedTint = 0.12;

// Several keys share a glyph, for example "film" and "note". An unknown key gives `none`; "drop"
// and "square" are not in the table because paintIcon() draws them before it asks here.
ZqIcon::Glyph dockGlyph(const QString& icon)
{
    static const std::pair<const char*, ZqIcon::Glyph> glyphs[] = {
        {"camera", ZqIcon::Glyph::camera}, {"image", ZqIcon::Glyph::image},   {"film", ZqIcon::Glyph::play},
        {"layers", ZqIcon::Glyph::layers}, {"table", ZqIcon::Glyph::listNumbered}, {"shape", ZqIcon::Glyph::palette},
        {"title", ZqIcon::Glyph::text},    {"mic", ZqIcon::Glyph::mic},        {"group", ZqIcon::Glyph::person},
        {"note", ZqIcon::Glyph::play},     {"graphics", ZqIcon::Glyph::palette}, {"stickers", ZqIcon::Glyph::image},
        {"media", ZqIcon::Glyph::camera},  {"text", ZqIcon::Glyph::text},      {"audio", ZqIcon::Glyph::mic},
        {"frame", ZqIcon::Glyph::addImage}, {"web", ZqIcon::Glyph::eye},    {"network", ZqIcon::Glyph::send},
        {"capture", ZqIcon::Glyph::settings}, {"screen", ZqIcon::Glyph::layers}, {"window", ZqIcon::Glyph::copy},
        {"phone", ZqIcon::Glyph::camera},  {"qr", ZqIcon::Glyph::listNumbered}, {"guest", ZqIcon::Glyph::person},
        {"block", ZqIcon::Glyph::close},   {"studio", ZqIcon::Glyph::layers},
    };
    for (const auto& [key, glyph] : glyphs)
        if (icon == QLatin1String(key))
            return glyph;
    return ZqIcon::Glyph::none;
}

} // namespace

DockRow::DockRow(const QString& icon, const QString& label, bool selected, bool handle, const QString& deleteTip,
                 QWidget* parent)
    : QWidget(parent), icon_(icon), selected_(selected)
{
    setObjectName(QStringLiteral("dockRow"));
    setFixedHeight(kHeight);
    const ZqColors& c = ZqColors::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(6);
    // The slot is added with or without a handle, so icons and labels line up in lists that mix
    // movable and fixed rows.
    auto* slot = new QWidget(this);
    slot->setFixedWidth(kHandleW);
    if (handle) {
        handle_ = new QWidget(slot);
        handle_->setObjectName(QStringLiteral("dockRowHandle"));
        handle_->setGeometry(0, 0, kHandleW, kHeight);
        handle_->setCursor(Qt::OpenHandCursor);
        handle_->installEventFilter(this);
    }
    row->addWidget(slot);
    row->addSpacing(18);   // the icon, painted
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: %2;")
                              .arg(DeskKit::css(c.text), selected ? QStringLiteral("700") : QStringLiteral("500")));
    // An explicit minimum lets the layout squeeze the label below its text's width; without it a
    // long name would widen the row instead of being shortened.
    label_->setMinimumWidth(20);
    label_->setText(label);
    // The whole text stays in this property because painting overwrites the label's own text with
    // a shortened one. label() must therefore read the property.
    label_->setProperty("fullText", label);
    row->addWidget(label_, 1);
    if (!deleteTip.isEmpty()) {
        // The callback is read at the click, not now, so the owner can set it after the row is
        // built.
        delete_ = DeskKit::iconBtn(ZqIcon::Glyph::trash, deleteTip, [this] {
            if (onDelete)
                onDelete();
        }, this, 24, 14);
        delete_->setObjectName(QStringLiteral("dockRowDelete"));
        row->addWidget(delete_);
    }
    if (selected) {
        // The animation drives setTint() through the "tint" property, and each step repaints the
        // row: about 0.06 after 100 ms, 0.12 at the end. It runs at construction, so a selected
        // row fades in each time it is built anew.
        auto* fade = new QPropertyAnimation(this, "tint", this);
        fade->setDuration(200);
        fade->setStartValue(0.0);
        fade->setEndValue(kSelectedTint);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

QString DockRow::label() const
{
    return label_->property("fullText").toString();
}

void DockRow::setTint(double tint)
{
    tint_ = tint;
    update();
}

QString DockRow::sourceIcon(const LiveSource* source)
{
    if (!source)
        return QStringLiteral("square");
    switch (source->type) {
    case LiveSourceType::camera:
        return QStringLiteral("camera");
    case LiveSourceType::video:
        return QStringLiteral("film");
    case LiveSourceType::image:
        return QStringLiteral("image");
    case LiveSourceType::guest:
        return QStringLiteral("guest");
    case LiveSourceType::browser:
        return QStringLiteral("web");
    case LiveSourceType::network:
        return QStringLiteral("network");
    case LiveSourceType::decklink:
        return QStringLiteral("capture");
    case LiveSourceType::screen:
        // One source type covers both captures, so the source itself tells a window from a whole
        // screen.
        return source->isWindowCapture() ? QStringLiteral("window") : QStringLiteral("screen");
    case LiveSourceType::ipcam:
        return QStringLiteral("phone");
    case LiveSourceType::studio:
        return QStringLiteral("studio");
    }
    // Reached only by a type that has no case above.
    return QStringLiteral("layers");
}

void DockRow::paintIcon(QPainter& p, const QString& icon, const QRectF& box, double size, const QColor& ink)
{
    if (icon == QLatin1String("drop")) {
        PcGlyphs::drop(p, box, size, ink);
        return;
    }
    // An outlined square of 72 % of the size, about 11.5 px for a 16 px icon, centred in the box.
    // The painter is saved and restored so that the caller's pen and brush survive.
    if (icon == QLatin1String("square")) {
        p.save();
        p.setPen(QPen(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        const double s = size * 0.72;
        p.drawRoundedRect(QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s), 2, 2);
        p.restore();
        return;
    }
    ZqIcon(dockGlyph(icon)).paint(p, box, size, ink);
}

void DockRow::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (tint_ > 0) {
        QColor fill = QColor::fromRgba(c.accent);
        fill.setAlphaF(tint_);
        p.fillRect(rect(), fill);
    }
    const QColor muted = QColor::fromRgba(c.textMuted);
    if (handle_) {
        const QRectF h(0, 0, kHandleW, height());
        ZqIcon(ZqIcon::Glyph::dragHandle).paint(p, h, 14, muted);
    }
    // Starts at x = 28, inside the gap the constructor left between the handle slot and the label.
    // The two must change together, or the icon runs into the text.
    const QRectF iconBox(kHandleW + 6, (height() - 16) / 2.0, 16, 16);
    paintIcon(p, icon_, iconBox, 16, selected_ ? QColor::fromRgba(c.accent) : QColor::fromRgba(c.text));
    // The label elides itself to the room it has.
    const QString full = label();
    const QString shown = label_->fontMetrics().elidedText(full, Qt::ElideRight, label_->width());
    if (label_->text() != shown)
        label_->setText(shown);
}

void DockRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap counts on release inside the row, so moving off before letting go cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPick)
        onPick(event->modifiers());
}

bool DockRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == handle_ && event->type() == QEvent::MouseButtonPress) {
        // The reorder starts at once from the handle, without waiting for a drag distance.
        if (onDragStart)
            onDragStart();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
