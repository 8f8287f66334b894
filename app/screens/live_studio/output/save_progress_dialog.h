#pragma once
// "Saving recording": the dialog over the studio while a stopped recording is finished
// and moved. It follows a save progress (message, a 6 px bar, the percentage) and has no
// buttons; neither Escape nor a click beside it closes it: only the stop flow does.

#include "app/widgets/live_dialog.h"

#include <QPointer>

class LiveSaveProgress;
class QLabel;
class SaveProgressBar;

class SaveProgressDialog : public LiveDialog {
    Q_OBJECT
public:
    explicit SaveProgressDialog(LiveSaveProgress* progress, QWidget* parent = nullptr);

    // Shows a dialog over the window of `at`, following `progress`; it stays until
    // closeShown(). Null when `at` is gone.
    static SaveProgressDialog* open(QWidget* at, LiveSaveProgress* progress);
    // Closes a dialog that open() showed, when it is still up.
    static void closeShown(QPointer<SaveProgressDialog> dialog);

    QString messageText() const;
    QString percentText() const;

private:
    void follow();

    QPointer<LiveSaveProgress> progress_;
    QLabel* message_ = nullptr;
    SaveProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
};
