#include "app/screens/create_agency_sheet.h"

#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/screens/create_reporter_sheet.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/rewriting_validator.h"
#include "app/widgets/sheet_form_fields.h"

CreateAgencySheet::CreateAgencySheet(QWidget* context, Snack snack)
    : BottomSheet(context, {0.70, 0.4, 0.92}), snack_(std::move(snack))
{
    setObjectName(QStringLiteral("createAgencySheet"));
    connect(this, &BottomSheet::finished, this, [this] { closed_ = true; });
    auto* scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    form_ = new QWidget(scroll);
    form_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #b0bec5; border-radius: 8px; padding: 4px 8px; background: white; }"
                                        "QLineEdit:focus { border-color: #1565c0; } QLineEdit:disabled { background: #eceff1; }"));
    column_ = new QVBoxLayout(form_);
    column_->setContentsMargins(0, 0, 8, 8);
    column_->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Add Agency"), form_);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    column_->addWidget(title);
    fields_ = std::make_unique<SheetFormFields>(form_, column_);
    scroll->setWidget(form_);
    body()->addWidget(scroll, 1);

    name_ = fields_->add(QStringLiteral("Agency name *"), QString(), QStringLiteral("agencyName"));
    login_ = fields_->add(QStringLiteral("User ID (login) *"), QStringLiteral("Letters, numbers, . _ - @  •  cannot be changed later"),
                      QStringLiteral("agencyLoginId"));
    login_->setValidator(new RewritingValidator(&CreateReporterSheet::loginFilter, login_));
    login_->setMaxLength(100);
    // Shown in clear: the distributor hands it on to the new agency.
    password_ = fields_->add(QStringLiteral("Password *"), QString(), QStringLiteral("agencyPassword"));
    add_ = new QPushButton(form_);
    add_->setObjectName(QStringLiteral("addAgencySubmit"));
    add_->setMinimumHeight(42);
    add_->setStyleSheet(QStringLiteral("QPushButton { background: #1565c0; color: white; border-radius: 10px; font-weight: 600; }"
                                       "QPushButton:disabled { background: #90a4ae; }"));
    connect(add_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(send()); });
    column_->addSpacing(8);
    column_->addWidget(add_);
    column_->addStretch(1);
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
    setSubmitting(true);
    auto creating = create();
    co_await creating;
}

QCoro::Task<void> CreateAgencySheet::create()
{
    QPointer<CreateAgencySheet> self = this;
    const Snack snack = snack_;
    try {
        auto sending = AuthService::instance().createSubAgency(login_->text().trimmed().toLower(), name_->text().trimmed(),
                                                               password_->text());
        const Json reply = co_await sending;
        if (!self || closed_)
            co_return;
        if (AdminReply::ok(reply)) {
            finish(1);
            snack(QStringLiteral("Agency added"), false);
            co_return;
        }
        snack(AdminReply::message(reply, QStringLiteral("Failed to add agency")), true);
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (!self || closed_)
            co_return;
        snack(text, true);
    }
    setSubmitting(false);
}

QCoro::Task<bool> CreateAgencySheet::open(QWidget* context, Snack snack)
{
    auto shown = BottomSheet::run(new CreateAgencySheet(context, std::move(snack)));
    const int result = co_await shown;
    co_return result == 1;
}
