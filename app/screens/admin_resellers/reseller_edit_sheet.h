#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QColor>

#include <functional>
#include <optional>
#include <vector>

#include "app/widgets/bottom_sheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ResellerIntegrationsSection;

// Creates or edits one edition record: its names, package, key, app id, mail keys,
// colour, feature flags, company and contact details, store links, type and switch, the
// test mail and the connected apps. Closes with true once the backend confirmed a save.
// The key is fixed once the record exists; the MASTER record keeps its type and stays on.
class ResellerEditSheet : public BottomSheet {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using Snack = std::function<void(const QString& text, bool error)>;

    // `record`: the full record, or null for a new one.
    ResellerEditSheet(QWidget* context, Json record, Snack snack);
    // Shows the sheet; true after a confirmed save.
    static QCoro::Task<bool> open(QWidget* context, Json record, Snack snack);

    bool isEdit() const { return isEdit_; }
    bool isMaster() const { return isMaster_; }
    qint64 resellerId() const { return resellerId_; }

    // The form's texts by record key ("name", "package_id" ...).
    QString textOf(const char* key) const;
    void setTextOf(const char* key, const QString& text);
    QLineEdit* lineOf(const char* key) const; // null for the two multi-line texts
    QString errorOf(const char* key) const;   // the message under the field, "" when none
    QComboBox* typeBox() const { return type_; }
    QCheckBox* activeSwitch() const { return active_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* testMailButton() const { return testMail_; }
    ResellerIntegrationsSection* integrations() const { return integrations_; }
    std::optional<QColor> swatch() const { return swatch_; }
    bool isSaving() const { return saving_; }

    QCoro::Task<void> save();
    QCoro::Task<void> sendTestEmail();
    void generateAppId();

private:
    struct FormText {
        const char* key;
        QLineEdit* line = nullptr;
        QPlainTextEdit* block = nullptr;
        QLabel* error = nullptr;
        QString (*check)(const QString&) = nullptr;
    };
    struct FieldSpec {
        const char* key;
        QString label, hint, help;
        int lines = 1;
        bool masked = false;
    };
    FormText& add(const FieldSpec& spec, QVBoxLayout* column, QWidget* parent, QWidget* trailing = nullptr);
    FormText* find(const char* key);
    const FormText* find(const char* key) const;
    void buildForm(QWidget* page);
    QWidget* header();
    QWidget* mailSection(QWidget* page, QVBoxLayout* column);
    QWidget* themeRow(QWidget* page, QVBoxLayout* column);
    void prefill();
    void updateSwatch();
    bool validate();
    void setSaving(bool saving);
    QCoro::Task<void> saveKeysAndClose();

    Json record_;
    Snack snack_;
    bool isEdit_;
    bool isMaster_;
    qint64 resellerId_;
    bool saving_ = false;
    bool closed_ = false;
    bool testSending_ = false;
    std::vector<FormText> texts_;
    std::optional<QColor> swatch_;
    QLabel* swatchLabel_ = nullptr;
    QComboBox* type_ = nullptr;
    QCheckBox* active_ = nullptr;
    QLabel* activeLine_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* testMail_ = nullptr;
    ResellerIntegrationsSection* integrations_ = nullptr;
};
