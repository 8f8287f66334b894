#pragma once

#include "app/widgets/settings_page.h"

namespace QCoro {
template <typename T>
class Task;
}

// "Export Settings": the way to the hardware page and the reset of every export choice.
class ExportSettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit ExportSettingsScreen(QWidget* parent = nullptr);

    // Tests answer the reset question themselves.
    static inline std::function<bool()> confirmResetOverride;
    QCoro::Task<void> resetExportSettings();
};
