#pragma once

#include <QColor>
#include <QDialog>

class QLabel;
class QPushButton;

// Shows one account's password in a framed, selectable box: a title with its icon, the
// name and e-mail (each left out when empty), an optional lead line and note, and the
// buttons "Copy", optionally "WhatsApp", and "Done". The password lives only in this
// dialog; "Copy" is the one way it reaches the clipboard. Escape and "Done" close it; a
// click outside closes only a dialog with `closesOnClickOutside`, which its caller runs
// as a popup (runPopup).
class PasswordShowDialog : public QDialog {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString glyph;
        QColor glyphColour;
        QString leadLine; // "Share this with <name>:"
        QString name;
        QString email;
        QString password;
        QString note;       // the green note under the box
        bool whatsapp = false;
        // The plain view (no WhatsApp) also closes on a click outside its card.
        bool closesOnClickOutside = false;
    };
    PasswordShowDialog(QWidget* parent, const Content& content);

    QString password() const { return password_; }
    // What "Copy" does: the clipboard, then "Password copied" for 1 s.
    void copyPassword();
    QPushButton* whatsappButton() const { return whatsapp_; }

signals:
    void whatsappRequested();

private:
    QString password_;
    QPushButton* whatsapp_ = nullptr;
};
