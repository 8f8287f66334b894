/*
 * Builds and paints the card of one media item from a snapshot taken at construction. The
 * constructor stores the item, the flags and the callbacks in d_, and the build methods then read
 * them once to create the header, the warning and the action row. Nothing updates these widgets
 * later: a click calls a callback in Actions, and a changed item is shown by making a new card.
 * Only the info and duration dialogs are opened by the card itself, and the duration chosen there
 * goes back through a callback too.
 */
#include "app/widgets/video_edit_panel/video_item_card.h"

#include "app/config/app_theme.h"
#include "app/models/crop_data.h"
#include "app/models/video_file_item.h"
#include "app/widgets/video_edit_panel/duration_dialog.h"
#include "app/widgets/video_edit_panel/duration_texts.h"
#include "app/widgets/video_edit_panel/video_info_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// The card's orange (duration, Save), green (crop, a boost) and purple (trims), each
// dark enough on the light cards and light enough on the dark ones to read on both the
// plain and the chosen card (4.8:1 and more).
struct CardInks {
    QColor orange, green, purple;
};
// Asks the theme on each call. The badges and buttons take these colours into their style sheets
// and icons when they are built, whereas paintEvent() reads the theme at each repaint.
CardInks cardInks()
{
    if (AppTheme::current().colors.dark)
        return {QColor(0xFF, 0xB7, 0x4D), QColor(0xA5, 0xD6, 0xA7), QColor(0xE1, 0xBE, 0xE7)};
    return {QColor(0x8C, 0x43, 0x00), QColor(0x1B, 0x5E, 0x20), QColor(0x8E, 0x24, 0xAA)};
}

// A one-colour glyph as an icon.
QIcon cardGlyph(const QString& glyph, const QColor& colour, int size = 16)
{
    // Twice the pixels with a ratio of 2 keeps the glyph sharp on dense screens while drawing
    // stays in logical units: size 16 gives a 32 x 32 pixmap, painted as 16 x 16 with a 14 pixel
    // font. The ratio has to be set before the painter starts on the pixmap.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f;
    f.setPixelSize(size - 2);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QLabel* badgeText(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(colour.name()));
    return l;
}

// The 64 x 64 picture, cropped to fill, or a placeholder mark.
class CardThumb : public QWidget {
public:
    CardThumb(const std::optional<QByteArray>& bytes, bool isImage, QWidget* parent)
        : QWidget(parent)
        , isImage_(isImage)
    {
        setFixedSize(64, 64);
        // Bytes that cannot be decoded leave the image null, just like absent or empty ones, so
        // paintEvent() needs a single test to choose the placeholder.
        if (bytes && !bytes->isEmpty())
            image_ = QImage::fromData(*bytes);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 8, 8);
        // The clip comes before the fill so that the grey ground and the picture both get the
        // rounded corners.
        p.setClipPath(clip);
        p.fillRect(rect(), QColor(0x42, 0x42, 0x42));
        if (!image_.isNull()) {
            // Scales until the shorter side fills the square and lets the longer one run over: a
            // 128 x 72 picture becomes about 113.8 x 64 and is drawn from x = -24.9, so both ends
            // are cut evenly by the clip.
            const QSizeF s = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), image_);
            return;
        }
        // The inset of 18 on each side leaves 64 - 36 = 28, the size the glyph is made for, so it
        // is painted without scaling.
        cardGlyph(isImage_ ? QStringLiteral("\U0001F5BC") : QStringLiteral("\U0001F39E"), QColor(255, 255, 255, 170), 28)
            .paint(&p, rect().adjusted(18, 18, -18, -18));
    }

private:
    QImage image_;
    bool isImage_;
};

} // namespace

// Holds its own copy of the item, so the card does not depend on the panel's list staying in
// place.
struct VideoItemCard::Data {
    VideoFileItem item;
    int index = 0;
    bool selected = false;
    bool compositeOnly = false;
    Actions actions;
};

