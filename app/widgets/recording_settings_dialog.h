#pragma once
// The frame rate and video bitrate of camera recordings (the resolution is fixed at
// 1080p): two rows of chips over the two settings.

#include <qcoro/qcorofwd.h>

#include <QDialog>

class QVBoxLayout;

class RecordingSettingsDialog : public QDialog {
    Q_OBJECT
public:
    RecordingSettingsDialog(int fps, int bitrateMbps, QWidget* parent = nullptr);
    int fps() const { return fps_; }
    int bitrateMbps() const { return bitrate_; }
    void choose(int fps, int bitrateMbps);
    // "30 fps · Best", "60 fps"; "8 Mbps".
    static QString fpsLabel(int fps);

signals:
    void saveRequested();

private:
    void rebuild();
    int fps_;
    int bitrate_;
    QVBoxLayout* chips_ = nullptr;
};

// Reads the two settings, shows the dialog and, on "Save", writes both; true only when
// a value differs from what was stored.
QCoro::Task<bool> showRecordingSettingsDialog(QWidget* context);
