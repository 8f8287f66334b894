/*
 * Builds small styled widgets for the desk's sheets and runs the guest photo sheet. The builders
 * look up their colours from the parent, assemble a row out of shared helpers (a painted badge, a
 * text label, a busy bar) and hand back a widget owned by that parent. Their look is fixed when
 * they are built, so a changed choice or guest state needs a new widget. Clicks leave through a
 * stored callback, a dialog result or the screen's scene hooks. Code that can run after the screen
 * or dialog has gone holds it through a QPointer and tests that first.
 */
#include "app/screens/live_studio/scenes/desk_sheets.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_tile.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace desk_sheets_parts {

// Replaces the alpha held in the ARGB number instead of multiplying it: 0xFF3B82F6 with 0.16 keeps
// red 59, green 130, blue 246 and becomes 16% opaque.
QColor withAlpha(std::uint32_t argb, double alpha)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(alpha);
    return c;
}

// Writes a colour as style sheet text with its alpha, for tints that must let the background
// through. 0xFF3B82F6 at alpha 0.10 gives "rgba(59,130,246,0.100)".
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// An icon (or a short mark) drawn in a rounded square or a circle.
QLabel* badge(const ZqIcon& icon, const QString& mark, int size, const QColor& fill, const QColor& ink, bool round,
              QWidget* parent)
{
    // The pixmap is allocated in device pixels and then told its ratio, so the painting below can
    // stay in logical units. A badge of 38 at a ratio of 1.5 holds 57 pixels a side and stays
    // sharp; without a parent the ratio is 1.
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF box(0, 0, size, size);
    if (round)
        p.drawEllipse(box);
    else
        p.drawRoundedRect(box, 8, 8);
    // A mark wins over the icon, so a caller that passes both gets the text. The letter is half
    // the badge's size, 16 pixels in a badge of 32.
    if (!mark.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(size / 2);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, mark);
    } else {
        icon.paint(p, box, size * 0.5, ink);
    }
    // Painting ends before the label takes the pixmap, so the label gets finished pixels and the
    // painter no longer holds the pixmap when the function returns.
    p.end();
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

// The trailing mark of a choice tile: a filled check circle, a radio circle or a blocked mark.
QLabel* choiceMark(bool selected, bool enabled, const ZqColors& c, QWidget* parent)
{
    const int size = 20;
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is inset by 2 so that its outline is not cut off: a pen of 1.6 reaches 0.8 beyond
    // the box, which leaves the stroke between 1.2 and 18.8 of the 20 units.
    const QRectF box(2, 2, size - 4, size - 4);
    // The disabled case is tested first, so a blocked tile shows the struck-out circle even if the
    // caller also passes it as selected.
    if (!enabled) {
        p.setPen(QPen(QColor::fromRgba(c.textMuted), 1.6));
        p.drawEllipse(box);
        p.drawLine(QPointF(5, size - 5), QPointF(size - 5, 5));
    } else if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(c.accent));
        p.drawEllipse(box);
        ZqIcon(ZqIcon::Glyph::check).paint(p, box, 12, Qt::white);
    } else {
        p.setPen(QPen(QColor::fromRgba(c.border), 1.6));
        p.drawEllipse(box);
    }
    p.end();
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

QWidget* spinner(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("sheetSpinner"));
    // An equal minimum and maximum of 0 puts a QProgressBar in its busy state, which moves without
    // a value, so nobody has to update it.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 6);
    return bar;
}

// One switch picks the whole text style: strong is 13 pixels, weight 600, in the main text colour
// and on one line; otherwise 12 pixels, weight 400, muted and wrapping. Callers that want muted
// text on one line turn wrapping off afterwards.
QLabel* bodyText(const QString& text, const ZqColors& c, bool strong, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(!strong);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(DeskKit::css(strong ? c.text : c.textMuted))
                             .arg(strong ? 13 : 12)
                             .arg(strong ? 600 : 400));
    return label;
}

// A frame that runs `tap` on a click.
class TapFrame : public QFrame {
public:
    using QFrame::QFrame;
    // May stay empty, which leaves the frame inert; destTile relies on this for disabled and busy
    // tiles.
    std::function<void()> tap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base class handles the release first, so the callback is the last step here and may
        // close the dialog that holds the frame.
        QFrame::mouseReleaseEvent(event);
        if (tap)
            tap();
    }
};

} // namespace desk_sheets_parts
} // namespace

namespace dsp = desk_sheets_parts;

