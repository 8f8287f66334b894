#pragma once
// "My Uploads": the upload queue's one task as a live card - what is sent, its state,
// progress and time left, how many files went, skipped files, and the actions that fit:
// cancel a running task, resend a failed or cancelled one, remove a finished one. It
// holds nothing of its own: every change comes from the queue and shows on its next
// notification.

#include <qcoro/qcorofwd.h>

#include <optional>

#include "app/widgets/settings_page.h"

struct UploadTask;

class UploadQueueScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit UploadQueueScreen(QWidget* parent = nullptr);
    ~UploadQueueScreen() override;

    void rebuild();
    // The card of a task, as the screen shows it (also for pictures of every state).
    QWidget* taskCard(const UploadTask& task, const std::optional<QString>& etaText);
    // The chip of a status ("Queued", "Converting", "Uploading", "Done", ...).
    static QString chipText(const UploadTask& task);

    QCoro::Task<void> confirmCancel();
    QCoro::Task<void> showDetails();

private:
    int queueListener_ = 0;
    std::shared_ptr<bool> alive_;
};
