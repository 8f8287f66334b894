#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>

class QWidget;

// What a user card's menu does to one account besides editing it and its password:
// delete, activate or deactivate, the YouTube daily limit, its templates, its devices
// and signing it out everywhere, and its security code. Each asks what it needs in a
// dialog, makes one call, tells the outcome in green or red on the screen's window and
// reloads what the change affects. After every reply it stops when the screen has gone.
class UserAccountActions {
public:
    using Json = nlohmann::ordered_json;

    struct Hooks {
        std::function<void()> refreshAll;        // the figures and the current page
        std::function<void()> reloadPage;        // the current page alone
        std::function<void(QWidget*)> openPage;  // pushes a page over the panel
    };

    UserAccountActions(QWidget* screen, Hooks hooks);

    // A card menu's value ("delete", "toggle_status", ...); false for one not handled here.
    bool run(const QString& value, const Json& record);

    QCoro::Task<void> deleteUser(Json record);
    QCoro::Task<void> toggleStatus(Json record);
    QCoro::Task<void> setUserYoutubeUnits(Json record);
    void openUserTemplates(const Json& record);
    QCoro::Task<void> openUserDevices(Json record);
    QCoro::Task<void> logoutAllDevices(qint64 userId, QString name);
    QCoro::Task<void> setSecurityCode(Json record);

    // A limit field's text: empty gives 0, a whole number of 0 or more itself (blanks
    // around it allowed); anything else none.
    static std::optional<qint64> parseLimit(const QString& text);
    // How a sign-in's platform word shows: "Mobile", "PC", "Unknown" or the word.
    static QString platformLabel(const QString& platform);
    // One row of the devices dialog.
    static QWidget* deviceRow(const Json& login, bool current, QWidget* parent);

private:
    // Awaits the call and tells its outcome: the reply's message (or `fallback`) in green
    // with `onSuccess` run, or in red; a failure's friendly sentence in red.
    QCoro::Task<void> tellOutcome(QCoro::Task<Json> sending, QString fallback, std::function<void()> onSuccess);

    QWidget* screen_;
    Hooks hooks_;
};
