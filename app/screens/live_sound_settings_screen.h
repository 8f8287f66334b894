#pragma once

#include "app/widgets/settings_page.h"

namespace QCoro {
template <typename T>
class Task;
}

// "Live Sound": the live studio's audio engine, monitor buffer and guest cushion.
class LiveSoundSettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit LiveSoundSettingsScreen(QWidget* parent = nullptr);

private:
    QCoro::Task<void> init();
};
