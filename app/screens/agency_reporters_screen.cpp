/*
 * Lists the reporters of one agency and releases the devices their logins are locked to. A Variant
 * holds all that differs between the administrator's and the distributor's page: title, agency id
 * and the two calls, with a flag that picks the widgets. load() fills reporters_ and redraw()
 * rebuilds the rows from it, filtered by the search text where there is a search box. A row's
 * button leads through resetDevice() to a confirmation, the call and, on success, a fresh load().
 */
#include "app/screens/agency_reporters_screen.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/my_agencies_screen.h"
#include "app/screens/org_requests.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/card_column.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/scoped_dialog.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

namespace {

const QColor kReportersPrimary(0x15, 0x65, 0xc0);
const QColor kReportersMuted(0x9e, 0x9e, 0x9e);

// A small tinted label with its text in `colour`.
QLabel* reportersPill(const QString& text, const QColor& colour, QWidget* parent, const QString& name)
{
    // For the primary colour this gives the text colour #1565c0 on rgba(21,101,192,0.12), the same
    // hue at 12 percent.
    auto* pill = plainLabel(text, parent,
                            QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 8px; padding: 1px 8px; "
                                           "font-size: 11px; font-weight: 700; }")
                                .arg(colour.name())
                                .arg(colour.red())
                                .arg(colour.green())
                                .arg(colour.blue()),
                            name);
    // Keeps the pill at the size of its text; a layout would otherwise be free to stretch it along
    // the row.
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

QPushButton* reportersSmallButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    ThemedStyle::set(button, QStringLiteral("QPushButton { color: #1565c0; border: 1px solid #90caf9; border-radius: 8px; padding: 3px 10px; "
                                         "background: white; font-weight: 600; }"));
    return button;
}

} // namespace

// The administrator's variant: the title is the given name as it stands, and a reset passes the
// chosen platform on to the service.
AgencyReportersScreen::AgencyReportersScreen(qint64 agencyId, const QString& name, QWidget* parent)
    : AgencyReportersScreen(Variant{false, name, agencyId,
                                    [](qint64 id) { return AuthService::instance().getAgencyReporters(id); },
                                    [](const QString& platform, qint64 reporterId) {
                                        return AuthService::instance().resetReporterDevice(platform, reporterId);
                                    }},
                            parent)
{
}

// The record must be a JSON object, as value() throws on other types. A record without a name gets
// the title "Agency · Users".
AgencyReportersScreen* AgencyReportersScreen::forSubAgency(const Json& record, QWidget* parent)
{
    const QString name = AdminReply::text(record, "name");
    return new AgencyReportersScreen(
        Variant{true, (name.isEmpty() ? QStringLiteral("Agency") : name) + QStringLiteral(" · Users"),
                AdminReply::intByTruncation(record.value("id", Json())),
                [](qint64 id) { return AuthService::instance().getSubAgencyReporters(id); },
                // The distributor's reset releases every device; the platform is not asked.
                [](const QString&, qint64 reporterId) { return AuthService::instance().resetSubAgencyReporterDevice(reporterId); }},
        parent);
}

// build() has to run first, because load() calls redraw() at once and that uses the stacked pages.
AgencyReportersScreen::AgencyReportersScreen(Variant variant, QWidget* parent) : QWidget(parent), variant_(std::move(variant))
{
    build();
    AppErrorHooks::runGuarded(load());
}

