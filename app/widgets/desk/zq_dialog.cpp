/*
 * Assembles a modal dialog from optional parts in one vertical layout and shows it in a ZqOverlay.
 * The title row is always item 0; the subtitle and body are inserted at computed positions below
 * it, and the actions go at the end, so the setters may be called in any order. Each of icon,
 * subtitle and body can be set once. run() waits for the overlay, and close() finishes it with the
 * result.
 */
#include "app/widgets/desk/zq_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/live_look_follower.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr int kZqDialogMaxWidth = 380;

QLabel* zqDialogLabel(const QString& text, const ZqTextStyle& style, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Keeps QLabel from reading markup in the text, which is shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(style.font);
    // The colour is copied into the palette when the label is built; unlike the painted parts, it
    // is not looked up again on each paint.
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, style.color);
    l->setPalette(pal);
    return l;
}

// The icon beside the title, 20 px in the kit's red.
class ZqDialogIcon : public QWidget {
public:
    ZqDialogIcon(const ZqIcon& icon, QWidget* parent)
        : QWidget(parent)
        , icon_(icon)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        icon_.paint(p, rect(), 20, ZqText::color(ZqColors::of(this).red));
    }

private:
    ZqIcon icon_;
};

} // namespace

ZqDialog::ZqDialog(const QString& title, QWidget* parent)
    : QWidget(parent)
    , titleRow_(new QWidget(this))
    , column_(new QVBoxLayout(this))
{
    const ZqColors& c = ZqColors::of(this);
    column_->setContentsMargins(18, 18, 18, 14);
    column_->setSpacing(0);
    auto* row = new QHBoxLayout(titleRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch lets the title take the width left beside an icon.
    row->addWidget(zqDialogLabel(title, ZqText::title(c).sized(15), titleRow_), 1);
    column_->addWidget(titleRow_);
    // An open dialog over the desk takes a new look with the desk.
    LiveLookFollower::attach(this);
}

void ZqDialog::setIcon(const ZqIcon& icon)
{
    // The first icon that is not null stays; a null one is ignored and does not use up the chance.
    if (!icon_.isNull() || icon.isNull())
        return;
    icon_ = icon;
    static_cast<QHBoxLayout*>(titleRow_->layout())->insertWidget(0, new ZqDialogIcon(icon, titleRow_), 0, Qt::AlignTop);
}

void ZqDialog::setSubtitle(const QString& subtitle)
{
    if (subtitle_)
        return;
    const ZqColors& c = ZqColors::of(this);
    subtitle_ = zqDialogLabel(subtitle, ZqText::body(c).colored(ZqText::color(c.textMuted)), this);
    // The gap becomes item 1 and the subtitle item 2. A body added earlier moves down and stays
    // below them.
    column_->insertSpacing(1, 8);
    column_->insertWidget(2, subtitle_);
}

void ZqDialog::setBody(QWidget* body)
{
    // Only the first body is taken; a second one is left untouched, with its ownership unchanged.
    if (bodyArea_ || !body)
        return;
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the area, so with the horizontal bar off it scrolls only
    // vertically.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(body);
    // setWidget turns the window colour fill on; the dialog's own fill shows through.
    area->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    bodyArea_ = area;
    // With a subtitle, items 0 to 2 are title, gap and subtitle, so the body's gap goes in at 3;
    // without one it follows the title at 1.
    const int at = subtitle_ ? 3 : 1;
    column_->insertSpacing(at, 12);
    // The only stretch in the column: spare height goes to the body, not to the title or the
    // actions.
    column_->insertWidget(at + 1, area, 1);
}

void ZqDialog::addAction(QWidget* action)
{
    // The row and the 16 px above it are made with the first action, so a dialog without actions
    // has no empty strip.
    if (!actions_) {
        actions_ = new QWidget(this);
        auto* row = new QHBoxLayout(actions_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        column_->addSpacing(16);
        column_->addWidget(actions_);
    }
    // Ignoring the width hints, together with equal stretch, makes the actions equally wide
    // whatever their labels. In a 380 px dialog, two of them get (380 - 36 - 8) / 2 = 168 px each.
    action->setSizePolicy(QSizePolicy::Ignored, action->sizePolicy().verticalPolicy());
    static_cast<QHBoxLayout*>(actions_->layout())->addWidget(action, 1);
}

bool ZqDialog::hasActionRow() const
{
    return actions_ != nullptr;
}

void ZqDialog::close(std::optional<QVariant> result)
{
    if (overlay_)
        overlay_->finish(std::move(result));
}

QSize ZqDialog::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    if (bodyArea_) {
        auto* area = static_cast<QScrollArea*>(bodyArea_);
        // The layout counts the body at the scroll area's own hint, so the excess is added: a 600
        // px body in an area hinting 300 adds 300. A shorter body takes nothing away.
        s.rheight() += std::max(0, area->widget()->sizeHint().height() - area->sizeHint().height());
    }
    return s;
}

void ZqDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ZqText::color(ZqColors::of(this).panel));
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

QCoro::Task<std::optional<QVariant>> ZqDialog::run(QWidget* at, ZqDialog* dialog)
{
    // The opener may be destroyed during the wait, so it is tracked and checked before the result
    // is returned.
    QPointer<QWidget> opener(at);
    auto placement = [](const QSize& area, QWidget* card) {
        // Up to 380 px wide with at least 24 px free on each side: a 400 px window gives 352.
        const int w = std::min(kZqDialogMaxWidth, std::max(0, area.width() - 2 * 24));
        // Wrapped text grows taller as it gets narrower, so the height is asked for at the chosen
        // width where the layout supports it.
        const int hint = card->layout() && card->layout()->hasHeightForWidth() ? card->layout()->totalHeightForWidth(w)
                                                                               : card->sizeHint().height();
        const int h = std::min(hint, std::max(0, area.height() - 2 * 20));
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    auto* overlay = new ZqOverlay(at, dialog, placement, QColor(0, 0, 0, 0x8A));
    // close() reaches the overlay through this pointer, so it is set before the wait begins.
    dialog->overlay_ = overlay;
    auto task = ZqOverlay::run(overlay);
    std::optional<QVariant> result = co_await task;
    // An answer is dropped when the opener is gone, so the caller sees the same as for a dialog
    // closed without a result.
    if (!opener)
        co_return std::nullopt;
    co_return result;
}
