/*
 * Shows the colour, gradient and picture choices for a set of boxes and applies each click at once
 * to all of them through LiveTextFill. The first box stands for the set: its values choose the
 * opening page and fill the picture page. The dialog itself holds only the page and the busy flag;
 * after each change refreshDialog throws the body away and builds it again from the model. Closing
 * by any button therefore neither commits nor reverts anything.
 */
#include "app/screens/live_studio/texts/live_text_fill_dialog.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_fill.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// Written as 0xAARRGGBB, so the leading FF makes each one opaque: 0xFFC62828 is red 198, green 40,
// blue 40. The same number paints the swatch and goes into the box.
constexpr std::uint32_t kLiveFillColours[] = {0xFFFFFFFF, 0xFF111111, 0xFFC62828, 0xFFE53935, 0xFFF57C00, 0xFFFBC02D,
                                              0xFF2E7D32, 0xFF00838F, 0xFF1565C0, 0xFF283593, 0xFF6A1B9A, 0xFF37474F};
// Each pair is start, then end; the swatch paints the start at the top.
constexpr std::uint32_t kLiveFillGradients[][2] = {
    {0xFFC62828, 0xFF6A1B9A}, {0xFFE53935, 0xFFF57C00}, {0xFF1565C0, 0xFF00838F}, {0xFF0D47A1, 0xFF000000},
    {0xFF2E7D32, 0xFF9E9D24}, {0xFFFBC02D, 0xFFF57C00}, {0xFF37474F, 0xFF000000}, {0xFFFFFFFF, 0xFFCFD8DC}};

// A 34 × 34 swatch painted top to bottom from `top` to `bottom`, or an eyedropper tile.
class LiveFillSwatch : public QToolButton {
public:
    // With `picker` set the two colours are ignored, so the caller may pass invalid ones.
    LiveFillSwatch(QColor top, QColor bottom, bool picker, QWidget* parent)
        : QToolButton(parent)
        , top_(top)
        , bottom_(bottom)
        , picker_(picker)
    {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel in on each side leaves 32 × 32, which keeps the outer half of the border pen
        // inside the widget.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const ZqColors& c = ZqColors::of(this);
        // Also serves plain colours: with both stops equal the gradient is flat.
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, picker_ ? QColor::fromRgba(c.panelHi) : top_);
        g.setColorAt(1, picker_ ? QColor::fromRgba(c.panelHi) : bottom_);
        p.setBrush(g);
        p.setPen(QPen(QColor::fromRgba(c.border), 1));
        p.drawRoundedRect(r, 6, 6);
        if (picker_)
            ZqIcon(ZqIcon::Glyph::eyedropper).paint(p, r, 16, QColor::fromRgba(c.text));
    }

private:
    QColor top_;
    QColor bottom_;
    bool picker_;
};

} // namespace

LiveTextFillDialog::LiveTextFillDialog(LiveTextBoxes* boxes, QString title, QStringList ids, QWidget* parent)
    : QDialog(parent)
    , boxes_(boxes)
    , ids_(std::move(ids))
{
    setObjectName(QStringLiteral("liveTextFillDialog"));
    setModal(true);
    // Equal maximum and minimum fix the width while the height can follow the page.
    setMaximumWidth(kMaxWidth);
    setMinimumWidth(kMaxWidth);
    const ZqColors& c = ZqColors::of(this);
    // The background rule names the dialog's object name, so child widgets do not take it over;
    // changing that name would drop both rules. HexArgb writes #AARRGGBB, the order style sheets
    // read.
    setStyleSheet(QStringLiteral("#liveTextFillDialog{background:%1;} #liveTextFillDialog QLabel{color:%2;}")
                      .arg(QColor::fromRgba(c.panel).name(QColor::HexArgb), QColor::fromRgba(c.text).name(QColor::HexArgb)));
    const LiveText* t = first();
    // Settled before the segmented control is built, which takes it as its starting value. A fill
    // of any other mode than gradient, or a missing box, opens on "color".
    page_ = t ? LiveTextFill::dialogPage(*t) : QStringLiteral("color");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setStyleSheet(QStringLiteral("font-weight:700;font-size:14px;"));
    head->addWidget(titleLabel, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("liveTextFillClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(tr("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    layout->addLayout(head);

    pages_ = new ZqSegmented({{QStringLiteral("color"), tr("Colour")},
                              {QStringLiteral("gradient"), tr("Gradient")},
                              {QStringLiteral("image"), tr("Picture")}},
                             page_, this);
    pages_->setObjectName(QStringLiteral("liveTextFillPages"));
    connect(pages_, &ZqSegmented::tapped, this, [this](const QVariant& v) { setPage(v.toString()); });
    layout->addWidget(pages_);

    auto* bodyHost = new QWidget(this);
    body_ = new QVBoxLayout(bodyHost);
    body_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bodyHost, 1);

    auto* foot = new QHBoxLayout;
    auto* noFill = new ZqButton(tr("No fill"), this);
    noFill->setObjectName(QStringLiteral("liveTextFillNone"));
    noFill->setSmall(true);
    connect(noFill, &ZqButton::clicked, this, [this] { apply(LiveTextFill::noFillEdit()); });
    foot->addWidget(noFill);
    foot->addStretch(1);
    auto* done = new ZqButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("liveTextFillDone"));
    done->setPrimary(true);
    connect(done, &ZqButton::clicked, this, &QDialog::accept);
    foot->addWidget(done);
    layout->addLayout(foot);
    // Comes last because it fills body_, which has to exist by then.
    refreshDialog();
}

