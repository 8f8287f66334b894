#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class Spinner;

// The locale set-up as a full-screen page over the caller: country (with its code),
// the state for India and the news language, saved in one request through
// AuthService::updateLocale, which replaces the signed-in user map.
class LocaleSetupDialog {
public:
    // Pushes the page on the caller's navigator and completes when it closes: true
    // after a successful save, false otherwise. Never fails.
    static QCoro::Task<bool> show(QWidget* context, bool fullProfile = true);
};

class LocaleSetupPage : public QWidget {
    Q_OBJECT
public:
    explicit LocaleSetupPage(bool fullProfile, QWidget* parent = nullptr);

    QComboBox* countryBox() const { return country_; }
    QComboBox* stateBox() const { return state_; }
    QWidget* stateRow() const { return stateRow_; }
    QComboBox* languageBox() const { return language_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* errorLabel() const { return error_; }
    bool isSaving() const { return saving_; }
    // Set once the backend accepted the values; the page then leaves.
    std::shared_ptr<bool> savedFlag() const { return saved_; }

    void save();

private:
    static QCoro::Task<void> send(QPointer<LocaleSetupPage> self);
    void loadFromUser();
    void refreshState();
    void setSaving(bool saving);

    bool saving_ = false;
    std::shared_ptr<bool> saved_ = std::make_shared<bool>(false);
    QComboBox* country_ = nullptr;
    QWidget* stateRow_ = nullptr;
    QComboBox* state_ = nullptr;
    QComboBox* language_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
    Spinner* spinner_ = nullptr;
};
