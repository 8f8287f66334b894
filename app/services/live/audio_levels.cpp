#include "app/services/live/audio_levels.h"

#include <QGuiApplication>

#include <qcoro/qcorotask.h>

#include <exception>

#include "app/services/live/live_stream_service.h"

AudioLevels& AudioLevels::instance()
{
    // Lives for the whole process: meters may still hold it while the application ends.
    static AudioLevels* levels = new AudioLevels;
    return *levels;
}

AudioLevels::AudioLevels()
{
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &AudioLevels::didChangeAppLifecycleState);
}

void AudioLevels::acquire()
{
    ++references_;
    sync();
}

void AudioLevels::release()
{
    if (references_ > 0)
        --references_;
    sync();
}

void AudioLevels::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    active_ = state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
    sync();
}

double AudioLevels::levelOf(const QString& tag) const
{
    const auto it = levels_.find(tag);
    return it == levels_.end() ? 0.0 : it->second;
}

bool AudioLevels::micDead() const { return levelOf(QStringLiteral("micdead")) > 0; }

void AudioLevels::sync()
{
    const bool wanted = references_ >= 1 && active_;
    if (wanted == polling())
        return;
    if (wanted) {
        auto opening = LiveStreamService::setMixerOpen(true);
        Q_UNUSED(opening);
        ticker_ = LivePollClock::every(kPollMs, [this] {
            auto polling = poll();
            Q_UNUSED(polling);
        });
        return;
    }
    ticker_.reset();
    ++run_;
    levels_.clear();
    auto closing = LiveStreamService::setMixerOpen(false);
    Q_UNUSED(closing);
    emit changed();
}

QCoro::Task<void> AudioLevels::poll()
{
    if (busy_)
        co_return;
    busy_ = true;
    const quint64 run = run_;
    std::map<QString, double> fresh;
    try {
        auto asking = LiveStreamService::sourceLevels();
        fresh = co_await asking;
    } catch (const std::exception& e) {
        qWarning("audio levels: poll failed: %s", e.what());
    }
    busy_ = false;
    if (run != run_)
        co_return;
    levels_ = std::move(fresh);
    emit changed();
}
