#pragma once
// The Controls dock of the desk: "Go Live" / "End live" and "Record" / "Stop recording"
// (each disabled while the other mode is live or a start or stop runs, showing the
// output's phase meanwhile), the multistream chips, "Studio mode" / "Exit studio mode",
// "Output settings", "Teleprompter" (the floating panel) and "Exit". Updated in place by
// refresh().

#include <QWidget>

class LiveStudioDesk;
class QAbstractButton;
class QVBoxLayout;

class DeskControls : public QWidget {
    Q_OBJECT
public:
    explicit DeskControls(LiveStudioDesk& desk, QWidget* parent = nullptr);

    void refresh();

    QAbstractButton* goLiveButton() const { return goLive_; }
    QAbstractButton* recordButton() const { return record_; }
    QAbstractButton* studioButton() const { return studio_; }

private:
    LiveStudioDesk& desk_;
    QAbstractButton* goLive_ = nullptr;
    QAbstractButton* record_ = nullptr;
    QAbstractButton* studio_ = nullptr;
    QAbstractButton* settings_ = nullptr;
    QAbstractButton* teleprompter_ = nullptr;
    QAbstractButton* exit_ = nullptr;
};
