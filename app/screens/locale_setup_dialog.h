#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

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
    ~LocaleSetupPage() override;

    QComboBox* countryBox() const { return country_; }
    QComboBox* stateBox() const { return state_; }
    QWidget* stateRow() const { return stateRow_; }
    QComboBox* languageBox() const { return language_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* errorLabel() const { return error_; }
    bool isSaving() const { return saving_; }

    void save();
    // Announces the end of the page (only the first call counts).
    void finish(bool saved);

signals:
    // Once, when the page leaves its navigator: true after a successful save.
    void finished(bool saved);

private:
    static QCoro::Task<void> send(QPointer<LocaleSetupPage> self);
    void loadFromUser();
    void refreshState();
    void setSaving(bool saving);

    bool saving_ = false;
    bool finished_ = false;
    QComboBox* country_ = nullptr;
    QWidget* stateRow_ = nullptr;
    QComboBox* state_ = nullptr;
    QComboBox* language_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
    Spinner* spinner_ = nullptr;
};