// d_ is filled in the initialiser list because every build method called in the body reads from
// it.
VideoItemCard::VideoItemCard(const VideoFileItem& item, int index, bool selected, bool compositeOnly, Actions actions,
                             QWidget* parent)
    : QWidget(parent)
    , d_(std::make_unique<Data>(Data{item, index, selected, compositeOnly, std::move(actions)}))
{
    setObjectName(QStringLiteral("videoItemCard"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 8);
    col->setSpacing(6);
    col->addWidget(buildHeader());
    if (d_->item.needsFpsFix && !d_->item.isImage)
        col->addWidget(buildWarning());
    col->addWidget(buildActions());
}

// Defaulted here and not in the header, because unique_ptr needs the complete Data type to delete
// it.
VideoItemCard::~VideoItemCard() = default;

void VideoItemCard::paintEvent(QPaintEvent*)
{
    const auto& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(d_->selected ? c.primaryContainer : c.surfaceContainer);
    p.setPen(QPen(d_->selected ? c.primary : c.outlineVariant, d_->selected ? 2 : 1));
    // A pen is centred on its path, so the 2 wide border of a chosen card reaches 1 outwards. The
    // inset of 1 keeps that border inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

// The tool buttons take their own clicks, while releases over labels, the picture or bare card
// pass up to here. Choosing an item therefore works on the whole card apart from its buttons.
void VideoItemCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && d_->actions.tap)
        d_->actions.tap();
}

QWidget* VideoItemCard::buildHeader()
{
    const VideoFileItem& item = d_->item;
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // The index counts from 0 and the badge from 1.
    auto* index = new QLabel(QString::number(d_->index + 1), row);
    index->setObjectName(QStringLiteral("indexBadge"));
    index->setFixedSize(22, 22);
    index->setAlignment(Qt::AlignCenter);
    index->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 11px; font-size: 11px;"
                                        " font-weight: 700;")
                             .arg(AppTheme::current().colors.primary.name(), AppTheme::current().colors.onPrimary.name()));
    h->addWidget(index, 0, Qt::AlignTop);
    h->addWidget(new CardThumb(item.thumbnail, item.isImage, row));

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* name = new QLabel(row);
    name->setObjectName(QStringLiteral("itemName"));
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // Cut to 260 pixels so that a long name cannot push the play button out of the row; the
    // tooltip keeps the full name.
    name->setText(name->fontMetrics().elidedText(item.name, Qt::ElideRight, 260));
    name->setToolTip(item.name);
    text->addWidget(name);
    text->addWidget(buildBadges());
    h->addLayout(text, 1);

    // The callback decides whether there is a button at all, so the lambda below may call it
    // without a test.
    if (d_->actions.play) {
        auto* play = new QToolButton(row);
        play->setObjectName(QStringLiteral("playButton"));
        play->setToolTip(QStringLiteral("Play video"));
        play->setIcon(cardGlyph(QStringLiteral("\u25B6"), AppTheme::current().colors.onPrimary, 18));
        play->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }")
                                .arg(AppTheme::current().colors.primary.name()));
        play->setFixedSize(32, 32);
        connect(play, &QToolButton::clicked, this, [this] { d_->actions.play(); });
        h->addWidget(play);
    }
    return row;
}

