/*
 * Shows one agency on a page with three states, spinner, not found and content, and runs the
 * actions on it. load fetches the agency list, picks the record by id and calls redraw, which
 * chooses the state and rebuilds the summary and action rows from record_. The actions read
 * record_ and do nothing while it is empty; the logo sheet and a successful edit lead back to
 * load. Each coroutine that uses the page after an await holds a QPointer to it and tests that
 * first, since the page can be destroyed in the meantime.
 */
#include "app/screens/sub_agency_detail_screen.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/admin_panel/password_actions.h"
#include "app/screens/agency_logo_sheet.h"
#include "app/screens/agency_reporters_screen.h"
#include "app/screens/org_requests.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/scoped_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

QLabel* SubAgencyDetailScreen::avatar(const QString& name, QWidget* parent)
{
    auto* badge = plainLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), parent,
                             QStringLiteral("QLabel { background: #e3f2fd; color: #1565c0; border-radius: 21px; font-size: 17px; "
                                            "font-weight: 700; }"),
                             QStringLiteral("agencyAvatar"));
    // The side is twice the 21 px corner radius, which makes the badge a circle; change the two
    // together.
    badge->setFixedSize(42, 42);
    badge->setAlignment(Qt::AlignCenter);
    return badge;
}

// Returns a copy of the first match, so it outlives the list. Entries have to be JSON objects,
// because value() throws on other types; an entry without an id is compared through a null value.
std::optional<SubAgencyDetailScreen::Json> SubAgencyDetailScreen::recordIn(const Json& list, qint64 id)
{
    for (const Json& r : list)
        if (AdminReply::intByTruncation(r.value("id", Json())) == id)
            return r;
    return std::nullopt;
}

