#pragma once
// "Press a key": waits for one key with its Ctrl, Alt and Shift. Every key event is
// taken here, Tab and shortcuts of the window too, so any key can be recorded.

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

#include "app/models/live/live_hotkey.h"

class LiveDialog;

class LiveHotkeyCaptureDialog : public QWidget {
    Q_OBJECT
public:
    LiveHotkeyCaptureDialog(LiveDialog* frame, std::shared_ptr<std::optional<LiveHotkey>> sink);

    // The key pressed, or nothing for Escape, "Cancel" or a dismissed dialog.
    static QCoro::Task<std::optional<LiveHotkey>> capture(QWidget* at);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onKey(QKeyEvent* key);

    LiveDialog* frame_;
    std::shared_ptr<std::optional<LiveHotkey>> sink_;
    std::optional<std::pair<int, quint64>> lastRelease_;   // key and time of the last release
};