// Selection is worked out once, from the tile's value and group value, and then drives the fill,
// the border and the trailing mark together. The tile does not follow later changes of the group
// value.
QWidget* DeskSheets::destTile(const DestTile& tile, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    const bool selected = destSelected(tile);
    auto* frame = new dsp::TapFrame(parent);
    frame->setObjectName(QStringLiteral("mDestTile"));
    frame->setProperty("selected", selected);
    // The rule names the frame's object name so that the background and border apply to the frame
    // alone and are not inherited by the labels inside it. A rename of the object must be made in
    // both places.
    frame->setStyleSheet(QStringLiteral("#mDestTile { background: %1; border: %2px solid %3; border-radius: 10px; }")
                             .arg(selected ? dsp::rgba(dsp::withAlpha(c.accent, 0.12)) : DeskKit::css(c.panelHi))
                             .arg(selected ? 1.5 : 1)
                             .arg(selected ? DeskKit::css(c.accent) : DeskKit::css(c.border)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    // The same colour serves twice: at 16% as the badge's fill and at full strength for the icon
    // or mark on it.
    row->addWidget(dsp::badge(tile.icon, tile.leadingMark, kDestIconBox, dsp::withAlpha(tile.colour, 0.16),
                              QColor::fromRgba(tile.colour), false, frame));
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(dsp::bodyText(tile.title, c, true, frame));
    if (!tile.subtitle.isEmpty()) {
        QLabel* sub = dsp::bodyText(tile.subtitle, c, false, frame);
        sub->setWordWrap(false);
        words->addWidget(sub);
    }
    row->addLayout(words, 1);
    // The busy bar takes the place of the choice mark, so a busy tile shows neither a check nor a
    // blocked sign, though a selected one keeps its accent border.
    if (tile.busy)
        row->addWidget(dsp::spinner(frame));
    else
        row->addWidget(dsp::choiceMark(selected, tile.enabled, c, frame));
    // An opacity effect on the frame fades its children with it, so the badge, words and mark need
    // no disabled style of their own. The frame owns the effect.
    if (!tile.enabled) {
        auto* fade = new QGraphicsOpacityEffect(frame);
        fade->setOpacity(kDisabledOpacity);
        frame->setGraphicsEffect(fade);
    }
    // The callback and the hand cursor are given together, so the cursor shows only where a click
    // does something. A busy but enabled tile keeps full opacity yet gets neither.
    if (tile.enabled && !tile.busy && tile.tap) {
        frame->setCursor(Qt::PointingHandCursor);
        frame->tap = tile.tap;
    }
    return frame;
}

// Shows who is signed in and offers the way out. With an empty account the badge shows "?" and the
// name line shows the fallback text; an account "studio" gives the badge "S".
QWidget* DeskSheets::sheetAccountFooter(bool busy, const QString& fallback, const QString& platform,
                                        const QString& account, Action disconnect, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("mSheetAccountFooter"));
    box->setStyleSheet(QStringLiteral("#mSheetAccountFooter { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(DeskKit::css(c.panelHi), DeskKit::css(c.border)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->addWidget(dsp::badge(ZqIcon(), account.isEmpty() ? QStringLiteral("?") : account.left(1).toUpper(), 32,
                              dsp::withAlpha(c.accent, 0.16), QColor::fromRgba(c.accent), true, box));
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    words->addWidget(dsp::bodyText(tr("Signed in as"), c, false, box));
    words->addWidget(dsp::bodyText(account.isEmpty() ? fallback : account, c, true, box));
    row->addLayout(words, 1);
    // While busy the bar stands in for the button, so the footer offers no second disconnect
    // during a running one.
    if (busy) {
        row->addWidget(dsp::spinner(box));
    } else {
        auto* button = new ZqButton(tr("Disconnect ") + platform, box);
        button->setObjectName(QStringLiteral("sheetDisconnect"));
        button->setSmall(true);
        // The lambda keeps its own copy of the callback, and the connection ends with the box.
        // Without a callback the button stays visible but disabled.
        if (disconnect)
            QObject::connect(button, &QAbstractButton::clicked, box, [disconnect] { disconnect(); });
        else
            button->setEnabled(false);
        row->addWidget(button);
    }
    return box;
}

QWidget* DeskSheets::sheetNote(const QString& text, QWidget* parent)
{
    auto* note = new ZqNotice(text, false, parent);
    note->setObjectName(QStringLiteral("mSheetNote"));
    return note;
}

// Steps count from 1, so the second of four reads "Step 2 of 4". Kept apart from the widget so the
// wording can be had without building one.
QString DeskSheets::stepText(int step, int count)
{
    return tr("Step %1 of %2").arg(step).arg(count);
}

QWidget* DeskSheets::sheetStepLabel(int step, int count, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mSheetStepLabel"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // For step 2 of 4 the widths are 10, 22, 10, 10, with the first two in the accent and the last
    // two in the border colour. A count of 0 draws no bars and leaves only the words.
    for (int i = 1; i <= count; ++i) {
        auto* bar = new QFrame(box);
        bar->setFixedSize(i == step ? 22 : 10, 4);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(DeskKit::css(i <= step ? c.accent : c.border)));
        row->addWidget(bar);
    }
    row->addSpacing(6);
    QLabel* words = dsp::bodyText(stepText(step, count), c, false, box);
    words->setObjectName(QStringLiteral("sheetStepText"));
    // Muted text wraps by default; here it must stay on one line beside the bars.
    words->setWordWrap(false);
    row->addWidget(words);
    row->addStretch(1);
    return box;
}

