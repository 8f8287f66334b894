#include "app/screens/live_sound_settings_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/services/app_error_hooks.h"
#include "app/services/settings_service.h"

LiveSoundSettingsScreen::LiveSoundSettingsScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("Live Sound"), QStringLiteral("liveSoundSettingsScreen"), 660, parent)
{
    AppErrorHooks::runGuarded(init());
}

QCoro::Task<void> LiveSoundSettingsScreen::init()
{
    QPointer<LiveSoundSettingsScreen> self(this);
    const QString engine = co_await SettingsService::getLiveSoundEngine();
    const int buffer = co_await SettingsService::getLiveMonitorBufferMs();
    const QString cushion = co_await SettingsService::getLiveGuestCushion();
    if (!self)
        co_return;

    auto* engineChoice = new SegmentedChoice({{QStringLiteral("auto"), QStringLiteral("Auto")},
                                              {QStringLiteral("alsa"), QStringLiteral("ALSA")},
                                              {QStringLiteral("pulse"), QStringLiteral("PulseAudio")},
                                              {QStringLiteral("jack"), QStringLiteral("JACK")}},
                                             QStringLiteral("soundEngine"));
    engineChoice->setValue(engine);
    connect(engineChoice, &SegmentedChoice::chosen, this,
            [](const QString& v) { AppErrorHooks::runGuarded(SettingsService::setLiveSoundEngine(v)); });
    column()->addWidget(SettingsPage::card(QStringLiteral("Audio engine"),
                                           QStringLiteral("How the studio talks to your sound card."), engineChoice));

    auto* bufferChoice = new SegmentedChoice({{QStringLiteral("0"), QStringLiteral("Off")},
                                              {QStringLiteral("20"), QStringLiteral("20 ms")},
                                              {QStringLiteral("30"), QStringLiteral("30 ms")},
                                              {QStringLiteral("60"), QStringLiteral("60 ms")}},
                                             QStringLiteral("monitorBuffer"));
    bufferChoice->setValue(QString::number(buffer));
    connect(bufferChoice, &SegmentedChoice::chosen, this, [](const QString& v) {
        AppErrorHooks::runGuarded(SettingsService::setLiveMonitorBufferMs(v.toInt()));
    });
    column()->addWidget(SettingsPage::card(QStringLiteral("Monitor buffer"),
                                           QStringLiteral("A larger buffer stops crackles in your headphones."),
                                           bufferChoice));

    auto* cushionChoice = new SegmentedChoice({{QStringLiteral("auto"), QStringLiteral("Auto")},
                                               {QStringLiteral("low"), QStringLiteral("Low delay")},
                                               {QStringLiteral("safe"), QStringLiteral("Safe")}},
                                              QStringLiteral("guestCushion"));
    cushionChoice->setValue(cushion);
    connect(cushionChoice, &SegmentedChoice::chosen, this,
            [](const QString& v) { AppErrorHooks::runGuarded(SettingsService::setLiveGuestCushion(v)); });
    column()->addWidget(SettingsPage::card(QStringLiteral("Guest cushion"),
                                           QStringLiteral("How much a call guest's sound is held back to ride out a "
                                                          "weak connection."),
                                           cushionChoice));
    setLoading(false);
}
