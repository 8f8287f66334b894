/*
 * Draws one guest's card and offers the actions for that guest. The constructor fixes the size,
 * decodes the photo if it will be shown, builds the child widgets from the guest's state and lets
 * place() position them. The static predicates decide between video, photo, reconnect button, icon
 * and badge. The background and photo are painted by the card itself, below its children. Overlays
 * that only show something ignore the mouse, so a click on them reaches the card and opens the
 * video call.
 */
#include "app/screens/live_studio/guests/guest_card.h"

#include "app/screens/live_studio/guests/guest_card_button.h"
#include "app/screens/live_studio/guests/guest_photos.h"
#include "app/screens/live_studio/guests/live_guests.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/services/live/live_guest_calls.h"
#include "app/utils/logged_task.h"
#include "app/widgets/guest_connecting.h"
#include "engine_qt/texture_view.h"

#include <qcoro/qcorotask.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace {
namespace guest_card_parts {

constexpr int kRadius = 10;
constexpr int kReconnectSize = 34;
constexpr int kDot = 6;

// The photo decoded at the size it is drawn, upright.
QImage decodePhoto(const std::optional<QString>& path, QSize box)
{
    if (!path || path->isEmpty())
        return {};
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    // The size is asked for before decoding, so that a large photo can be scaled while it is read.
    // If the format does not tell its size, the photo is read at full size.
    const QSize full = reader.size();
    // The scaled image covers twice the box: for a box of 160 by 90, a 4000 by 3000 photo is read
    // as 320 by 240.
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(box * 2, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// A status dot of the name pill.
class StatusDot : public QWidget {
public:
    StatusDot(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(kDot, kDot); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

// The icon in the middle of a card that shows neither picture nor photo.
class StateIcon : public QWidget {
public:
    StateIcon(GuestGlyphs::Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        GuestGlyphs::paint(p, kind_, QRectF(rect()), 22, QColor(255, 255, 255, 150));
    }

private:
    GuestGlyphs::Kind kind_;
};

} // namespace guest_card_parts
} // namespace

namespace gcp = guest_card_parts;

GuestCard::GuestCard(LiveStudio& screen, const VcGuest& guest, double width, QWidget* parent)
    : QWidget(parent), screen_(screen), guest_(guest)
{
    setObjectName(QStringLiteral("liveGuestCard"));
    setFixedSize(int(std::lround(width)), kHeight);
    setCursor(Qt::PointingHandCursor);
    // Uses size(), so it has to come after setFixedSize(); an earlier call would decode for the
    // wrong box.
    if (showsPhoto(guest_))
        photo_ = gcp::decodePhoto(guest_.photo, size());
    buildCentre();
    buildButtons();
    buildNamePill();
    // Last, because it measures and moves the children built above.
    place();
}

bool GuestCard::showsVideo(const VcGuest& g)
{
    // Texture id 0 is valid and only negative ids mean no picture. With photoAlways set, the video
    // stays hidden even while the guest is on.
    return g.textureId >= 0 && g.isOn() && !g.photoAlways;
}

bool GuestCard::showsPhoto(const VcGuest& g)
{
    // Video wins over the photo, so the two are not drawn together.
    return g.photo && !g.photo->isEmpty() && !showsVideo(g);
}

bool GuestCard::showsBadge(const VcGuest& g)
{
    return g.isConnecting() && !g.photoAlways;
}

bool GuestCard::offersReconnect(const VcGuest& g)
{
    // Needs a known peer to call again; a guest who is still waiting gets the hourglass instead.
    return !g.isOn() && g.peerId && !g.waiting();
}

QString GuestCard::shownName(const VcGuest& g)
{
    return g.name.isEmpty() ? g.label : g.name;
}

void GuestCard::buildCentre()
{
    // Copied so that the button callbacks hold the slot itself and not a pointer to the card.
    const QString slot = guest_.slot;
    if (showsVideo(guest_)) {
        auto* view = new engine_qt::TextureView(this);
        view->setObjectName(QStringLiteral("guestPicture"));
        view->setTextureId(guest_.textureId);
        // Lets clicks on the picture through to the card's own mouse handler.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        centre_ = view;
    } else if (offersReconnect(guest_)) {
        // Comes before the photo test below, so a guest who has dropped out gets this button on
        // top of the photo too.
        auto* button = new GuestCardButton(GuestGlyphs::Kind::refresh, Qt::white, tr("Reconnect this guest"),
                                           [slot] { LiveGuestCalls::refreshGuest(slot); }, this);
        button->setObjectName(QStringLiteral("guestReconnect"));
        button->setFixedSize(gcp::kReconnectSize, gcp::kReconnectSize);
        centre_ = button;
    } else if (!(guest_.photo && !guest_.photo->isEmpty()) && !showsBadge(guest_)) {
        // Drawn only when the middle would otherwise be empty: no video, no reconnect button, no
        // photo and no badge.
        auto* icon = new gcp::StateIcon(guest_.waiting() ? GuestGlyphs::Kind::hourglass : GuestGlyphs::Kind::cameraOff, this);
        icon->setObjectName(guest_.waiting() ? QStringLiteral("guestWaitingIcon") : QStringLiteral("guestNoCameraIcon"));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        centre_ = icon;
    }
    // Outside the chain above, because the badge may lie over whatever the centre shows.
    if (showsBadge(guest_)) {
        auto* badge = new GuestConnectingBadge(true, this);
        badge->setObjectName(QStringLiteral("guestConnecting"));
        badge->setProgress(guest_.connectProgress());
        badge->setStage(guest_.connectStage());
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge_ = badge;
    }
}

void GuestCard::buildButtons()
{
    // Without a GuestPhotos object the card has no photo button, and place() skips it.
    if (GuestPhotos* photos = GuestPhotos::of(&screen_))
        photoBtn_ = photos->guestPhotoBtn(guest_, this);
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    const QString slot = guest_.slot;
    // The microphone and refresh buttons belong to a guest who is on; the link button below is
    // added in either case.
    if (guest_.isOn()) {
        GuestCardButton* mic = nullptr;
        // A locked microphone keeps its place in the row, but it is dimmed and gets an empty
        // callback.
        if (guest_.micLocked) {
            mic = new GuestCardButton(GuestGlyphs::Kind::mic, QColor(255, 255, 255, 90), tr("Mic locked from the Video Call screen"),
                                      {}, buttons_);
        } else {
            // Captured as it is now, so a click asks for the opposite of what the button shows.
            const bool muted = guest_.muted;
            mic = new GuestCardButton(muted ? GuestGlyphs::Kind::micOff : GuestGlyphs::Kind::mic,
                                      muted ? QColor(0xFF, 0x3B, 0x30) : QColor(Qt::white),
                                      muted ? tr("Unmute guest") : tr("Mute guest"),
                                      [slot, muted] { LiveGuestCalls::setMuted(slot, !muted); }, buttons_);
        }
        mic->setObjectName(QStringLiteral("guestMic"));
        row->addWidget(mic);
        auto* again = new GuestCardButton(GuestGlyphs::Kind::refresh, Qt::white, tr("Reconnect this guest"),
                                          [slot] { LiveGuestCalls::refreshGuest(slot); }, buttons_);
        again->setObjectName(QStringLiteral("guestRefresh"));
        row->addWidget(again);
    }
    // The callback holds a guarded pointer, as the screen may be gone by the time of the click.
    QPointer<LiveStudio> guard(&screen_);
    auto* link = new GuestCardButton(GuestGlyphs::Kind::link, Qt::white,
                                     guest_.hasLink() ? tr("Copy this guest link") : tr("Make and copy a link"),
                                     [guard, slot] {
                                         // The guests object is looked up at click time and not
                                         // kept, and nothing happens when there is none.
                                         if (LiveGuests* guests = guard ? LiveGuests::of(guard) : nullptr)
                                             runLogged(guests->copyGuestBoxLink(slot), "[LiveStudio] guest link");
                                     },
                                     buttons_);
    link->setObjectName(QStringLiteral("guestLink"));
    row->addWidget(link);
    // The row needs its final width now, because place() aligns it to the right edge by that
    // width.
    buttons_->adjustSize();
}

void GuestCard::buildNamePill()
{
    pill_ = new QWidget(this);
    pill_->setObjectName(QStringLiteral("guestNamePill"));
    pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pill_->setStyleSheet(QStringLiteral("#guestNamePill{background:rgba(0,0,0,150);border-radius:8px;}"));
    auto* row = new QHBoxLayout(pill_);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    if (guest_.isConnecting()) {
        row->addWidget(new GuestPulsingDot(gcp::kDot, pill_));
    } else {
        // Green for connected, orange for waiting and grey for the rest; a connecting guest got
        // the pulsing dot above.
        const QColor dot = guest_.iceState == QLatin1String("connected") ? QColor(0xFF34C759)
                           : guest_.waiting()                             ? QColor(0xFFFF9500)
                                                                          : QColor(0xFF8E8E93);
        row->addWidget(new gcp::StatusDot(dot, pill_));
    }
    auto* name = new QLabel(pill_);
    name->setObjectName(QStringLiteral("guestName"));
    // Markup typed into a guest's name is shown as it stands and is not interpreted by the label.
    name->setTextFormat(Qt::PlainText);
    QFont font = name->font();
    font.setPointSizeF(10);
    name->setFont(font);
    name->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
    // Takes off the pill's 4 pixel gap on both sides (8), the row's side margins (12), the dot (6)
    // and the spacing (4). A card 160 wide leaves 130 for the name. These numbers must follow the
    // margins above and the geometry set in place().
    const int room = width() - 8 - 12 - gcp::kDot - 4;
    // A very narrow card could make the room negative, so it stops at zero. The tooltip carries
    // the full name.
    name->setText(QFontMetrics(font).elidedText(shownName(guest_), Qt::ElideRight, std::max(room, 0)));
    name->setToolTip(shownName(guest_));
    row->addWidget(name, 1);
}

void GuestCard::place()
{
    const QRect all = rect();
    if (auto* view = qobject_cast<engine_qt::TextureView*>(centre_)) {
        // The picture at its own aspect (16:9 until its size is known), inside the card.
        const double aspect = guest_.videoW > 0 && guest_.videoH > 0 ? double(guest_.videoW) / guest_.videoH : 16.0 / 9.0;
        // Tries the full height first and falls back to the full width if that is too wide. In a
        // card of 120 by 90, a 16:9 picture would be 160 wide, so it becomes 120 by 68.
        QSize fit = QSize(int(std::lround(all.height() * aspect)), all.height());
        if (fit.width() > all.width())
            fit = QSize(all.width(), int(std::lround(all.width() / aspect)));
        // Shifts the fitted rectangle so that its centre falls on the card's centre, leaving equal
        // bars on both sides.
        view->setGeometry(QRect(QPoint(0, 0), fit).translated(all.center() - QRect(QPoint(0, 0), fit).center()));
    } else if (centre_) {
        centre_->move(all.center() - centre_->rect().center());
    }
    if (badge_) {
        badge_->adjustSize();
        badge_->move(all.center() - badge_->rect().center());
    }
    // The photo button sits in the top left corner and the other buttons in the top right, both 2
    // pixels from the edges.
    if (photoBtn_)
        photoBtn_->move(2, 2);
    if (buttons_)
        buttons_->move(all.width() - 2 - buttons_->width(), 2);
    if (pill_) {
        pill_->adjustSize();
        // The pill spans the card's bottom with a 4 pixel gap and is at least 16 high, whatever
        // the font asks for.
        const int h = std::max(pill_->sizeHint().height(), 16);
        pill_->setGeometry(4, all.height() - 4 - h, all.width() - 8, h);
    }
}

void GuestCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void GuestCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), gcp::kRadius, gcp::kRadius);
    p.fillPath(shape, QColor(0xFF1C1C1E));
    // Also the case when the photo could not be decoded; the card then keeps its plain dark
    // background.
    if (photo_.isNull())
        return;
    // Set after the background is filled, so that the photo keeps to the same rounded corners.
    p.setClipPath(shape);
    // Covering: the photo fills the card and its overflow is cut off.
    const QSizeF cover = QSizeF(photo_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // The offset is zero or negative: a 320 by 240 photo on a card of 160 by 90 is drawn 160 by
    // 120 from y = -15, losing 15 pixels at the top and bottom.
    const QRectF target(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover);
    p.drawImage(target, photo_);
}

void GuestCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the card before letting go cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (LiveGuests* guests = LiveGuests::of(&screen_))
        runLogged(guests->openVideoCall(), "[LiveStudio] video call");
}
