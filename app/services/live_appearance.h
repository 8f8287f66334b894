#pragma once

#include <qcoro/qcorofwd.h>

#include <QObject>

#include "app/config/theme_mode.h"

// The live studio's appearance mode (light, dark or system), stored under
// "live_appearance". One process-wide instance; LivePalette::of and ZqColors::of follow
// it. changed() is also emitted, with the same mode, when the desktop switches between
// light and dark while the mode is system, so one listener redraws for both.
class LiveAppearance : public QObject {
    Q_OBJECT
public:
    static LiveAppearance& instance();

    ThemeMode value() const { return mode_; }
    bool loaded() const { return loaded_; }

    // Reads the stored mode once per run; later calls return at once, so a mode the
    // user picked since is never replaced by the stored one.
    QCoro::Task<void> load();
    // A different mode takes effect and is announced at once, then stored; completes
    // when stored. The same mode again writes nothing and announces nothing.
    QCoro::Task<void> setMode(ThemeMode mode);

    // "dark" and "system" as such; every other text is light.
    static ThemeMode parse(const QString& stored);

    // Back to a fresh start: light, not loaded.
    void resetForTesting();

signals:
    void changed(ThemeMode mode);

private:
    LiveAppearance();
    void set(ThemeMode mode);

    ThemeMode mode_ = ThemeMode::light;
    bool loaded_ = false;
    quint64 picks_ = 0;
};