// The number passed as value becomes the dialog's result code, so the code that ran the dialog
// tells the tiles apart by it. Values must therefore differ from each other and from the codes it
// reads as a cancel.
QWidget* DeskSheets::startModeBtn(QDialog* dialog, const ZqIcon& icon, const QString& label, int value,
                                  std::uint32_t colour, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* frame = new dsp::TapFrame(parent);
    frame->setObjectName(QStringLiteral("mStartModeBtn"));
    frame->setCursor(Qt::PointingHandCursor);
    frame->setStyleSheet(QStringLiteral("#mStartModeBtn { background: %1; border: 1.5px solid %2; border-radius: 12px; }")
                             .arg(dsp::rgba(dsp::withAlpha(colour, 0.10)), dsp::rgba(dsp::withAlpha(colour, 0.55))));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(dsp::badge(icon, {}, 36, QColor::fromRgba(colour), Qt::white, true, frame));
    row->addWidget(dsp::bodyText(label, c, true, frame), 1);
    row->addWidget(dsp::badge(ZqIcon::Glyph::chevronRight, {}, 18, Qt::transparent, QColor::fromRgba(c.textMuted), true, frame));
    // The dialog need not be the tile's parent, so its lifetime is watched separately; a tap after
    // it is gone does nothing.
    QPointer<QDialog> target(dialog);
    frame->tap = [target, value] {
        if (target)
            target->done(value);
    };
    return frame;
}

QWidget* DeskSheets::tipLine(const ZqIcon& icon, const QString& text, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mTipLine"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(10);
    // Aligned to the top so the badge stays beside the first line when the tip wraps over several.
    row->addWidget(dsp::badge(icon, {}, 30, dsp::withAlpha(c.accent, 0.14), QColor::fromRgba(c.accent), true, box), 0, Qt::AlignTop);
    row->addWidget(dsp::bodyText(text, c, false, box), 1);
    return box;
}

