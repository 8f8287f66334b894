#pragma once
// The questions and answers around a recording that leaves the app: "Recording saved"
// after a stop, and the offer of recordings still inside the app at the next opening.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>

class QWidget;

namespace RecordingDialogs {

// "Recording saved" with "Play" (opens `play` on the file, the dialog stays) and "Done";
// completes once it is closed.
QCoro::Task<void> saved(QWidget* at, QString path, std::function<void(QWidget* at, QString path)> play);
// "Recording(s) not saved yet" for `count` recordings; true only for "Save now".
QCoro::Task<bool> offerUnsaved(QWidget* at, int count);
// The offer's title and message for `count` recordings.
QString offerTitle(int count);
QString offerMessage(int count);

} // namespace RecordingDialogs
