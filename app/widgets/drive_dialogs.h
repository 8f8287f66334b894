#pragma once

#include <QString>

class QDialog;
class QWidget;

// The dialogs of the export's Drive button. Each opens without blocking and closes with
// its button; the dialog is deleted when closed.
class DriveDialogs {
public:
    // "Google Drive not connected": the message, then how to connect.
    static QDialog* connectPrompt(QWidget* parent, const QString& message);
    // "Something went wrong": a reporter's news could not be sent.
    static QDialog* sendProblem(QWidget* parent);
    // "Sent to your agency" (reporter) or "Uploaded to Google Drive" (agency, with the
    // link as selectable text and "Copy link" when there is one).
    static QDialog* uploaded(QWidget* parent, bool reporter, const QString& link);
};
