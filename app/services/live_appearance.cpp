/*
 * Keeps the studio's appearance mode in memory and in step with the settings. A pick from
 * setMode() and the stored value from load() both go through set(), which does nothing for an
 * unchanged mode. A failure to read or store is logged and leaves the mode in memory as it is.
 */
#include "app/services/live_appearance.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include "app/config/live_palette.h"
#include "app/services/settings_service.h"
#include "app/services/theme_notifier.h"
#include "platform/desktop_color_scheme.h"

LiveAppearance& LiveAppearance::instance()
{
    static LiveAppearance* appearance = new LiveAppearance();
    return *appearance;
}

LiveAppearance::LiveAppearance()
{
    LivePalette::followMode(mode_);
    connect(&platform::DesktopColorScheme::instance(), &platform::DesktopColorScheme::changed, this, [this] {
        if (mode_ == ThemeMode::system)
            emit changed(mode_);
    });
}

ThemeMode LiveAppearance::parse(const QString& stored)
{
    if (stored == QLatin1String("dark"))
        return ThemeMode::dark;
    if (stored == QLatin1String("system"))
        return ThemeMode::system;
    return ThemeMode::light;
}

void LiveAppearance::resetForTesting()
{
    mode_ = ThemeMode::light;
    loaded_ = false;
    LivePalette::followMode(mode_);
}

void LiveAppearance::set(ThemeMode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    // The palette follows first, so a listener that redraws inside changed() already gets the new
    // colours.
    LivePalette::followMode(mode_);
    emit changed(mode_);
}

QCoro::Task<void> LiveAppearance::load()
{
    if (loaded_)
        co_return;
    // Set before the wait: a second call while the file is read returns at once.
    loaded_ = true;
    // If `picks_` is 0 here and the user picks dark during the read, it is 1 afterwards and the
    // stored text is ignored.
    const quint64 picksBefore = picks_;
    try {
        const QString stored = co_await SettingsService::getLiveAppearance();
        // A mode picked while the file was read is newer than the stored one.
        if (picks_ == picksBefore)
            set(parse(stored));
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveAppearance.load error:" << e.what();
    }
}

QCoro::Task<void> LiveAppearance::setMode(ThemeMode mode)
{
    if (mode == mode_)
        co_return;
    // Counted before the mode changes and before the write is awaited, so a load() still waiting
    // sees the pick.
    ++picks_;
    set(mode);
    try {
        const QString name = ThemeNotifier::nameOf(mode);
        co_await SettingsService::setLiveAppearance(name);
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveAppearance.setMode: could not store the mode:" << e.what();
    }
}
