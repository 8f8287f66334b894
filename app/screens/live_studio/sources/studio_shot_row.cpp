/*
 * Draws one line of shot chips behind a caption and reports taps through onPick_. The constructor
 * makes a ShotChip per item and files it in keys_ under the item's id, and tap() uses that map to
 * light one chip and put out the others. Scrolling by a tap or by the More button ends in
 * scrollTo(), which animates the hidden horizontal scroll bar and keeps a single animation running
 * at a time.
 */
#include "app/screens/live_studio/sources/studio_shot_row.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {
namespace shot_row_parts {

constexpr int kAnimMs = 200;
constexpr int kStep = 240;

class ShotChip : public QAbstractButton {
public:
    // The chip keeps a reference to the colours, as the row does, so the ZqColors passed in must
    // outlive both.
    ShotChip(const ZqColors& c, const StudioShotItem& item, QString text, QWidget* parent)
        : QAbstractButton(parent), colors_(c), motion_(item.isMotion)
    {
        setObjectName(QStringLiteral("studioShotChip"));
        setText(text);
        setCursor(Qt::PointingHandCursor);
        if (item.thumbPath)
            thumb_.load(*item.thumbPath);
        QFont f = font();
        f.setPixelSize(12);
        setFont(f);
    }
    bool hasThumb() const { return !thumb_.isNull(); }
    void setLit(bool lit)
    {
        lit_ = lit;
        update();
    }
    bool lit() const { return lit_; }
    // Matches the layout in paintEvent(): picture from x = 6 to 42, text from 48. The width is 60
    // px plus the text, and the text box is the width less 52, so the text fits with 8 px to
    // spare.
    QSize sizeHint() const override { return {8 + 36 + 6 + fontMetrics().horizontalAdvance(text()) + 10, 26}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        QColor fill = ZqText::color(colors_.accent);
        fill.setAlphaF(0.35);
        p.fillPath(back, lit_ ? fill : ZqText::color(colors_.panelHi));
        const QRectF picture(6, (height() - 20) / 2.0, 36, 20);
        if (!thumb_.isNull()) {
            QPainterPath clip;
            clip.addRoundedRect(picture, 3, 3);
            p.save();
            p.setClipPath(clip);
            // Covers 36x20 and crops to the centre: a square thumbnail becomes 36x36, of which the
            // 20 px from y = 8 are drawn.
            const QPixmap scaled = thumb_.scaled(36, 20, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawPixmap(picture.topLeft(), scaled, QRectF((scaled.width() - 36) / 2.0, (scaled.height() - 20) / 2.0, 36, 20));
            p.restore();
        } else {
            ZqIcon(motion_ ? ZqIcon::Glyph::play : ZqIcon::Glyph::camera).paint(p, picture, 16, ZqText::color(colors_.textMuted));
        }
        p.setPen(ZqText::color(colors_.text));
        p.drawText(QRect(48, 0, width() - 52, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    const ZqColors& colors_;
    bool motion_;
    bool lit_ = false;
    QPixmap thumb_;
};

} // namespace shot_row_parts
} // namespace

namespace srp = shot_row_parts;

QString StudioShotRow::chipText(const StudioShotItem& item, int position)
{
    // The position counts from 1 over all items, motions included. View, motion, view gives the
    // numbers 1 and 3 with a bare name between them; from the tenth item on a view shows its name
    // alone.
    if (!item.isMotion && position >= 1 && position <= 9)
        return QString::number(position) + QStringLiteral(" · ") + item.name;
    return item.name;
}

StudioShotRow::StudioShotRow(const ZqColors& colors, const QString& label, quint32 labelColor,
                             std::vector<StudioShotItem> items, std::function<void(const QString&, bool)> onPick,
                             QWidget* parent)
    : QWidget(parent), colors_(colors), items_(std::move(items)), onPick_(std::move(onPick))
{
    setObjectName(QStringLiteral("studioShotRow"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    // The top margin of 1 px keeps the children off the line that paintEvent() draws along the
    // upper edge.
    row->setContentsMargins(8, 1, 4, 0);
    row->setSpacing(8);
    auto* caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("studioShotCaption"));
    QFont f = caption->font();
    f.setPointSizeF(10.5);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    caption->setFont(f);
    caption->setStyleSheet(QStringLiteral("color:%1;").arg(DeskKit::css(labelColor)));
    row->addWidget(caption);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("studioShotScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* strip = new QWidget(scroll_);
    strip->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    // Reads items_, since the items parameter was moved from in the initialiser list.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const StudioShotItem& item = items_[i];
        auto* chip = new srp::ShotChip(colors_, item, chipText(item, int(i) + 1), strip);
        // Ids have to be unique within a row: for a repeated id the map keeps the last chip, while
        // tap() finds the first item.
        keys_[item.id] = chip;
        const QString id = item.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { tap(id); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    scroll_->setWidget(strip);
    row->addWidget(scroll_, 1);
    auto* more = DeskKit::iconBtn(ZqIcon(ZqIcon::Glyph::chevronRight), tr("More"), [this] { scrollOn(); }, this, 26, 16);
    more->setObjectName(QStringLiteral("studioShotMore"));
    row->addWidget(more);
}

QAbstractButton* StudioShotRow::chip(const QString& id) const
{
    const auto it = keys_.find(id);
    return it == keys_.end() ? nullptr : it->second;
}

void StudioShotRow::tap(const QString& id)
{
    // An unknown id returns before the selection, the lit chip or onPick_ is touched.
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const StudioShotItem& i) { return i.id == id; });
    if (it == items_.end())
        return;
    selected_ = id;
    // Goes over the whole set to put out the chip tapped before. The cast holds because the
    // constructor stores nothing but ShotChip objects in keys_.
    for (const auto& [key, chip] : keys_)
        static_cast<srp::ShotChip*>(chip)->setLit(key == id);
    if (onPick_)
        onPick_(it->id, it->isMotion);
    // Keeps the tapped chip in view, also the last one of the line.
    if (QAbstractButton* c = chip(id)) {
        // Chip positions are relative to the strip, so they compare directly with the scroll
        // value. With a value of 0 and a view of 300 px, a chip from 280 to 380 gives 380 - 300 =
        // 80; a chip already in full view leaves the target at the current value.
        QScrollBar* bar = scroll_->horizontalScrollBar();
        const int left = c->x();
        const int right = c->x() + c->width();
        const int view = scroll_->viewport()->width();
        int target = bar->value();
        if (left < target)
            target = left;
        else if (right > target + view)
            target = right - view;
        scrollTo(target);
    }
}

void StudioShotRow::scrollOn()
{
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // A maximum of 0 means that the chips all fit.
    if (bar->maximum() <= 0)
        return;
    // The last step is cut short: at 400 of 500 the sum 640 becomes 500.
    scrollTo(std::min(bar->maximum(), bar->value() + srp::kStep));
}

void StudioShotRow::scrollTo(int value)
{
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // A running scroll is stopped first, or two animations would write the same scroll bar. The
    // stopped one deletes itself, and the QPointer turns null with it.
    if (animation_)
        animation_->stop();
    auto* a = new QPropertyAnimation(bar, "value", this);
    a->setDuration(srp::kAnimMs);
    a->setEasingCurve(QEasingCurve::OutCubic);
    // After a stopped scroll this is a point on its way, so the new one carries on without a jump.
    a->setStartValue(bar->value());
    a->setEndValue(std::clamp(value, 0, bar->maximum()));
    animation_ = a;
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void StudioShotRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(ZqText::color(colors_.border));
    p.drawLine(0, 0, width(), 0);
}
