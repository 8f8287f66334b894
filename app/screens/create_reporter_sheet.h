#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <functional>
#include <memory>

#include "app/widgets/bottom_sheet.h"
#include "app/widgets/sheet_form_fields.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// A new reporter login for the signed-in agency, confirmed with the agency's own
// password. Closes with true once the backend created it; a refusal (a wrong agency
// password comes back as HTTP 401 and leaves the session alone) keeps every field.
class CreateReporterSheet : public BottomSheet {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using Snack = std::function<void(const QString& text, bool error)>;

    CreateReporterSheet(QWidget* context, Snack snack);
    static QCoro::Task<bool> open(QWidget* context, Snack snack);

    // What the user ID field lets through: letters A-Z and a-z, digits, ".", "_", "@",
    // "-", at most 100 characters.
    static QString loginFilter(const QString& text);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* loginField() const { return login_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* ownPasswordField() const { return own_; }
    QToolButton* ownPasswordEye() const { return eye_; }
    QPushButton* addButton() const { return add_; }
    QString errorOf(const QLineEdit* field) const;
    bool isSubmitting() const { return submitting_; }

    void submit();
    // The same, finishing once the reply was handled (or dropped).
    QCoro::Task<void> send();

private:
    QCoro::Task<void> create();
    void setSubmitting(bool on);

    Snack snack_;
    bool submitting_ = false;
    bool closed_ = false;
    QLineEdit* name_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* own_ = nullptr;
    QToolButton* eye_ = nullptr;
    QPushButton* add_ = nullptr;
    std::unique_ptr<SheetFormFields> fields_;
};
