#pragma once

#include "app/widgets/settings_page.h"

#include <functional>

class QLabel;
class SegmentedChoice;

namespace QCoro {
template <typename T>
class Task;
}

// "Render Settings": the default quality and frame rate of exports, the way to the
// hardware page, and the reset of every render and hardware setting. Each choice is
// stored as soon as it is made.
class ExportSettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit ExportSettingsScreen(QWidget* parent = nullptr);

    QString shownQuality() const { return quality_; }
    int shownFps() const { return fps_; }
    // The hint under the quality choice for a preset id.
    static QString qualityHint(const QString& id);

    // Tests answer the reset question themselves.
    static inline std::function<bool()> confirmResetOverride;
    QCoro::Task<void> resetExportSettings();

private:
    QCoro::Task<void> init();
    QWidget* outputCard();
    QWidget* hardwareTile();
    QWidget* resetCard();
    void showValues(const QString& quality, int fps);

    QString quality_ = QStringLiteral("good");
    int fps_ = 25;
    SegmentedChoice* qualityChoice_ = nullptr;
    SegmentedChoice* fpsChoice_ = nullptr;
    QLabel* qualityHint_ = nullptr;
};
