/*
 * Collects name, login and password for a new agency and sends them once they pass the checks. A
 * click runs send(), which checks the fields and locks the button, then create(), which makes the
 * request and unlocks the button if the sheet is still open. open() wraps the whole exchange and
 * turns the sheet's result into a bool.
 */
#include "app/screens/create_agency_sheet.h"

#include <qcoro/qcorotask.h>

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/create_reporter_sheet.h"
#include "app/screens/create_sheet_form.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/rewriting_validator.h"
#include "app/widgets/sheet_form_fields.h"

CreateAgencySheet::CreateAgencySheet(QWidget* context, Snack snack)
    : BottomSheet(context, {0.70, 0.4, 0.92}), snack_(std::move(snack))
{
    setObjectName(QStringLiteral("createAgencySheet"));
    // Lets create() tell the shared form code, when the reply arrives, that the sheet has been
    // closed meanwhile.
    connect(this, &BottomSheet::finished, this, [this] { closed_ = true; });
    column_ = CreateSheetForm::build(this, QStringLiteral("Add Agency"));
    form_ = column_->parentWidget();
    fields_ = std::make_unique<SheetFormFields>(form_, column_);

    name_ = fields_->add(QStringLiteral("Agency name *"), QString(), QStringLiteral("agencyName"));
    login_ = fields_->add(QStringLiteral("User ID (login) *"), QStringLiteral("Letters, numbers, . _ - @  •  cannot be changed later"),
                      QStringLiteral("agencyLoginId"));
    // The same filter as the reporter sheet, so both accept the same characters. The field owns
    // the validator.
    login_->setValidator(new RewritingValidator(&CreateReporterSheet::loginFilter, login_));
    login_->setMaxLength(100);
    // Shown in clear: the distributor hands it on to the new agency.
    password_ = fields_->add(QStringLiteral("Password *"), QString(), QStringLiteral("agencyPassword"));
    add_ = CreateSheetForm::addSubmit(column_, QStringLiteral("addAgencySubmit"));
    connect(add_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(send()); });
    // Gives the button its first label, so it needs add_ to be set.
    setSubmitting(false);
}

QString CreateAgencySheet::errorOf(const QLineEdit* field) const
{
    return fields_->errorOf(field);
}

void CreateAgencySheet::setSubmitting(bool on)
{
    submitting_ = on;
    add_->setEnabled(!on);
    add_->setText(on ? QStringLiteral("◌  Adding…") : QStringLiteral("✓  Add Agency"));
}

// An empty text means the field passed. The name is measured trimmed: " A " counts as 1 character
// and is refused.
bool CreateAgencySheet::checkFields()
{
    const std::pair<QLineEdit*, QString> checks[] = {
        {name_, name_->text().trimmed().size() < 2 ? QStringLiteral("Required") : QString()},
        {login_, login_->text().trimmed().size() < 3 ? QStringLiteral("At least 3 characters") : QString()},
        // Blanks count: the password goes as typed.
        {password_, password_->text().size() < 6 ? QStringLiteral("Min 6 characters") : QString()},
    };
    return fields_->show({std::begin(checks), std::end(checks)});
}

QCoro::Task<void> CreateAgencySheet::send()
{
    if (submitting_ || !checkFields())
        co_return;
    // Set before the request starts, so a second click meanwhile returns at the test above.
    setSubmitting(true);
    auto creating = create();
    co_await creating;
}

// Sends "North.Desk" as "north.desk"; the password goes out unchanged.
QCoro::Task<void> CreateAgencySheet::create()
{
    auto sending = CreateSheetForm::create(
        this, [this] { return closed_; },
        AuthService::instance().createSubAgency(login_->text().trimmed().toLower(), name_->text().trimmed(), password_->text()), snack_,
        {QStringLiteral("Agency added"), QStringLiteral("Failed to add agency")});
    const bool stillOpen = co_await sending;
    // Unlocked for another try only when the sheet stayed open.
    if (stillOpen)
        setSubmitting(false);
}

QCoro::Task<bool> CreateAgencySheet::open(QWidget* context, Snack snack)
{
    auto shown = BottomSheet::run(new CreateAgencySheet(context, std::move(snack)));
    const int result = co_await shown;
    // Only result 1 counts as created; any other way of closing gives false.
    co_return result == 1;
}
