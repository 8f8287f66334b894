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
    scroll->setWidget(form_);
    body()->addWidget(scroll, 1);

    name_ = addField(QStringLiteral("Agency name *"), QString(), QStringLiteral("agencyName"));
    login_ = addField(QStringLiteral("User ID (login) *"), QStringLiteral("Letters, numbers, . _ - @  •  cannot be changed later"),
                      QStringLiteral("agencyLoginId"));
    login_->setValidator(new RewritingValidator(&CreateReporterSheet::loginFilter, login_));
    login_->setMaxLength(100);
    // Shown in clear: the distributor hands it on to the new agency.
    password_ = addField(QStringLiteral("Password *"), QString(), QStringLiteral("agencyPassword"));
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

QLineEdit* CreateAgencySheet::addField(const QString& label, const QString& help, const QString& name)
{
    auto* caption = new QLabel(label, form_);
    caption->setStyleSheet(QStringLiteral("color: #546e7a; font-size: 12px; margin-top: 4px;"));
    auto* input = new QLineEdit(form_);
    input->setObjectName(name);
    input->setMinimumHeight(34);
    auto* error = new QLabel(form_);
    error->setObjectName(name + QStringLiteral("Error"));
    error->setStyleSheet(QStringLiteral("color: #c62828; font-size: 11px;"));
    error->hide();
    column_->addWidget(caption);
    column_->addWidget(input);
    column_->addWidget(error);
    if (!help.isEmpty()) {
        auto* line = new QLabel(help, form_);
        line->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
        column_->addWidget(line);
    }
    errors_.emplace_back(input, error);
    return input;
}

QString CreateAgencySheet::errorOf(const QLineEdit* field) const
{
    for (const auto& [input, error] : errors_)
        if (input == field)
            return error->isHidden() ? QString() : error->text();
    return QString();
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
    bool ok = true;
    for (const auto& [field, message] : checks)
        for (const auto& [input, error] : errors_)
            if (input == field) {
                error->setText(message);
                error->setVisible(!message.isEmpty());
                ok = ok && message.isEmpty();
            }
    return ok;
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
