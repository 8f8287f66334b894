#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/widgets/bottom_sheet.h"
#include "app/widgets/sheet_form_fields.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A new agency of the signed-in distributor: name, login ID (filtered as typed or
// pasted, sent in lower case) and a password shown as typed. Closes with true once the
// backend created it; a refusal keeps every field.
class CreateAgencySheet : public BottomSheet {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using Snack = std::function<void(const QString& text, bool error)>;

    CreateAgencySheet(QWidget* context, Snack snack);
    static QCoro::Task<bool> open(QWidget* context, Snack snack);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* loginField() const { return login_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* addButton() const { return add_; }
    QString errorOf(const QLineEdit* field) const;
    bool isSubmitting() const { return submitting_; }

    // Checks, then sends once; finishes when the reply was handled (or dropped).
    QCoro::Task<void> send();

private:
    bool checkFields();
    QCoro::Task<void> create();
    void setSubmitting(bool on);

    Snack snack_;
    bool submitting_ = false;
    bool closed_ = false;
    QWidget* form_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* add_ = nullptr;
    std::unique_ptr<SheetFormFields> fields_;
};
