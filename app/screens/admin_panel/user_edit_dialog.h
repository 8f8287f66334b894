#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QScrollArea;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Adds an account or edits one: name, e-mail, phone, password, role and, for reseller
// administrators and sales managers, the edition they work for. What may be set follows
// the signed-in role (a reseller sets plain users only, a sub-administrator adds plain
// users and changes no role or password). A password set for another account has at
// least 6 characters; editing with an empty one keeps the old password.
class UserEditDialog : public QDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // Opens the dialog over `host` and returns it at once; `saved` runs after a
    // confirmed save.
    static UserEditDialog* open(QWidget* host, const std::optional<Json>& user, std::function<void()> saved);

    QCoro::Task<void> save();
    QCoro::Task<void> ensureResellersLoaded();

    bool editing() const { return editing_; }
    QString role() const { return role_; }
    QString resellerKey() const { return resellerKey_; }
    bool saving() const { return saving_; }
    bool resellersLoading() const { return loadingResellers_; }
    // (key, label) of the edition choice, in order.
    std::vector<std::pair<QString, QString>> editionChoices() const;
    void chooseRole(const QString& code);
    void chooseEdition(const QString& key);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* emailField() const { return email_; }
    QLineEdit* phoneField() const { return phone_; }
    QLineEdit* passwordField() const { return password_; }
    QComboBox* roleBox() const { return roleBox_; }
    QComboBox* editionBox() const { return editionBox_; }
    QLabel* editionNote() const { return editionNote_; }
    QLabel* noEditionsLabel() const { return noEditions_; }
    QProgressBar* editionProgress() const { return editionProgress_; }
    QPushButton* saveButton() const { return saveButton_; }

private:
    UserEditDialog(QWidget* host, const std::optional<Json>& user, std::function<void()> saved);
    void showState();
    void snack(const QString& text, bool success);

    QPointer<QWidget> host_;
    std::function<void()> saved_;
    bool editing_ = false;
    qint64 userId_ = 0;
    bool signedInReseller_ = false, signedInSubAdmin_ = false;
    QString role_;
    QString resellerKey_;
    bool saving_ = false;
    bool loadingResellers_ = false;
    std::vector<std::pair<QString, QString>> loaded_; // (key, label) of loaded editions

    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* roleBox_ = nullptr;
    QWidget* editionHost_ = nullptr;
    QProgressBar* editionProgress_ = nullptr;
    QLabel* noEditions_ = nullptr;
    QComboBox* editionBox_ = nullptr;
    QLabel* editionNote_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QProgressBar* saveSpinner_ = nullptr;
    QWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};
