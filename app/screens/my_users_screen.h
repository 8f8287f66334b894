#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

class CardColumn;
class DriveConnectCard;
class QStackedWidget;
class QVBoxLayout;

// The agency's own page for its reporters: the Drive connection on top, one card per
// reporter with its state and rights, and per reporter the rights, a password reset, a
// sign-out of the device and the switch. "Add User" creates a reporter login. The page
// owns the records: the rights dialog writes into the record the list holds, so its card
// changes without a reload.
class MyUsersScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    explicit MyUsersScreen(QWidget* parent = nullptr);

    // The rights tags a record's card shows, in order ("News" always).
    static QStringList tagsOf(const Json& reporter);
    static bool isActive(const Json& reporter);

    QCoro::Task<void> load();
    QCoro::Task<void> openActions(qint64 reporterId);
    QCoro::Task<void> openPermissions(qint64 reporterId);
    QCoro::Task<void> forceLogout(qint64 reporterId);
    QCoro::Task<void> toggleStatus(qint64 reporterId);
    QCoro::Task<void> openCreate();

    bool isLoading() const { return loading_; }
    const Json& reporters() const { return reporters_; }
    QWidget* cardOf(qint64 id) const;
    DriveConnectCard* driveCard() const { return drive_; }

private:
    void snack(const QString& text, bool error);
    void redraw();
    QWidget* reporterCard(const Json& reporter);
    Json* recordOf(qint64 id);

    Json reporters_ = Json::array();
    bool loading_ = true;
    DriveConnectCard* drive_ = nullptr;
    QStackedWidget* state_ = nullptr;
    CardColumn* cards_ = nullptr;
};
