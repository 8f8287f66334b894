#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <functional>
#include <optional>

#include "app/widgets/settings_page.h"

namespace QCoro {
template <typename T>
class Task;
}
class QLineEdit;
class QPushButton;

// "My Profile": who is signed in, name and phone, password change, locale and news
// language, and the request to delete the account. Reporters get a read-only page.
class ProfileScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget* parent = nullptr);

    // The message that stops a password change, or empty when it may be sent.
    static QString passwordProblem(const QString& current, const QString& fresh, const QString& confirm);

    // The deletion question: the reason typed, or nothing when the user cancelled.
    static inline std::function<std::optional<QString>(QWidget*)> askDeletion;
    // The "Request Submitted" dialog; tests close it themselves.
    static inline std::function<void(QWidget*)> showDeletionDone;

    QLineEdit* nameField() const { return name_; }
    QLineEdit* phoneField() const { return phone_; }
    QLineEdit* currentField() const { return current_; }
    QLineEdit* newField() const { return new_; }
    QLineEdit* confirmField() const { return confirm_; }

    QCoro::Task<void> saveProfile();
    QCoro::Task<void> changePassword();
    QCoro::Task<void> deleteAccount();

private:
    void build();
    QWidget* avatar();
    QWidget* profileCard(bool reporter);
    QWidget* passwordCard();
    QWidget* localeCard();
    QWidget* deleteCard();
    void setSaving(bool saving);
    void setChanging(bool changing);
    void showMessage(const QString& text, bool error);

    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* current_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* locale_ = nullptr;
    bool saving_ = false;
    bool changing_ = false;
};