QWidget* DeskSheets::guestCard(LiveStudio& screen, const QString& inviteId, QWidget* parent)
{
    const ScenePanelHooks& hooks = screen.hooks().scenes;
    // Starts from a blank guest that carries only the invite id, so an id missing from the list
    // still yields a card, shown as not connected. The loop does not stop at a match, so with a
    // repeated id the last entry counts.
    ScenePanelHooks::Guest guest;
    guest.inviteId = inviteId;
    if (hooks.guests)
        for (const auto& g : hooks.guests())
            if (g.inviteId == inviteId)
                guest = g;
    const ZqColors& c = ZqColors::of(parent);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("mGuestCard"));
    card->setStyleSheet(QStringLiteral("#mGuestCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(DeskKit::css(c.panelHi), DeskKit::css(guest.connected ? c.green : c.border)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 6, 8, 6);
    // The name falls back to the label, and further down to "Guest" for the text and "?" for the
    // badge when both are empty.
    const QString shown = guest.name.isEmpty() ? guest.label : guest.name;
    QLabel* photo = nullptr;
    // A photo path that cannot be loaded leaves the pointer null, so the initial is drawn just as
    // for a guest without a photo.
    if (guest.photoPath) {
        QPixmap pic(*guest.photoPath);
        if (!pic.isNull()) {
            photo = new QLabel(card);
            // Scales until the picture covers the square without distortion: 400 by 200 becomes 64
            // by 32, and the fixed label size cuts off the surplus width.
            photo->setPixmap(pic.scaled(32, 32, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            photo->setFixedSize(32, 32);
        }
    }
    if (!photo)
        photo = dsp::badge(ZqIcon(), shown.isEmpty() ? QStringLiteral("?") : shown.left(1).toUpper(), 32,
                           dsp::withAlpha(c.accent, 0.16), QColor::fromRgba(c.accent), true, card);
    row->addWidget(photo);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    words->addWidget(dsp::bodyText(shown.isEmpty() ? tr("Guest") : shown, c, true, card));
    // The hook's index counts from 0 and a negative one means no box, so index 0 reads "In box 1".
    // The box is mentioned only for a connected guest; otherwise the stage text is shown, or "Not
    // connected" when that is empty.
    const int box = hooks.guestWindowIndex ? hooks.guestWindowIndex(inviteId) : -1;
    words->addWidget(dsp::bodyText(guest.connected ? (box >= 0 ? tr("In box %1").arg(box + 1) : tr("Connected"))
                                                   : guest.stage.isEmpty() ? tr("Not connected") : guest.stage,
                                   c, false, card));
    row->addLayout(words, 1);
    QPointer<LiveStudio> guard(&screen);
    // A card action that asks its guest hook, disabled while nobody fills the hook.
    auto guestAction = [&](ZqIcon::Glyph glyph, const QString& tip,
                           std::function<void(const QString&)> ScenePanelHooks::*hook) {
        // Whether the button is active is decided when the card is built, so a hook filled later
        // needs a new card.
        const bool filled = static_cast<bool>(hooks.*hook);
        return DeskKit::iconBtn(glyph, tip,
                                filled ? DeskKit::Action([guard, inviteId, hook] {
                                    // The hook is looked up again at the click through the member
                                    // pointer, so one replaced or cleared since the card was built
                                    // is respected.
                                    if (guard && guard->hooks().scenes.*hook)
                                        (guard->hooks().scenes.*hook)(inviteId);
                                })
                                       : DeskKit::Action(),
                                card, 26, 14);
    };
    QToolButton* call = guestAction(ZqIcon::Glyph::camera, tr("Open the video call"), &ScenePanelHooks::openVideoCall);
    QToolButton* link = guestAction(ZqIcon::Glyph::copy, tr("Copy the guest's box link"), &ScenePanelHooks::copyGuestBoxLink);
    // This button needs no hook to open its sheet; the photo hook is tested only after a choice is
    // made.
    QToolButton* photoBtn = DeskKit::iconBtn(ZqIcon::Glyph::image, tr("Guest photo"), [guard, inviteId] {
        if (guard) {
            // A QCoro task starts at once and goes on after its handle is dropped, so the handle
            // is kept only until the end of the block.
            auto showing = guestPhotoSheet(*guard, inviteId);
            Q_UNUSED(showing);
        }
    }, card, 26, 14);
    row->addWidget(call);
    row->addWidget(link);
    row->addWidget(photoBtn);
    return card;
}

// The invite id is taken by value because it is needed after the wait, when a caller's string may
// be gone. The screen reference is used only before the wait, and the guard takes over after it.
QCoro::Task<void> DeskSheets::guestPhotoSheet(LiveStudio& screen, QString inviteId)
{
    QPointer<LiveStudio> guard(&screen);
    auto shown = ZqSheet::show(&screen, tr("Guest photo"), [](ZqSheet* sheet) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        const std::pair<const char*, QString> choices[] = {
            {"pick", tr("Pick a photo")},
            {"adjust", tr("Adjust the framing")},
            {"always", tr("Always show the photo")},
            {"remove", tr("Remove the photo")},
        };
        for (const auto& [word, title] : choices) {
            auto* tile = new ZqTile(title, body);
            // The sheet answers with this fixed word and not with the translated title, so the
            // hook gets the same text in every language.
            const QString value = QString::fromLatin1(word);
            tile->setObjectName(QStringLiteral("guestPhoto.") + value);
            QObject::connect(tile, &ZqTile::clicked, sheet, [sheet, value] { sheet->close(QVariant(value)); });
            column->addWidget(tile);
        }
        return body;
    });
    const std::optional<QVariant> choice = co_await std::move(shown);
    // The wait can last as long as the user likes, so the screen and its hook are tested only now;
    // an empty result means nothing was chosen.
    if (!choice || !guard || !guard->hooks().scenes.guestPhotoAction)
        co_return;
    guard->hooks().scenes.guestPhotoAction(inviteId, choice->toString());
}
