#pragma once
// Closing the main window while a call runs ends the call first: the room is closed on
// the server (at most 2 s of waiting for it), the session file goes and the engine lets
// the guests go; then the application quits. Without a call the close goes through.

#include <QObject>

#include <functional>

class VideoCallService;

class VideoCallQuitGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int kCloseCutMs = 2000;

    // Watches `window`'s close; `quit` ends the application (QCoreApplication::quit
    // unless given).
    VideoCallQuitGuard(QObject* window, VideoCallService& call, std::function<void()> quit = {});

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VideoCallService& call_;
    std::function<void()> quit_;
    bool ending_ = false;
};
