/*
 * Shows the messages that follow an upload or send, each built in the same steps. driveDialogFrame
 * makes the window, its heading and a button row that is not yet in the column; the public methods
 * add body text and buttons through the parts it returns; openDriveDialog puts the row at the
 * bottom and opens the window. Nothing waits for an answer: the caller gets the pointer at once,
 * and the dialog deletes itself when closed.
 */
#include "app/widgets/drive_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/glyph_icons.h"
#include "app/widgets/notice.h"

namespace {

// Passed from step to step and owns nothing. The column belongs to the dialog, while the button
// row has no owner until openDriveDialog adds it to the column.
struct DriveDialogParts {
    QDialog* dialog;
    QVBoxLayout* column;
    QHBoxLayout* buttons;
};

// The style sheet below picks the link text and the filled OK and Done buttons by object name, so
// a name changed in the public methods must change here too. A button with another name, such as
// driveDialogCopy, gets the plain bordered look.
DriveDialogParts driveDialogFrame(QWidget* parent, const char* name, const QString& title, bool errorIcon)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    // The returned pointer dangles once the dialog has closed; a caller that keeps it longer needs
    // a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(420);
    // Its own colours: the export screen's dark style would otherwise reach its texts.
    dialog->setStyleSheet(QStringLiteral(
        "QDialog{background:#1c1f2b;} QLabel{color:#e9ebf3;} QLabel#driveDialogLink{color:#7fb8ff;}"
        "QPushButton{background:#263047;color:#e9ebf3;border:1px solid #3a4560;border-radius:8px;padding:6px 14px;}"
        "QPushButton#driveDialogDone,QPushButton#driveDialogOk{background:#1E88E5;border:none;color:white;}"));
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    if (errorIcon) {
        auto* icon = new QLabel(dialog);
        icon->setPixmap(GlyphIcons::pixmap(GlyphIcons::Error, 28, QColor(0xD3, 0x2F, 0x2F)));
        head->addWidget(icon);
    }
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("driveDialogTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    head->addWidget(heading, 1);
    col->addLayout(head);
    auto* buttons = new QHBoxLayout;
    // The stretch comes first, so buttons added later gather at the right in the order they are
    // added.
    buttons->addStretch(1);
    return {dialog, col, buttons};
}

QLabel* driveDialogBody(QDialog* dialog, const QString& text)
{
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("driveDialogBody"));
    body->setWordWrap(true);
    return body;
}

QPushButton* driveDialogButton(DriveDialogParts& parts, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parts.dialog);
    button->setObjectName(QString::fromLatin1(name));
    parts.buttons->addWidget(button);
    return button;
}

// Must be the last step, run once per dialog: the row lands below whatever the column holds by
// then. open() makes the dialog window-modal and returns without waiting.
QDialog* openDriveDialog(DriveDialogParts& parts)
{
    parts.column->addLayout(parts.buttons);
    parts.dialog->open();
    return parts.dialog;
}

} // namespace

QDialog* DriveDialogs::connectPrompt(QWidget* parent, const QString& message)
{
    DriveDialogParts parts = driveDialogFrame(parent, "driveConnectDialog", QStringLiteral("Google Drive not connected"), false);
    parts.column->addWidget(driveDialogBody(
        parts.dialog,
        message + QStringLiteral("\n\nConnect Google Drive from the \"My Users\" screen, then try uploading again.")));
    QObject::connect(driveDialogButton(parts, QStringLiteral("OK"), "driveDialogOk"), &QPushButton::clicked, parts.dialog,
                     &QDialog::accept);
    return openDriveDialog(parts);
}

QDialog* DriveDialogs::sendProblem(QWidget* parent)
{
    DriveDialogParts parts = driveDialogFrame(parent, "driveSendProblemDialog", QStringLiteral("Something went wrong"), true);
    parts.column->addWidget(driveDialogBody(
        parts.dialog, QStringLiteral("We couldn't send your news right now. Please try again in a little while. If it keeps "
                                     "happening, contact your agency.")));
    QObject::connect(driveDialogButton(parts, QStringLiteral("OK"), "driveDialogOk"), &QPushButton::clicked, parts.dialog,
                     &QDialog::accept);
    return openDriveDialog(parts);
}

QDialog* DriveDialogs::uploaded(QWidget* parent, bool reporter, const QString& link)
{
    DriveDialogParts parts = driveDialogFrame(parent, "driveUploadedDialog",
                                              reporter ? QStringLiteral("Sent to your agency")
                                                       : QStringLiteral("Uploaded to Google Drive"),
                                              false);
    parts.column->addWidget(driveDialogBody(
        parts.dialog, reporter ? QStringLiteral("Sent privately to your agency. It is now pending your agency's approval — you "
                                                "will see the status in News Reports.")
                               : QStringLiteral("Saved privately to your Google Drive (NOT public). It is pending approval — "
                                                "review it in News Reports.")));
    // A reporter gets no link even when one is passed. With reporter false, a link adds the text
    // and "Copy link" before "Done", and an empty link leaves "Done" alone.
    const bool withLink = !reporter && !link.isEmpty();
    if (withLink) {
        auto* shown = new QLabel(link, parts.dialog);
        shown->setObjectName(QStringLiteral("driveDialogLink"));
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(true);
        parts.column->addWidget(shown);
        // The click comes after parts has gone out of scope, so the handler captures this pointer
        // and its own copy of link. The dialog is also the connection's context, so the handler
        // cannot run once the dialog is destroyed.
        QDialog* dialog = parts.dialog;
        QObject::connect(driveDialogButton(parts, QStringLiteral("Copy link"), "driveDialogCopy"), &QPushButton::clicked, dialog,
                         [dialog, link] {
                             QApplication::clipboard()->setText(link);
                             Notice::show(dialog, QStringLiteral("Link copied"), 4000);
                         });
    }
    QObject::connect(driveDialogButton(parts, QStringLiteral("Done"), "driveDialogDone"), &QPushButton::clicked, parts.dialog,
                     &QDialog::accept);
    return openDriveDialog(parts);
}
