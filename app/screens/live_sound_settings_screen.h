#pragma once

#include "app/widgets/settings_page.h"

namespace QCoro {
template <typename T>
class Task;
}

class QAbstractButton;
class SegmentedChoice;

// "Live Sound": how much of a call guest's voice is buffered, the rescue switches for a
// PC whose sound will not start (folded under Advanced), and the engine's sound report.
// Each change is stored, then sent to the live engine with the other two values.
class LiveSoundSettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit LiveSoundSettingsScreen(QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> setGuestCushion(QString mode);
    QCoro::Task<void> setEngine(QString engine);
    QCoro::Task<void> setMonitorMs(int ms);
    QCoro::Task<void> resetAdvanced();
    QCoro::Task<void> copyReport();

    QString engine() const { return engine_; }
    int monitorMs() const { return monitorMs_; }
    QString guestCushion() const { return guestCushion_; }
    bool advancedOpen() const { return advancedOpen_; }
    QString cushionNote() const;

signals:
    void loaded();

private:
    QCoro::Task<void> apply();
    QCoro::Task<void> storeThenApply(QCoro::Task<void> storing);
    void build();

    QString engine_ = QStringLiteral("auto");
    int monitorMs_ = 20;
    QString guestCushion_ = QStringLiteral("auto");
    bool advancedOpen_ = false;
    bool built_ = false;
    SegmentedChoice* cushionChoice_ = nullptr;
    SegmentedChoice* engineChoice_ = nullptr;
    SegmentedChoice* delayChoice_ = nullptr;
    QWidget* cushionNoteLabel_ = nullptr;
    QWidget* advancedBody_ = nullptr;
};