void AgencyReportersScreen::build()
{
    setObjectName(variant_.distributor ? QStringLiteral("subAgencyReportersScreen") : QStringLiteral("agencyReportersScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* bar = AccountChrome::pageTopBar(variant_.title, QStringLiteral("agencyReportersTopBar"), this);
    // Takes the first label found in the bar as the title. It may be null, which title() answers
    // with an empty string.
    title_ = bar->findChild<QLabel*>();
    column->addWidget(bar);

    state_ = new QStackedWidget(this);
    // The spinner must be page 0 and the list page 1, since redraw() switches between them by
    // index.
    state_->addWidget(Spinner::centredPage(state_));
    auto* list = new QWidget(state_);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(16, 4, 16, 12);
    listColumn->setSpacing(8);
    // Only the distributor's page gets a search box. search_ stays null on the other one, so each
    // use elsewhere has to test it first.
    if (variant_.distributor) {
        search_ = MyAgenciesScreen::searchBox(QStringLiteral("Search users by name or ID"), QStringLiteral("reporterSearch"), list);
        // Typing only filters the reporters already loaded; no request is sent.
        connect(search_, &QLineEdit::textChanged, this, [this] { redraw(); });
        listColumn->addWidget(search_);
    }
    // The empty notice and the cards share one column, and redraw() shows exactly one of them.
    empty_ = new QWidget(list);
    auto* emptyColumn = new QVBoxLayout(empty_);
    if (!variant_.distributor) {
        auto* people = plainLabel(QStringLiteral("👥"), empty_, QStringLiteral("font-size: 56px; color: #b0bec5;"));
        people->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(people);
    }
    emptyText_ = plainLabel(QString(), empty_, QStringLiteral("color: #616161; font-size: 14px;"), QStringLiteral("reportersEmpty"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText_);
    emptyColumn->addStretch(1);
    listColumn->addWidget(empty_, 1);
    cards_ = new CardColumn(variant_.distributor ? 0 : 8, QMargins(0, 0, 0, 12), list);
    listColumn->addWidget(cards_, 1);
    state_->addWidget(list);
    column->addWidget(state_, 1);
    // Pulling down runs the same load() as opening the page, and only the administrator's page
    // offers it.
    if (!variant_.distributor)
        PullRefresh::attach(cards_, this, [this] { AppErrorHooks::runGuarded(load()); });
}

void AgencyReportersScreen::snack(const QString& text, bool error)
{
    OrgRequests::snack(this, text, error);
}

QString AgencyReportersScreen::title() const
{
    return title_ ? title_->text() : QString();
}

QString AgencyReportersScreen::devicesLine(const Json& reporter)
{
    QStringList kinds;
    if (AdminReply::flag(reporter, "android_bound"))
        kinds << QStringLiteral("Phone");
    if (AdminReply::flag(reporter, "windows_bound"))
        kinds << QStringLiteral("PC");
    // A reporter with both flags set gives "Device locked: Phone, PC"; with neither, "No device
    // locked".
    return kinds.isEmpty() ? QStringLiteral("No device locked") : QStringLiteral("Device locked: ") + kinds.join(QStringLiteral(", "));
}

QString AgencyReportersScreen::confirmationText(const Json& reporter, const QString& platform) const
{
    const QString login = AdminReply::text(reporter, "login_id");
    if (variant_.distributor)
        return QStringLiteral("\"%1\" will be able to log in on a new device.").arg(login);
    // Any platform other than the two named reads as "all", which is also the value the "Reset
    // both" button passes.
    const QString device = platform == QLatin1String("android")   ? QStringLiteral("mobile")
                           : platform == QLatin1String("windows") ? QStringLiteral("PC")
                                                                  : QStringLiteral("all");
    // Both values go into one arg() call, which fills them in a single pass, so a login that
    // itself contains "%2" is shown unchanged.
    return QStringLiteral("Unlock \"%1\" from their %2 device? They will be able to log in on a new device.").arg(login, device);
}

QCoro::Task<bool> AgencyReportersScreen::askReset(QWidget* parent, const QString& text)
{
    ScopedDialog<QMessageBox> askOwned(parent);
    QMessageBox& ask = *askOwned;
    ask.setObjectName(QStringLiteral("resetDeviceDialog"));
    ask.setWindowTitle(QStringLiteral("Reset device?"));
    ask.setText(QStringLiteral("Reset device?"));
    ask.setInformativeText(text);
    ask.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("resetCancel"));
    QPushButton* yes = ask.addButton(QStringLiteral("Reset"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("resetConfirm"));
    // The page may be closed while the question is open, so its life is tracked across the wait.
    QPointer<QWidget> owner = parent;
    auto asking = runDialog(askOwned.get());
    co_await asking;
    // The owner is tested first: once it is gone the answer is no and the dialog is not read.
    // Cancelling or closing the dialog is also a no, since only the Reset button counts.
    co_return owner && ask.clickedButton() == yes;
}

// Shows the spinner, asks for the list and redraws. An agency id of 0 or below sends no request
// and goes straight to the empty notice.
QCoro::Task<void> AgencyReportersScreen::load()
{
    loading_ = true;
    redraw();
    QPointer<AgencyReportersScreen> self = this;
    if (variant_.agencyId > 0) {
        auto asking = OrgRequests::list(this, variant_.load(variant_.agencyId), "reporters", variant_.distributor);
        std::optional<Json> reporters = co_await asking;
        // The page can be destroyed during the wait, so no member may be touched before this test.
        if (!self)
            co_return;
        // Without a list in the answer, the reporters from the previous load stay and are drawn
        // again.
        if (reporters)
            reporters_ = std::move(*reporters);
    }
    loading_ = false;
    redraw();
}

void AgencyReportersScreen::redraw()
{
    if (loading_) {
        state_->setCurrentIndex(0);
        return;
    }
    // `shown` is a separate copy, so filtering leaves reporters_ whole and clearing the search
    // brings everybody back.
    const Json shown = search_ ? MyAgenciesScreen::filtered(reporters_, search_->text()) : reporters_;
    std::vector<QWidget*> rows;
    // Rows are built anew on each redraw, so they must not hold state of their own; their buttons
    // keep only ids and platform names.
    for (const Json& r : shown)
        rows.push_back(variant_.distributor ? distributorRow(r) : adminCard(r));
    cards_->setCards(rows);
    // The box depends on the full list, not the filtered one. Otherwise a search without a match
    // would hide the very field needed to change it.
    if (search_)
        search_->setVisible(!reporters_.empty());
    // Two kinds of empty are told apart: nobody loaded at all, or five reporters loaded and none
    // matching the search.
    emptyText_->setText(reporters_.empty() ? (variant_.distributor ? QStringLiteral("No users yet.") : QStringLiteral("No users created yet."))
                                           : QStringLiteral("No users match your search."));
    empty_->setVisible(shown.empty());
    cards_->setVisible(!shown.empty());
    state_->setCurrentIndex(1);
}

QString AgencyReportersScreen::emptyLine() const
{
    // isHidden() reports the page's own setVisible(false), whereas isVisible() would also be false
    // when a parent is not on screen.
    return loading_ || empty_->isHidden() ? QString() : emptyText_->text();
}

// Both row kinds carry the same object name and a "reporterId" property, which makes this work for
// either variant. A reporter filtered out by the search has no row and gives null.
QWidget* AgencyReportersScreen::rowOf(qint64 id) const
{
    for (QWidget* w : findChildren<QWidget*>(QStringLiteral("reporterRow")))
        if (w->property("reporterId").toLongLong() == id)
            return w;
    return nullptr;
}

// The pointer leads into reporters_ and is good only until the next load() replaces that list, so
// it must not be kept across a co_await.
const AgencyReportersScreen::Json* AgencyReportersScreen::recordOf(qint64 id) const
{
    for (const Json& r : reporters_)
        if (AdminReply::intByText(r, "id") == id)
            return &r;
    return nullptr;
}

QWidget* AgencyReportersScreen::adminCard(const Json& reporter)
{
    const qint64 id = AdminReply::intByText(reporter, "id");
    // Created without a parent; redraw() collects the rows and hands them to cards_.
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("reporterRow"));
    card->setProperty("reporterId", id);
    ThemedStyle::set(card, QStringLiteral("#reporterRow { background: white; border: 1px solid #dde3ea; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->addWidget(plainLabel(AdminReply::text(reporter, "name"), card, QStringLiteral("font-weight: 600; font-size: 14px;"),
                               QStringLiteral("reporterName")));
    const auto status = reporter.find("status");
    // A missing or null status counts as active. Only a present value other than 1, such as 0,
    // brings the "Disabled" pill.
    if (status != reporter.end() && !status->is_null() && AdminReply::intByText(*status) != 1)
        head->addWidget(reportersPill(QStringLiteral("Disabled"), QColor(0xef, 0x6c, 0x00), card, QStringLiteral("reporterDisabled")));
    head->addStretch(1);
    column->addLayout(head);
    column->addWidget(plainLabel(AdminReply::text(reporter, "login_id"), card, QStringLiteral("color: #757575;"), QStringLiteral("reporterLogin")));
    struct Device {
        const char* flag;
        QString icon, label, platform, name;
    };
    const Device devices[] = {{"android_bound", QStringLiteral("📱"), QStringLiteral("Mobile"), QStringLiteral("android"), QStringLiteral("Mobile")},
                              {"windows_bound", QStringLiteral("🖥"), QStringLiteral("PC"), QStringLiteral("windows"), QStringLiteral("PC")}};
    bool anyBound = false;
    // Each device gets a line whether bound or not, but only a bound one gets a Reset button.
    // anyBound gathers the result for the button below.
    for (const Device& d : devices) {
        const bool bound = AdminReply::flag(reporter, d.flag);
        anyBound = anyBound || bound;
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("device") + d.name);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(plainLabel(d.icon, line, QStringLiteral("font-size: 16px; color: %1;").arg((bound ? kReportersPrimary : kReportersMuted).name())));
        row->addWidget(plainLabel(d.label, line, QStringLiteral("color: %1;").arg(bound ? QStringLiteral("#263238") : QStringLiteral("#757575"))));
        row->addWidget(bound ? reportersPill(QStringLiteral("Locked"), kReportersPrimary, line, QStringLiteral("devicePill"))
                             : reportersPill(QStringLiteral("Free"), kReportersMuted, line, QStringLiteral("devicePill")));
        row->addStretch(1);
        if (bound) {
            QPushButton* reset = reportersSmallButton(QStringLiteral("Reset"), QStringLiteral("resetDevice"), line);
            // The platform is captured by value, because `devices` is a local array that is gone
            // by the time the button is clicked.
            connect(reset, &QPushButton::clicked, this, [this, id, p = d.platform] { AppErrorHooks::runGuarded(resetDevice(id, p)); });
            row->addWidget(reset);
        }
        column->addWidget(line);
    }
    // Appears as soon as one device is bound, not only when both are.
    if (anyBound) {
        auto* bottom = new QHBoxLayout();
        bottom->addStretch(1);
        QPushButton* both = reportersSmallButton(QStringLiteral("↻  Reset both"), QStringLiteral("resetBoth"), card);
        connect(both, &QPushButton::clicked, this, [this, id] { AppErrorHooks::runGuarded(resetDevice(id, QStringLiteral("all"))); });
        bottom->addWidget(both);
        column->addLayout(bottom);
    }
    return card;
}

QWidget* AgencyReportersScreen::distributorRow(const Json& reporter)
{
    const qint64 id = AdminReply::intByText(reporter, "id");
    auto* rowWidget = new QFrame();
    rowWidget->setObjectName(QStringLiteral("reporterRow"));
    rowWidget->setProperty("reporterId", id);
    ThemedStyle::set(rowWidget, QStringLiteral("#reporterRow { background: white; border-bottom: 1px solid #e0e0e0; }"));
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 8, 12, 8);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(2);
    lines->addWidget(plainLabel(AdminReply::text(reporter, "name"), rowWidget, QStringLiteral("font-size: 14px; font-weight: 600;"),
                                QStringLiteral("reporterName")));
    lines->addWidget(plainLabel(QStringLiteral("ID: %1  ·  %2").arg(AdminReply::text(reporter, "login_id"), devicesLine(reporter)), rowWidget,
                                QStringLiteral("color: #757575;"), QStringLiteral("reporterDevices")));
    row->addLayout(lines, 1);
    QPushButton* reset = reportersSmallButton(QStringLiteral("⌫  Reset device"), QStringLiteral("resetDevice"), rowWidget);
    // The button is there even when no device is locked. The "all" passed here meets the common
    // signature and is ignored by this variant's call.
    connect(reset, &QPushButton::clicked, this, [this, id] { AppErrorHooks::runGuarded(resetDevice(id, QStringLiteral("all"))); });
    row->addWidget(reset);
    return rowWidget;
}

// `platform` is taken by value so that it lives in the coroutine's frame through the confirmation
// and the request.
QCoro::Task<void> AgencyReportersScreen::resetDevice(qint64 reporterId, QString platform)
{
    // The record is used only for the question's text, which is finished before the first wait;
    // afterwards the id alone is needed. An id no longer in the list ends the call quietly.
    const Json* record = recordOf(reporterId);
    if (!record || reporterId <= 0)
        co_return;
    QPointer<AgencyReportersScreen> self = this;
    auto asking = askReset(this, confirmationText(*record, platform));
    const bool reset = co_await asking;
    // Tested before `this` and variant_ are used again, since the page may have closed while the
    // question was open.
    if (!self || !reset)
        co_return;
    auto sending = OrgRequests::send(this, variant_.reset(platform, reporterId));
    const bool done = co_await sending;
    // Reloads instead of changing the row in place, so the device state shown is what the service
    // now reports. After a failed reset the list stays as it is.
    if (self && done)
        co_await self->load();
}
