/*
 * Keeps the current theme mode in one process-wide object and announces it through a signal. A
 * stored name read by load() is parsed and passed to set(), which emits only on a real change;
 * setMode() takes the same path first and writes the name to the settings afterwards. Desktop
 * colour changes reach listeners as a repeated system mode, upon which they can ask
 * systemPrefersDark() again.
 */
#include "app/services/theme_notifier.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPalette>

#include <qcoro/qcorotask.h>

#include "app/services/settings_service.h"
#include "platform/desktop_color_scheme.h"

ThemeNotifier& ThemeNotifier::instance()
{
    // Created on first use and never deleted, so no destructor runs while other statics are torn
    // down at exit.
    static ThemeNotifier* notifier = new ThemeNotifier();
    return *notifier;
}

ThemeMode ThemeNotifier::parse(const QString& stored)
{
    if (stored == QLatin1String("light"))
        return ThemeMode::light;
    if (stored == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

QString ThemeNotifier::nameOf(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::system: break;
    }
    return QStringLiteral("system");
}

ThemeNotifier::ThemeNotifier()
{
    // The desktop's answer comes a moment after start and whenever the user changes it;
    // only the system mode moves with it.
    connect(&platform::DesktopColorScheme::instance(), &platform::DesktopColorScheme::changed, this, [this] {
        if (mode_ == ThemeMode::system)
            emit changed(mode_);
    });
}

bool ThemeNotifier::toolkitPrefersDark()
{
    // Taken once, before the root view replaces the application palette.
    static const bool dark = [] {
        // Without a GUI application there is no palette to read, and this false is then kept for
        // the whole process.
        if (!qGuiApp)
            return false;
        const QPalette p = QGuiApplication::palette();
        return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
    }();
    return dark;
}

bool ThemeNotifier::systemPrefersDark()
{
    switch (platform::DesktopColorScheme::instance().scheme()) {
    case platform::DesktopColorScheme::Scheme::dark: return true;
    case platform::DesktopColorScheme::Scheme::light: return false;
    case platform::DesktopColorScheme::Scheme::unknown: break;
    }
    // Reached only while the portal's scheme is unknown; the palette captured earlier decides
    // then.
    return toolkitPrefersDark();
}

void ThemeNotifier::set(ThemeMode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    emit changed(mode_);
}

QCoro::Task<void> ThemeNotifier::load()
{
    // The result is discarded: the call fixes the cached palette answer before the first
    // suspension lets other code run.
    toolkitPrefersDark();
    try {
        const QString stored = co_await SettingsService::getThemeMode();
        set(parse(stored));
    } catch (const std::exception& e) {
        qWarning().noquote() << "ThemeNotifier.load error:" << e.what();
    }
}

QCoro::Task<void> ThemeNotifier::setMode(ThemeMode mode)
{
    set(mode);
    try {
        const QString name = nameOf(mode);
        co_await SettingsService::setThemeMode(name);
    } catch (const std::exception& e) {
        qWarning().noquote() << "ThemeNotifier.setMode: could not store the theme mode:" << e.what();
    }
}
