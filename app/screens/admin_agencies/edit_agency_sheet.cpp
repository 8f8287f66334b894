/*
 * Shows a form prefilled from an agency record and sends the edited values to the backend. A click
 * runs submit(), which checks the name and starts save(); that coroutine holds saving_ for the
 * length of the request, so a second click does nothing. A confirmed save closes the sheet with
 * result 1, which open() turns into true for its caller. A refusal or an error leaves the sheet
 * open with the typed values and the button ready again.
 */
#include "app/screens/admin_agencies/edit_agency_sheet.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/themed_style.h"

namespace {
const QString kEditIdle = QStringLiteral("Save Changes");
const QString kEditBusy = QStringLiteral("Saving…");
} // namespace

EditAgencySheet::EditAgencySheet(QWidget* context, Json agency, AgencySheetParts::Snack snack)
    : BottomSheet(context, {0.85, 0.50, 0.95}), agency_(std::move(agency)), snack_(std::move(snack))
{
    setObjectName(QStringLiteral("editAgencySheet"));
    body()->addWidget(AgencySheetParts::heading(QStringLiteral("✏️"), QStringLiteral("Edit Agency"), card()));
    auto* scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form sits on the card's own surface.
    ThemedStyle::set(scroll, QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 8);
    name_ = AgencySheetParts::field(QStringLiteral("Agency name *"), QStringLiteral("editName"), column, form);
    name_.input->setText(AdminReply::text(agency_, "name"));
    phone_ = AgencySheetParts::field(QStringLiteral("Phone"), QStringLiteral("editPhone"), column, form);
    phone_.input->setText(AdminReply::text(agency_, "phone"));
    distributor_ = AgencySheetParts::distributorSwitch(QStringLiteral("Off — a normal agency."),
                                                       QStringLiteral("On — the agency can also create agencies of its own."), column,
                                                       form);
    // Set after the switch has been wired, so a distributor's record also brings up the "On"
    // subtitle.
    distributor_->setChecked(AdminReply::flag(agency_, "can_create_agencies"));
    column->addSpacing(8);
    save_ = AgencySheetParts::submitButton(kEditIdle, QStringLiteral("editSave"), form);
    connect(save_, &QPushButton::clicked, this, &EditAgencySheet::submit);
    column->addWidget(save_);
    column->addStretch(1);
    scroll->setWidget(form);
    body()->addWidget(scroll, 1);
}

// saving_ is tested first, so during a request the name is not even checked again. The length is
// taken after trimming: "A " counts as 1 and is refused, "Al" passes.
void EditAgencySheet::submit()
{
    if (saving_ || !name_.check(name_.input->text().trimmed().size() < 2 ? QStringLiteral("Required") : QString()))
        return;
    AppErrorHooks::runGuarded(save());
}

QCoro::Task<void> EditAgencySheet::save()
{
    saving_ = true;
    AgencySheetParts::setBusy(save_, true, kEditIdle, kEditBusy);
    // The sheet can be destroyed while the request is under way. After the await, no member may be
    // touched until this pointer has been tested.
    QPointer<EditAgencySheet> self = this;
    // A copy in the coroutine's own frame, so the message after finish() does not depend on the
    // sheet's member.
    const AgencySheetParts::Snack snack = snack_;
    try {
        auto sending = AuthService::instance().updateAgency(AdminReply::intByText(agency_, "id"), distributor_->isChecked(),
                                                            name_.input->text().trimmed(), phone_.input->text().trimmed());
        const Json reply = co_await sending;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            finish(1);
            snack(QStringLiteral("Agency updated"), false);
            co_return;
        }
        snack(AdminReply::message(reply, QStringLiteral("Failed to update")), true);
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (!self)
            co_return;
        snack(text, true);
    }
    // Reached only when the save did not succeed and the sheet is still there; success returns
    // earlier and leaves the closing sheet's button busy.
    saving_ = false;
    AgencySheetParts::setBusy(save_, false, kEditIdle, kEditBusy);
}

// Result 1 comes from save() alone in this class, so a sheet closed with another result answers
// false.
QCoro::Task<bool> EditAgencySheet::open(QWidget* context, Json agency, AgencySheetParts::Snack snack)
{
    auto shown = BottomSheet::run(new EditAgencySheet(context, std::move(agency), std::move(snack)));
    const int result = co_await shown;
    co_return result == 1;
}
