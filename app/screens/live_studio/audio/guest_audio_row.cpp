/*
 * Builds the sound controls of one connected guest, found by its slot, and returns null when no
 * connected guest has that slot. The buttons and the slider hold a copy of the guest taken at
 * build time and pass it to the guest service with the new value. The row does not follow later
 * changes, so it has to be built again to show them.
 */
#include "app/screens/live_studio/audio/guest_audio_row.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/audio/mixer_glyph.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/services/live/call_desk_guests.h"
#include "app/widgets/desk/gain_slider.h"
#include "app/widgets/desk/level_bar.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

QWidget* guestAudioRowFor(const CallDeskGuests::Guest& guest, const ZqColors& c, QWidget* parent)
{
    using Glyph = MixerGlyph::Kind;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("guestAudioRow.") + guest.slot);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 0, 6, 4);
    line->setSpacing(4);
    QToolButton* listen =
        MixerGlyph::button(Glyph::headphones, guest.listen ? c.accent : c.textMuted, false,
                           guest.listen ? QObject::tr("Listen on") : QObject::tr("Listen off"), guest.listen, c,
                           [guest] { CallDeskGuests::setListen(guest, !guest.listen); }, row, QSize(28, 26), 16);
    listen->setObjectName(QStringLiteral("guestListen"));
    line->addWidget(listen);
    QToolButton* air =
        MixerGlyph::button(Glyph::speaker, guest.airMuted ? c.red : c.text, guest.airMuted,
                           guest.airMuted ? QObject::tr("Muted: click to put on air") : QObject::tr("On air: click to mute"), false, c,
                           [guest] { CallDeskGuests::setAirMuted(guest, !guest.airMuted); }, row, QSize(28, 26), 16);
    air->setObjectName(QStringLiteral("guestOnAir"));
    line->addWidget(air);
    auto* volume = new GainSlider(guest.volume, row);
    volume->setObjectName(QStringLiteral("guestVolume"));
    volume->setFixedHeight(26);
    volume->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }")
                              .arg(DeskKit::css(c.accent)));
    // Sent with each report of the slider. The row is the context object, so the connection ends
    // with it.
    QObject::connect(volume, &GainControl::reported, row, [guest](double g) { CallDeskGuests::setVolume(guest, g); });
    line->addWidget(volume, 1);
    // A guest the host keeps off air sends no sound to the show: its bar stays empty.
    line->addWidget(new LevelBar(QStringLiteral("guest:") + guest.slot, !guest.airMuted, row), 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QWidget* GuestAudioRow::forSlot(const QString& slot, QWidget* parent)
{
    // Slots are compared exactly, and the first match gives the row.
    for (const CallDeskGuests::Guest& guest : CallDeskGuests::guests())
        if (guest.slot == slot)
            return guestAudioRowFor(guest, DeskKit::colors(parent), parent);
    return nullptr;
}
