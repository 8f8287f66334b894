#pragma once

#include "app/widgets/settings_page.h"

// "My Uploads": the upload queue's current task (what is sent, its state and files),
// refreshed whenever the queue changes.
class UploadQueueScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit UploadQueueScreen(QWidget* parent = nullptr);

    void rebuild();
    // The state line of the task as shown ("Waiting to send", "Sent", ...).
    static QString statusText(const QString& status);
};