SubAgencyDetailScreen::SubAgencyDetailScreen(qint64 id, QWidget* parent) : QWidget(parent), id_(id)
{
    setObjectName(QStringLiteral("subAgencyDetailScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* bar = AccountChrome::pageTopBar(QStringLiteral("Agency"), QStringLiteral("subAgencyTopBar"), this);
    // Takes the first label found inside the bar as the title. It may be null, which is why
    // title() and redraw test it.
    title_ = bar->findChild<QLabel*>();
    column->addWidget(bar);
    state_ = new QStackedWidget(this);
    // The order in which pages are added fixes their indexes, which redraw and notFoundShown use
    // as plain numbers: 0 spinner, 1 not found, 2 content.
    state_->addWidget(Spinner::centredPage(state_));
    auto* missing = plainLabel(QStringLiteral("Agency not found."), state_, QStringLiteral("color: #616161; font-size: 15px;"),
                               QStringLiteral("agencyNotFound"));
    missing->setAlignment(Qt::AlignCenter);
    state_->addWidget(missing);
    auto* scroll = new QScrollArea(state_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll);
    contentColumn_ = new QVBoxLayout(content_);
    contentColumn_->setContentsMargins(16, 8, 16, 16);
    contentColumn_->setSpacing(8);
    scroll->setWidget(content_);
    state_->addWidget(scroll);
    column->addWidget(state_, 1);
    // Has to come last: the task starts running at once and its first redraw already uses title_
    // and state_.
    AppErrorHooks::runGuarded(load());
}

void SubAgencyDetailScreen::snack(const QString& text, bool error)
{
    OrgRequests::snack(this, text, error);
}

QString SubAgencyDetailScreen::title() const
{
    return title_ ? title_->text() : QString();
}

// The loading_ test keeps a running load from counting as not found.
bool SubAgencyDetailScreen::notFoundShown() const
{
    return !loading_ && state_->currentIndex() == 1;
}

QCoro::Task<void> SubAgencyDetailScreen::load()
{
    loading_ = true;
    // Switches to the spinner before the request goes out; the rows of an earlier load stay built
    // behind it.
    redraw();
    QPointer<SubAgencyDetailScreen> self = this;
    // Quiet: on a failure the page keeps what it showed.
    auto asking = OrgRequests::list(this, AuthService::instance().getSubAgencies(), "agencies", true);
    const std::optional<Json> agencies = co_await asking;
    if (!self)
        co_return;
    // record_ is replaced only by a match, so a list that no longer holds this id also leaves the
    // former record in place.
    if (agencies)
        if (auto found = recordIn(*agencies, id_))
            record_ = std::move(found);
    loading_ = false;
    redraw();
}

void SubAgencyDetailScreen::redraw()
{
    // The title is set before the state is chosen, so a reload keeps the known name above the
    // spinner. A missing record or an empty name gives "Agency".
    const QString name = record_ ? AdminReply::text(*record_, "name") : QString();
    if (title_)
        title_->setText(name.isEmpty() ? QStringLiteral("Agency") : name);
    if (loading_) {
        state_->setCurrentIndex(0);
        return;
    }
    if (!record_) {
        state_->setCurrentIndex(1);
        return;
    }
    // takeAt hands over the layout item, which is deleted here; its widget is separate and goes
    // through deleteLater, so a row whose click led to this redraw isn't destroyed inside its own
    // handler. The stretch at the end has no widget, hence the test.
    while (QLayoutItem* item = contentColumn_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    contentColumn_->addWidget(summaryBox(*record_));
    contentColumn_->addWidget(actionLine(QStringLiteral("👥"), QStringLiteral("Users & Devices"), QStringLiteral("This agency's reporters"),
                                         [this] { openReporters(); }));
    contentColumn_->addWidget(actionLine(QStringLiteral("🖼"), QStringLiteral("Agency logo"), QStringLiteral("Set a fixed logo for this agency"),
                                         [this] { AppErrorHooks::runGuarded(openLogo()); }));
    contentColumn_->addWidget(actionLine(QStringLiteral("📱"), QStringLiteral("Reset device"),
                                         QStringLiteral("Let this agency log in on a new device"),
                                         [this] { AppErrorHooks::runGuarded(resetDevice()); }));
    contentColumn_->addWidget(
        actionLine(QStringLiteral("✏️"), QStringLiteral("Edit details"), QString(), [this] { AppErrorHooks::runGuarded(editDetails()); }));
    contentColumn_->addWidget(actionLine(QStringLiteral("🔒"), QStringLiteral("Reset password"), QString(), [this] { resetPassword(); }));
    contentColumn_->addStretch(1);
    state_->setCurrentIndex(2);
}

// Builds a new box from the record on each redraw, so nothing in it needs updating in place. The
// box belongs to content_ and is removed by the clearing loop in redraw.
QWidget* SubAgencyDetailScreen::summaryBox(const Json& record)
{
    auto* box = new QFrame(content_);
    box->setObjectName(QStringLiteral("agencySummary"));
    ThemedStyle::set(box, QStringLiteral("#agencySummary { background: white; border: 1px solid #dde3ea; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    const QString name = AdminReply::text(record, "name");
    top->addWidget(avatar(name, box));
    auto* lines = new QVBoxLayout();
    lines->addWidget(plainLabel(name, box, QStringLiteral("font-weight: 700; font-size: 16px;"), QStringLiteral("summaryName")));
    lines->addWidget(plainLabel(QStringLiteral("ID: ") + AdminReply::text(record, "login_id"), box, QStringLiteral("color: #757575;"),
                                QStringLiteral("summaryLogin")));
    top->addLayout(lines, 1);
    column->addLayout(top);
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    ThemedStyle::set(divider, QStringLiteral("color: #e0e0e0;"));
    column->addWidget(divider);
    // An information row: the label in a narrow muted column, the value in bold.
    auto* info = new QHBoxLayout();
    auto* label = plainLabel(QStringLiteral("Users"), box, QStringLiteral("color: #757575;"));
    label->setFixedWidth(90);
    info->addWidget(label);
    // A record without reporter_count passes a null value to the conversion instead of throwing.
    info->addWidget(plainLabel(QString::number(AdminReply::intByTruncation(record.value("reporter_count", Json()))), box,
                               QStringLiteral("font-weight: 700;"), QStringLiteral("summaryUsers")));
    info->addStretch(1);
    column->addLayout(info);
    return box;
}

// The whole row is the click target and owns the action. An empty note adds no second line, as for
// "Edit details".
QWidget* SubAgencyDetailScreen::actionLine(const QString& icon, const QString& title, const QString& note, std::function<void()> run)
{
    auto* row = new ClickFrame(std::move(run), content_);
    row->setObjectName(QStringLiteral("agencyActionRow"));
    // actionRow finds rows by this property, because they share one object name for the style
    // sheet.
    row->setProperty("actionTitle", title);
    row->setCursor(Qt::PointingHandCursor);
    ThemedStyle::set(row, QStringLiteral("#agencyActionRow { background: white; border: 1px solid #e3e8ee; border-radius: 10px; }"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    line->addWidget(plainLabel(icon, row, QStringLiteral("color: #1565c0; font-size: 20px;")));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(plainLabel(title, row, QStringLiteral("font-weight: 600; font-size: 14px;")));
    if (!note.isEmpty())
        texts->addWidget(plainLabel(note, row, QStringLiteral("color: #757575; font-size: 12px;")));
    line->addLayout(texts, 1);
    line->addWidget(plainLabel(QStringLiteral("›"), row, QStringLiteral("color: #78909c; font-size: 22px;")));
    return row;
}

// The title has to match exactly, including case. Before a record has been loaded there are no
// rows, so the result is null.
QWidget* SubAgencyDetailScreen::actionRow(const QString& title) const
{
    for (QWidget* w : content_->findChildren<QWidget*>(QStringLiteral("agencyActionRow")))
        if (w->property("actionTitle").toString() == title)
            return w;
    return nullptr;
}

void SubAgencyDetailScreen::openReporters()
{
    if (!record_)
        return;
    // Without a navigator for this page the tap has no effect.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->push(AgencyReportersScreen::forSubAgency(*record_));
}

void SubAgencyDetailScreen::resetPassword()
{
    if (record_)
        AppErrorHooks::runGuarded(PasswordActions::resetSubAgencyPassword(this, *record_));
}

QCoro::Task<void> SubAgencyDetailScreen::openLogo()
{
    if (!record_)
        co_return;
    QPointer<SubAgencyDetailScreen> self = this;
    // The sheet reports through a callback that may run after this page is gone, so it captures
    // the guarded pointer and not this.
    auto shown = AgencyLogoSheet::open(this, *record_, AgencyLogoSheet::subAgencyMember(), [self](const QString& text, bool error) {
        if (self)
            self->snack(text, error);
    });
    co_await shown;
    // Reloads however the sheet was closed, as it doesn't tell this method whether the logo
    // changed.
    if (self)
        co_await self->load();
}

QCoro::Task<void> SubAgencyDetailScreen::editDetails()
{
    if (!record_)
        co_return;
    // The id is read before the dialog opens, so the update goes to the agency the form was filled
    // from even if record_ is replaced while it is open.
    const qint64 id = AdminReply::intByTruncation(record_->value("id", Json()));
    ScopedDialog<QDialog> dialogOwned(this);
    QDialog& dialog = *dialogOwned;
    dialog.setObjectName(QStringLiteral("editDetailsDialog"));
    dialog.setWindowTitle(QStringLiteral("Edit details"));
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(plainLabel(QStringLiteral("Edit details"), &dialog, QStringLiteral("font-weight: 700; font-size: 15px;")));
    column->addWidget(plainLabel(QStringLiteral("Agency name"), &dialog, QStringLiteral("color: #616161;")));
    auto* name = new QLineEdit(AdminReply::text(*record_, "name"), &dialog);
    name->setObjectName(QStringLiteral("editAgencyName"));
    column->addWidget(name);
    column->addWidget(plainLabel(QStringLiteral("Phone"), &dialog, QStringLiteral("color: #616161;")));
    auto* phone = new QLineEdit(AdminReply::text(*record_, "phone"), &dialog);
    phone->setObjectName(QStringLiteral("editAgencyPhone"));
    // A hint for on-screen keyboards, not a check: other characters can still be typed and are
    // sent.
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(phone);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("editCancel"));
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("editSave"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog.resize(380, dialog.sizeHint().height());

    QPointer<SubAgencyDetailScreen> self = this;
    auto asking = runDialog(dialogOwned.get());
    const int answer = co_await asking;
    // The page is tested before the fields are read, since this and the dialog's children are used
    // from here on.
    if (!self || answer != QDialog::Accepted)
        co_return;
    const QString newName = name->text().trimmed();
    // Checked after the dialog has closed and on the trimmed text: " A " counts as 1 character, so
    // the notice appears and nothing is sent. The phone has no such check and may be empty.
    if (newName.size() < 2) {
        snack(QStringLiteral("Name must be at least 2 characters"), true);
        co_return;
    }
    // A record without a positive id ends here silently, with no request.
    if (id <= 0)
        co_return;
    auto sending = OrgRequests::send(this, AuthService::instance().updateSubAgency(newName, phone->text().trimmed(), id));
    const bool done = co_await sending;
    // Reloads only after a successful update, so the title and summary show the list's new values;
    // after a failure the page stays as it was.
    if (self && done)
        co_await self->load();
}

QCoro::Task<void> SubAgencyDetailScreen::resetDevice()
{
    if (!record_)
        co_return;
    const qint64 id = AdminReply::intByTruncation(record_->value("id", Json()));
    QPointer<SubAgencyDetailScreen> self = this;
    // Asks for confirmation first. The id was taken beforehand, so the request needs nothing from
    // record_ after the wait.
    auto asking = AgencyReportersScreen::askReset(this, QStringLiteral("This agency will be able to log in on a new phone or PC."));
    const bool reset = co_await asking;
    if (!self || !reset || id <= 0)
        co_return;
    auto sending = OrgRequests::send(this, AuthService::instance().resetSubAgencyDevice(id));
    // The page shows nothing about the device, so no reload follows and the result of the send is
    // not used.
    co_await sending;
}
