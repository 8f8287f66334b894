/*
 * Collects the data of a new user, together with the signed-in account's own password as
 * confirmation, and sends it to the backend. A click goes through submit() to send(), which checks
 * the fields and locks the form, and on to create(), which makes the request and unlocks the form
 * if the sheet is still open. The login filter is static because the agency sheet uses it too.
 */
#include "app/screens/create_reporter_sheet.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/screens/create_sheet_form.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/rewriting_validator.h"
#include "app/widgets/screen_icons.h"
#include "app/widgets/sheet_form_fields.h"

// Drops what is not allowed instead of refusing the whole text, so a pasted login keeps its usable
// part: "Ana María+1@x" becomes "AnaMara1@x". Case is kept here; create() lowers it.
QString CreateReporterSheet::loginFilter(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // Spelled out as ASCII ranges because QChar::isLetter() would also let accented and
        // non-Latin letters through.
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (letter || digit || QStringLiteral("._@-").contains(c))
            out.append(c);
    }
    // Cut after filtering, so rejected characters do not use up the limit: 120 typed characters
    // with 20 rejected keep all 100 others.
    return out.left(100);
}

CreateReporterSheet::CreateReporterSheet(QWidget* context, Snack snack)
    : BottomSheet(context, {0.80, 0.4, 0.92}), snack_(std::move(snack))
{
    setObjectName(QStringLiteral("createReporterSheet"));
    // create() passes this flag on, so a reply that arrives after closing can be told from one for
    // an open sheet.
    connect(this, &BottomSheet::finished, this, [this] { closed_ = true; });
    QVBoxLayout* column = CreateSheetForm::build(this, QStringLiteral("Add User"));
    QWidget* form = column->parentWidget();
    fields_ = std::make_unique<SheetFormFields>(form, column);

    name_ = fields_->add(QStringLiteral("Full name *"), QString(), QStringLiteral("reporterName"));
    login_ = fields_->add(QStringLiteral("User ID (login) *"), QStringLiteral("Letters, numbers, . _ - @  •  cannot be changed later"),
                      QStringLiteral("reporterLoginId"));
    login_->setValidator(new RewritingValidator(&CreateReporterSheet::loginFilter, login_));
    // Matches the limit in loginFilter().
    login_->setMaxLength(100);
    password_ = fields_->add(QStringLiteral("Password *"), QString(), QStringLiteral("reporterPassword"));
    own_ = fields_->add(QStringLiteral("Your account password *"), QStringLiteral("Confirm with your own login password"),
                    QStringLiteral("agencyPassword"));
    // Starts hidden, which is why the eye below starts with its crossed icon.
    own_->setEchoMode(QLineEdit::Password);
    eye_ = new QToolButton(form);
    eye_->setObjectName(QStringLiteral("agencyPasswordEye"));
    eye_->setAutoRaise(true);
    eye_->setIcon(ScreenIcons::themed(ScreenIcons::eyeOff, &ThemeColors::onSurfaceVariant));
    eye_->setToolTip(QStringLiteral("Show or hide"));
    connect(eye_, &QToolButton::clicked, this, [this] {
        // Holds the state before the click; the new echo mode and the new icon both follow from
        // it, so they cannot drift apart.
        const bool hidden = own_->echoMode() == QLineEdit::Password;
        own_->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        // A crossed eye while the text is hidden.
        eye_->setIcon(ScreenIcons::themed(hidden ? ScreenIcons::eye : ScreenIcons::eyeOff, &ThemeColors::onSurfaceVariant));
    });
    // The eye sits at the end of the agency password's row.
    for (int i = 0; i < column->count(); ++i)
        if (column->itemAt(i)->widget() == own_) {
            // Removing the widget takes it out of the layout but does not delete it. The row then
            // goes in at the same index i, so the field keeps its place in the form, and the loop
            // stops because the indexes have changed.
            column->removeWidget(own_);
            auto* row = new QHBoxLayout();
            row->addWidget(own_, 1);
            row->addWidget(eye_);
            column->insertLayout(i, row);
            break;
        }
    add_ = CreateSheetForm::addSubmit(column, QStringLiteral("addReporterSubmit"));
    connect(add_, &QPushButton::clicked, this, &CreateReporterSheet::submit);
    // Needs eye, own password and button in place, and gives the button its first label.
    setSubmitting(false);
}

QString CreateReporterSheet::errorOf(const QLineEdit* field) const
{
    return fields_->errorOf(field);
}

// Locks the own password along with the button while a request runs. The remaining fields stay
// editable, but the request already holds the values read when it was built.
void CreateReporterSheet::setSubmitting(bool on)
{
    submitting_ = on;
    add_->setEnabled(!on);
    own_->setEnabled(!on);
    add_->setText(on ? QStringLiteral("◌  Adding…") : QStringLiteral("✓  Add User"));
}

// A click handler cannot await, so the task is handed to the guarded runner.
void CreateReporterSheet::submit()
{
    AppErrorHooks::runGuarded(send());
}

QCoro::Task<void> CreateReporterSheet::send()
{
    if (submitting_)
        co_return;
    // All four results are worked out before any is shown, so the user sees the problems together.
    // An empty text means the field passed.
    const std::pair<QLineEdit*, QString> checks[] = {
        {name_, name_->text().trimmed().size() < 2 ? QStringLiteral("Required") : QString()},
        {login_, login_->text().trimmed().size() < 3 ? QStringLiteral("At least 3 characters") : QString()},
        // Blanks count: the password goes as typed.
        {password_, password_->text().size() < 6 ? QStringLiteral("Min 6 characters") : QString()},
        {own_, own_->text().isEmpty() ? QStringLiteral("Enter your password") : QString()},
    };
    if (!fields_->show({std::begin(checks), std::end(checks)}))
        co_return;
    // Comes after the checks, so a form with errors stays usable, and before the request, so a
    // second send() returns at once.
    setSubmitting(true);
    auto creating = create();
    co_await creating;
}

// The order of the four texts matters: the signed-in account's password comes first and the new
// user's last. All are QString, so the compiler would not notice a swap.
QCoro::Task<void> CreateReporterSheet::create()
{
    auto sending = CreateSheetForm::create(this, [this] { return closed_; },
                                           AuthService::instance().createReporter(own_->text(), login_->text().trimmed().toLower(),
                                                                                  name_->text().trimmed(), password_->text()),
                                           snack_, {QStringLiteral("User added"), QStringLiteral("Failed to add user")});
    const bool stillOpen = co_await sending;
    // After a refusal the sheet is still open and gets its button back; otherwise the widgets are
    // left alone.
    if (stillOpen)
        setSubmitting(false);
}

// Finishes when the sheet closes, with true only for result 1, so a caller can tell a created user
// from a dismissed sheet.
QCoro::Task<bool> CreateReporterSheet::open(QWidget* context, Snack snack)
{
    auto shown = BottomSheet::run(new CreateReporterSheet(context, std::move(snack)));
    const int result = co_await shown;
    co_return result == 1;
}