QWidget* VideoItemCard::buildBadges()
{
    const VideoFileItem& item = d_->item;
    const QColor muted = AppTheme::current().colors.onSurfaceVariant;
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("badges"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    h->addWidget(badgeText(item.isImage ? QStringLiteral("\U0001F5BC") : QStringLiteral("\U0001F4F9"), muted, row));

    auto* duration = new QToolButton(row);
    duration->setObjectName(QStringLiteral("durationChip"));
    // A duration below 1 ms counts as not set and is shown as 4 seconds; otherwise 2500 ms is
    // passed on as 2.5.
    duration->setText(QStringLiteral("\u23F1 %1 \u270E").arg(durationLabel(item.durationMs < 1 ? 4.0 : item.durationMs / 1000.0)));
    duration->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 11px; }").arg(cardInks().orange.name()));
    duration->setCursor(Qt::PointingHandCursor);
    connect(duration, &QToolButton::clicked, this, &VideoItemCard::showDurationDialog);
    h->addWidget(duration);
    h->addWidget(badgeText(QStringLiteral("\u00B7 ") + item.formattedSize(), muted, row));

    // Manual is the plain state, so it earns a badge only when a crop rectangle exists. Fit and
    // stretch are shown even without one, each with its own mark.
    if (item.cropData || item.cropMode != CropMode::manual) {
        const QString mark = item.cropMode == CropMode::fit       ? QStringLiteral("\u29C9")
                             : item.cropMode == CropMode::stretch ? QStringLiteral("\u2922")
                                                                  : QStringLiteral("\u2702");
        auto* crop = badgeText(QStringLiteral("\u00B7 ") + mark, cardInks().green, row);
        crop->setObjectName(QStringLiteral("cropBadge"));
        h->addWidget(crop);
    }
    // Start and end carry one decimal: 1.5 and 4 read "1.5s-4.0s".
    if (item.splitData) {
        auto* split = badgeText(QStringLiteral("\u00B7 \u2702 %1s-%2s")
                                    .arg(item.splitData->startSec, 0, 'f', 1)
                                    .arg(item.splitData->endSec, 0, 'f', 1),
                                cardInks().purple, row);
        split->setObjectName(QStringLiteral("rangeBadge"));
        h->addWidget(split);
    }
    // A single segment gets no parts badge. This test is independent of the range above, so a card
    // can carry both.
    if (item.trimSegments && item.trimSegments->size() > 1) {
        auto* parts = badgeText(QStringLiteral("\u00B7 \u2702 %1 parts").arg(item.trimSegments->size()), cardInks().purple, row);
        parts->setObjectName(QStringLiteral("partsBadge"));
        h->addWidget(parts);
    }
    h->addStretch();
    return row;
}

QWidget* VideoItemCard::buildWarning()
{
    const auto& c = AppTheme::current().colors;
    auto* strip = new QLabel(QStringLiteral("\u26A0  May affect export \u2014 tap Fix Video if needed"), this);
    strip->setObjectName(QStringLiteral("fpsWarning"));
    strip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 4px 8px;"
                                        " font-size: 11px;")
                             .arg(c.errorContainer.name(), c.error.name()));
    return strip;
}

// Appends a button to `row`, which must already have its layout. The order of the calls is the
// order on screen. A button works only when it is not disabled and `run` holds a callback.
QToolButton* VideoItemCard::addAction(QWidget* row, const QString& glyph, const QString& label,
                                      const std::function<void()>& run, const QColor& colour, bool disabled)
{
    auto* b = new QToolButton(row);
    // This name is the key by which actionButton() finds the button, so "Up" becomes "action_Up".
    // Changing a label changes the lookup as well.
    b->setObjectName(QStringLiteral("action_") + label);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The faded colour follows the `disabled` flag alone. A missing callback turns the button off
    // but leaves its colour, which is why Up and Down pass the flag along with the callback.
    const QColor shown = disabled ? AppTheme::current().colors.outline : colour;
    b->setIcon(cardGlyph(glyph, shown));
    b->setIconSize(QSize(16, 16));
    b->setText(label);
    b->setEnabled(!disabled && run != nullptr);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 8pt; border: none; padding: 2px; }").arg(shown.name()));
    // The lambda keeps its own copy of `run`, because the reference may be to a temporary, as with
    // the "Info" callback.
    if (!disabled && run)
        connect(b, &QToolButton::clicked, this, [run] { run(); });
    row->layout()->addWidget(b);
    return b;
}