// Looked up afresh on each call, so a box deleted while the dialog is open gives null here and not
// a stale pointer.
LiveText* LiveTextFillDialog::first() const
{
    if (!boxes_ || ids_.isEmpty() || !boxes_->renderer())
        return nullptr;
    const std::optional<LiveTextRef> ref = boxes_->renderer()->refOf(ids_.first());
    return ref ? boxes_->renderer()->find(*ref) : nullptr;
}

// restyleCells starts running when called and edits the models before its first wait, so
// refreshDialog already reads the new values. The rebuilds go on after the task handle is dropped,
// and the dialog does not wait for them.
void LiveTextFillDialog::apply(const std::function<void(LiveText&)>& edit)
{
    if (!boxes_)
        return;
    auto restyling = LiveTextFill::restyleCells(*boxes_, ids_, edit);
    Q_UNUSED(restyling);
    refreshDialog();
}

// The control is set as well as page_, so it stays in step when the change did not come from a tap
// on it.
void LiveTextFillDialog::setPage(const QString& page)
{
    page_ = page;
    pages_->setValue(page);
    refreshDialog();
}

// The body is rebuilt because the pick button takes its caption and enabled state from busy_ only
// when it is created.
void LiveTextFillDialog::setBusy(bool busy)
{
    busy_ = busy;
    refreshDialog();
}

