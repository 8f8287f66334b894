#pragma once
// The questions of a start: record or go live, the start tips, low and missing storage,
// and the microphone bar over the studio while the main microphone is silent.

#include <qcoro/qcorofwd.h>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace StartDialogs {

// True: record, false: go live; nothing when cancelled.
QCoro::Task<std::optional<bool>> askStartMode(QWidget* at);
// Confirmed, and whether "Don't show again" was ticked.
QCoro::Task<std::pair<bool, bool>> confirmTips(QWidget* at, bool recording);
QCoro::Task<bool> lowStorage(QWidget* at, int minutes);
QCoro::Task<void> noStorage(QWidget* at);

// One bar at the top of the studio until closed; a second show replaces the first.
void showMicBar(QWidget* screen, std::function<void()> onRetry, std::function<void()> onDismiss);
void hideMicBar(QWidget* screen);
QWidget* micBar(QWidget* screen);

} // namespace StartDialogs
