#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>

class QWidget;

// Seeing and replacing another account's password, for every screen that manages
// accounts: the user list's card menu, the agency directory, a distributor's sub-agency
// and an agency's reporter. Each member takes the record and the screen whose window
// shows its messages; after every reply it stops when that screen has gone. A password
// lives only in its dialog: it is never logged or kept, and reaches the clipboard only
// on "Copy" and the chat only inside the link's text.
class PasswordActions {
public:
    using Json = nlohmann::ordered_json;

    // The user card's "View Password" and "Reset Password".
    static QCoro::Task<void> viewUserPassword(QWidget* screen, Json record);
    static QCoro::Task<void> resetUserPassword(QWidget* screen, Json record);
    // The password dialogs' "WhatsApp": the chat of the record's phone (the card's digit
    // rule) with the message in the link's text.
    static void sendPasswordWhatsApp(QWidget* screen, const Json& record, const QString& password);
    static QString whatsappMessage(const QString& name, const QString& email, const QString& password);

    // The agency directory's entries.
    static QCoro::Task<void> viewAgencyPassword(QWidget* screen, Json agency);
    static QCoro::Task<void> resetAgencyPassword(QWidget* screen, Json agency);
    // A distributor's sub-agency, confirmed with its own account password.
    static QCoro::Task<void> resetSubAgencyPassword(QWidget* screen, Json subAgency);
    // An agency's reporter; `reload` runs after a success.
    static QCoro::Task<void> resetReporterPassword(QWidget* screen, Json reporter, std::function<void()> reload);
};
