#include "app/services/theme_notifier.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPalette>

#include <qcoro/qcorotask.h>

#include "app/services/settings_service.h"

ThemeNotifier& ThemeNotifier::instance()
{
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

bool ThemeNotifier::systemPrefersDark()
{
    // Taken once, before the root view replaces the application palette.
    static const bool dark = [] {
        if (!qGuiApp)
            return false;
        const QPalette p = QGuiApplication::palette();
        return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
    }();
    return dark;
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
    systemPrefersDark();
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
