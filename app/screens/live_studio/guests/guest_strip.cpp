/*
 * Builds the portrait layout's bar of call guests and builds it again when something it shows has
 * changed. The studio's change signal leads to refresh(), which compares a text key of the fold
 * state and the guests' fields with the key of the last build and stops when they match. Otherwise
 * it drops the old content and puts up an empty widget, a folded bar or a row of guest cards. The
 * fold state lives in LiveGuests, so a tap on the fold control goes there and comes back as
 * another change signal.
 */
#include "app/screens/live_studio/guests/guest_strip.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/guests/guest_card.h"
#include "app/screens/live_studio/guests/live_guests.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/services/video_call_service.h"
#include "app/widgets/desk/zq_icon.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {
namespace guest_strip_parts {

// The chevron (and, folded, "<n> guests") that folds and opens the strip.
class FoldControl : public QWidget {
public:
    FoldControl(bool folded, int slotCount, std::function<void()> tap, QWidget* parent)
        : QWidget(parent), folded_(folded), text_(folded ? QObject::tr("%1 guests").arg(slotCount) : QString()), tap_(std::move(tap))
    {
        // Open, the control is a 30 px square. Folded, its minimum width is 30 for the chevron,
        // the text's own width and 8 spare, matching paintEvent, which starts the text at x = 30.
        setObjectName(QStringLiteral("guestStripToggle"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(folded ? QObject::tr("Show call guests (%1)").arg(slotCount) : QObject::tr("Hide call guests"));
        setFixedHeight(GuestStrip::kFoldedH);
        if (folded)
            setMinimumWidth(30 + fontMetrics().horizontalAdvance(text_) + 8);
        else
            setFixedWidth(30);
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = QColor::fromRgba(DeskKit::colors(this).text);
        const ZqIcon chevron(folded_ ? ZqIcon::Glyph::chevronUp : ZqIcon::Glyph::chevronDown);
        chevron.paint(p, QRectF(5, 5, 20, 20), 18, ink);
        if (!folded_)
            return;
        p.setPen(ink);
        p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }
    // A press that slides off the control before the release does nothing. The tap usually
    // replaces the strip's content, this control included, so nothing here may run after it.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tap_)
            tap_();
    }

private:
    bool folded_;
    QString text_;
    std::function<void()> tap_;
};

} // namespace guest_strip_parts
} // namespace

namespace gsp = guest_strip_parts;

GuestStrip::GuestStrip(LiveStudio& screen, QWidget* parent) : QWidget(parent), screen_(screen)
{
    setObjectName(QStringLiteral("liveGuestStrip"));
    // The desk leaves this bar's height to the bar itself.
    setProperty("deskOwnHeight", true);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    // One connection is enough: LiveGuests passes the call's changes on as studioChanged too.
    connect(&screen, &LiveStudio::studioChanged, this, &GuestStrip::refresh);
    refresh();
}

// Folded, the bar shows just the number of guests, so the key ends there: three guests give
// "folded|3", and a new name or picture size rebuilds nothing. Open, the guests' fields follow,
// and a field missing here cannot bring about a rebuild on its own.
QString GuestStrip::key() const
{
    const LiveGuests* guests = LiveGuests::of(&screen_);
    if (!guests || !guests->stripShown())
        return QStringLiteral("none");
    QString key = guests->stripFolded() ? QStringLiteral("folded") : QStringLiteral("open");
    const VideoCallService& call = VideoCallService::instance();
    key += QLatin1Char('|') + QString::number(call.guests.size());
    if (guests->stripFolded())
        return key;
    // The first arg() fills %1 to %7 in one go; the calls after it fill the lowest marker left, %8
    // to %16. Their order is therefore part of the format, and a new field needs its own marker at
    // the end.
    for (const VcGuest& g : call.guests)
        key += QStringLiteral("|%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14,%15,%16")
                   .arg(g.slot, g.name, g.label, g.state, g.iceState, g.peerId.value_or(QString()), g.photo.value_or(QString()))
                   .arg(g.photoAlways)
                   .arg(g.muted)
                   .arg(g.micLocked)
                   .arg(g.textureId)
                   .arg(g.videoW)
                   .arg(g.videoH)
                   .arg(g.hasLink())
                   .arg(g.connectProgress())
                   .arg(g.camOff);
    return key;
}

void GuestStrip::refresh()
{
    // Without this check a change elsewhere in the studio would throw away the cards and the
    // scroll position.
    const QString k = key();
    if (content_ && k == key_)
        return;
    key_ = k;
    if (content_) {
        // This may run inside the fold control's own mouse release, so the old content cannot be
        // deleted on the spot. Hiding it first takes it out of the layout until the event loop
        // deletes it.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    LiveGuests* guests = LiveGuests::of(&screen_);
    if (!guests || !guests->stripShown()) {
        setFixedHeight(0);
        // The empty widget makes content_ non-null, so the next refresh with the key "none" stops
        // at the comparison.
        content_ = new QWidget(this);
        row_->addWidget(content_);
        return;
    }
    const std::vector<VcGuest>& callSlots = VideoCallService::instance().guests;
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("guestStripBar"));
    auto* bar = new QHBoxLayout(content_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    row_->addWidget(content_);
    if (guests->stripFolded()) {
        setFixedHeight(kFoldedH);
        bar->addWidget(guestStripToggle(int(callSlots.size()), content_), 0, Qt::AlignLeft | Qt::AlignVCenter);
        bar->addStretch(1);
        content_->show();
        return;
    }
    setFixedHeight(kOpenH);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(guestStripToggle(int(callSlots.size()), content_), 0, Qt::AlignTop);
    column->addStretch(1);
    bar->addLayout(column);
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("guestStripCards"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* cards = new QWidget(scroll);
    cards->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* list = new QHBoxLayout(cards);
    list->setContentsMargins(6, 6, 126, 6);
    list->setSpacing(8);
    for (const VcGuest& g : callSlots)
        list->addWidget(new GuestCard(screen_, g, kCardW, cards), 0, Qt::AlignTop);
    list->addStretch(1);
    scroll->setWidget(cards);
    bar->addWidget(scroll, 1);
    content_->show();
}

QWidget* GuestStrip::guestStripToggle(int slotCount, QWidget* parent)
{
    LiveGuests* guests = LiveGuests::of(&screen_);
    const bool folded = guests && guests->stripFolded();
    // The control holds a guarded pointer and looks LiveGuests up at the tap, so a tap after the
    // studio has gone does nothing.
    QPointer<LiveStudio> guard(&screen_);
    return new gsp::FoldControl(folded, slotCount, [guard] {
        if (LiveGuests* g = guard ? LiveGuests::of(guard) : nullptr)
            g->toggleStrip();
    }, parent);
}
