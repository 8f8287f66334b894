#pragma once

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include "app/config/theme_mode.h"

// The observable theme mode, backed by the setting "theme_mode" ("light", "dark" or
// "system"; anything else reads as system). One process-wide instance.
class ThemeNotifier : public QObject {
    Q_OBJECT
public:
    static ThemeNotifier& instance();

    ThemeMode value() const { return mode_; }
    // Reads the stored mode; never fails (an unreadable setting leaves system).
    QCoro::Task<void> load();
    // Sets the mode at once (listeners rebuild), then stores it; completes when stored.
    // A failed write leaves the new mode in effect for this run.
    QCoro::Task<void> setMode(ThemeMode mode);

    static ThemeMode parse(const QString& stored);
    static QString nameOf(ThemeMode mode);

    // Whether the operating system asks for a dark appearance: the desktop portal's
    // colour scheme once it answered, else the desktop's palette as it was before the
    // application installed its own. The notifier tells its listeners (with the mode
    // system) when the portal's answer comes or changes while the mode is system.
    static bool systemPrefersDark();

    void resetForTesting() { mode_ = ThemeMode::system; }

signals:
    void changed(ThemeMode mode);

private:
    ThemeNotifier();
    static bool toolkitPrefersDark();
    void set(ThemeMode mode);
    ThemeMode mode_ = ThemeMode::system;
};