QWidget* VideoItemCard::buildActions()
{
    const VideoFileItem& item = d_->item;
    const Actions& a = d_->actions;
    const auto& c = AppTheme::current().colors;
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("actions"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // A composite-only card offers the volume and nothing else, whatever the kind of item, so
    // actionButton() finds none of the usual buttons on it.
    if (d_->compositeOnly) {
        h->addWidget(buildVolume());
        h->addStretch();
        return row;
    }
    const QColor text = c.onSurface;
    addAction(row, QStringLiteral("\u24D8"), QStringLiteral("Info"), [this] { showInfo(); }, text);
    if (item.isImage)
        addAction(row, QStringLiteral("\u2702"), QStringLiteral("Crop"), a.crop, text);
    addAction(row, QStringLiteral("\u270E"), QStringLiteral("Edit"), a.edit, text);
    // Needs both the callback and the flag. The warning strip goes by the flag, so it can appear
    // without this button.
    if (a.fix && item.needsFpsFix)
        addAction(row, QStringLiteral("\U0001F527"), QStringLiteral("Fix Video"), a.fix, c.error);
    addAction(row, QStringLiteral("\u2191"), QStringLiteral("Up"), a.moveUp, text, !a.moveUp);
    addAction(row, QStringLiteral("\u2193"), QStringLiteral("Down"), a.moveDown, text, !a.moveDown);
    if (!item.isImage)
        h->addWidget(buildVolume());
    addAction(row, QStringLiteral("\u2605"), QStringLiteral("Save"), a.save, cardInks().orange);
    addAction(row, QStringLiteral("\u2716"), QStringLiteral("Del"), a.remove, c.error);
    h->addStretch();
    return row;
}

QWidget* VideoItemCard::buildVolume()
{
    const double v = d_->item.volumeDb;
    const auto& c = AppTheme::current().colors;
    // Muted at exactly 0, green for a boost and the error colour for a cut; the frame and the
    // value label share this tone.
    const QColor tone = v == 0 ? c.onSurfaceVariant : (v > 0 ? cardInks().green : c.error);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("volumeControl"));
    // The id selector keeps the border on the box itself; a bare rule would also frame the buttons
    // and label inside it.
    box->setStyleSheet(QStringLiteral("#volumeControl { border: 1px solid %1; border-radius: 8px; }").arg(tone.name()));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(0);
    // Makes one end of the stepper. `next` is worked out now and stored in the click handler, so
    // repeated clicks on the same card send the same value. The following step needs a card built
    // with the new volume.
    auto step = [this, box, h, &c](const QString& name, const QString& glyph, bool enabled, double next) {
        auto* b = new QToolButton(box);
        b->setObjectName(name);
        b->setText(glyph);
        b->setAutoRaise(true);
        b->setEnabled(enabled);
        b->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 14px; }")
                             .arg(enabled ? c.onSurface.name() : c.outline.name()));
        // At the limit reported by VolumeStepper the button is greyed and gets no handler, so no
        // value past the limit is sent.
        if (enabled)
            connect(b, &QToolButton::clicked, this, [this, next] {
                if (d_->actions.volumeChanged)
                    d_->actions.volumeChanged(next);
            });
        h->addWidget(b);
        return b;
    };
    step(QStringLiteral("volumeDown"), QStringLiteral("\u2212"), VolumeStepper::canLower(v), VolumeStepper::lowered(v));
    auto* value = new QLabel(QStringLiteral("\U0001F50A %1").arg(VolumeStepper::label(v)), box);
    value->setObjectName(QStringLiteral("volumeValue"));
    value->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(tone.name()));
    h->addWidget(value);
    step(QStringLiteral("volumeUp"), QStringLiteral("+"), VolumeStepper::canRaise(v), VolumeStepper::raised(v));
    return box;
}

// Searches all descendants, as the buttons sit in the row and not directly in the card. Gives null
// for an action this card does not offer, such as "Crop" on a clip.
QToolButton* VideoItemCard::actionButton(const QString& label) const
{
    return findChild<QToolButton*>(QStringLiteral("action_") + label);
}

void VideoItemCard::showInfo()
{
    // The returned task is dropped on purpose: the coroutine has already started and runs on by
    // itself. It gets a copy of the item and guards the card pointer, so the card may go in the
    // meantime.
    VideoInfoDialog::showFor(this, d_->item);
}

void VideoItemCard::showDurationDialog()
{
    // The window is the parent, so the dialog outlives a rebuilt card. With the card as context of
    // the connection, a duration chosen after the card is gone reaches no callback.
    auto* dialog = new DurationDialog(d_->item.durationMs, d_->item.isImage, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DurationDialog::durationChosen, this, [this](qint64 ms) {
        if (d_->actions.durationChanged)
            d_->actions.durationChanged(ms);
    });
    dialog->open();
}