void LiveTextFillDialog::refreshDialog()
{
    // Often reached from the click of a button inside this very body (swatch, apply,
    // refreshDialog), so the old widgets must not be deleted on the spot: the sender would vanish
    // during its own signal.
    clearLayoutLater(body_);
    const LiveText* t = first();
    // Created without a parent; adding it to the body layout hands it to the widget that owns that
    // layout.
    auto* host = new QWidget;
    auto* box = new QVBoxLayout(host);
    box->setContentsMargins(0, 0, 0, 0);
    body_->addWidget(host);
    if (page_ == QLatin1String("color") || page_ == QLatin1String("gradient")) {
        auto* grid = new FlowLayout(nullptr, 8, 8);
        if (page_ == QLatin1String("color")) {
            for (const std::uint32_t colour : kLiveFillColours) {
                auto* swatch = new LiveFillSwatch(QColor::fromRgba(colour), QColor::fromRgba(colour), false, host);
                swatch->setObjectName(QStringLiteral("liveTextFillColour"));
                connect(swatch, &QToolButton::clicked, this, [this, colour] { apply(LiveTextFill::colourEdit(colour)); });
                grid->addWidget(swatch);
            }
            auto* custom = new LiveFillSwatch({}, {}, true, host);
            custom->setObjectName(QStringLiteral("liveTextFillCustom"));
            custom->setToolTip(tr("Pick a colour"));
            connect(custom, &QToolButton::clicked, this, [this] {
                // The pointer is passed as a parameter, not captured: parameters are copied into
                // the coroutine's frame, while captures live in the lambda object, which is
                // destroyed at the end of this statement, long before the colour is chosen.
                auto picking = [](QPointer<LiveTextFillDialog> self) -> QCoro::Task<void> {
                    const LiveText* t = self ? self->first() : nullptr;
                    if (!t || !self->boxes_ || !self->boxes_->pickColor)
                        co_return;
                    auto asking = self->boxes_->pickColor(self, QColor::fromRgba(quint32(t->fillColor)));
                    // `t` is not used past this wait, as the box may be gone by then; apply
                    // resolves the ids again. A dismissed picker gives no value and leaves the
                    // fill untouched.
                    const std::optional<QColor> chosen = co_await asking;
                    if (self && chosen)
                        self->apply(LiveTextFill::colourEdit(chosen->rgba()));
                }(this);
                Q_UNUSED(picking);
            });
            grid->addWidget(custom);
        } else {
            for (const auto& pair : kLiveFillGradients) {
                const std::uint32_t start = pair[0];
                const std::uint32_t end = pair[1];
                auto* swatch = new LiveFillSwatch(QColor::fromRgba(start), QColor::fromRgba(end), false, host);
                swatch->setObjectName(QStringLiteral("liveTextFillGradient"));
                connect(swatch, &QToolButton::clicked, this, [this, start, end] { apply(LiveTextFill::gradientEdit(start, end)); });
                grid->addWidget(swatch);
            }
        }
        box->addLayout(grid);
        // The swatch pages end here; everything below belongs to the picture page.
        return;
    }
    // True only with a box present, so the code under hasPicture can use `t` without testing it
    // again.
    const bool hasPicture = t && t->fillImage && !t->fillImage->isEmpty();
    if (hasPicture) {
        auto* preview = new QLabel(host);
        preview->setObjectName(QStringLiteral("liveTextFillPreview"));
        preview->setFixedHeight(90);
        // Of the 40 pixels taken off, 32 are the layout's left and right margins of 16 each.
        preview->setMinimumWidth(kMaxWidth - 40);
        const QPixmap picture(*t->fillImage);
        QPixmap shown(kMaxWidth - 40, 90);
        shown.fill(Qt::transparent);
        QPainter p(&shown);
        // A file that cannot be loaded gives a null pixmap, and the preview stays a transparent
        // strip.
        if (!picture.isNull()) {
            if (t->fillImageTile)
                p.drawTiledPixmap(shown.rect(), picture);
            else
                p.drawPixmap(shown.rect(), picture.scaled(shown.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        }
        // Painting has to end before the pixmap is handed to the label.
        p.end();
        preview->setPixmap(shown);
        box->addWidget(preview);
    }
    auto* pick = new ZqButton(busy_ ? tr("Preparing the picture…") : hasPicture ? tr("Change picture") : tr("Pick a picture"), host);
    pick->setObjectName(QStringLiteral("liveTextFillPick"));
    pick->setIcon(ZqIcon::Glyph::image);
    // Keeps a second pick from starting while the first picture is still being prepared.
    pick->setEnabled(!busy_);
    connect(pick, &ZqButton::clicked, this, [this] {
        if (!boxes_)
            return;
        // The preparation can outlast the dialog, so the callback tests this pointer before it
        // touches the busy state.
        QPointer<LiveTextFillDialog> self(this);
        auto picking = LiveTextFill::pickPicture(*boxes_, ids_, [self](bool busy) {
            if (self)
                self->setBusy(busy);
        });
        Q_UNUSED(picking);
    });
    box->addWidget(pick);
    if (hasPicture) {
        // Starts from the first box's fit, but a tap sets the chosen fit on every box of the set
        // that still exists.
        auto* fit = new ZqSegmented({{QStringLiteral("cover"), tr("Cover")},
                                     {QStringLiteral("fit"), tr("Fit")},
                                     {QStringLiteral("tile"), tr("Pattern")}},
                                    LiveTextFill::pictureFit(*t), host);
        fit->setObjectName(QStringLiteral("liveTextFillFit"));
        connect(fit, &ZqSegmented::tapped, this, [this](const QVariant& v) { apply(LiveTextFill::fitEdit(v.toString())); });
        box->addWidget(fit);
        auto* remove = new ZqButton(tr("Remove picture"), host);
        remove->setObjectName(QStringLiteral("liveTextFillRemove"));
        remove->setSmall(true);
        // The rebuild that follows finds no picture on the first box, so the preview, the fit
        // choice and this button disappear together.
        connect(remove, &ZqButton::clicked, this, [this] { apply(LiveTextFill::removePictureEdit()); });
        box->addWidget(remove, 0, Qt::AlignLeft);
    }
}
