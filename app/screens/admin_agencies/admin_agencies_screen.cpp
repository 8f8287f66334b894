#include "app/screens/admin_agencies/admin_agencies_screen.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/admin_agencies/edit_agency_sheet.h"
#include "app/screens/admin_agencies/sell_agency_sheet.h"
#include "app/screens/admin_agencies/set_refer_sheet.h"
#include "app/screens/admin_panel/password_actions.h"
#include "app/screens/agency_logo_sheet.h"
#include "app/screens/agency_reporters_screen.h"
#include "app/screens/admin_list_fetch.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/config/app_theme.h"
#include "app/widgets/action_sheet.h"
#include "app/widgets/card_column.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/scoped_dialog.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/list_state.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/themed_style.h"

namespace {

const QColor kAgencyPrimary(0x15, 0x65, 0xc0);
const QColor kAgencyPurple(0x5e, 0x35, 0xb1);
const QColor kAgencyBlueGrey(0x54, 0x6e, 0x7a);
const QColor kAgencyGreen(0x2e, 0x7d, 0x32);
const QColor kAgencyOrange(0xef, 0x6c, 0x00);
constexpr int kDefaultFrameLimit = 15;

QString agencyRgba(const QColor& c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The directory's chip: the text, a faint fill and a thin border in the chip's colour.
QLabel* agencyChip(const QString& text, const QColor& colour, QWidget* parent, const QString& name)
{
    auto* chip = new QLabel(text, parent);
    chip->setObjectName(name);
    chip->setTextFormat(Qt::PlainText);
    ThemedStyle::set(chip, QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; "
                                       "padding: 1px 8px; font-size: 11px; font-weight: 600; }")
                            .arg(colour.name(), agencyRgba(colour, 0.10), agencyRgba(colour, 0.40)));
    return chip;
}

// The parent id read by the same rule as `id`; absent or null: no parent.
std::optional<qint64> parentIdOf(const AdminAgenciesScreen::Json& agency)
{
    const auto it = agency.find("parent_agency_id");
    if (it == agency.end() || it->is_null())
        return std::nullopt;
    return AdminReply::intByText(*it);
}

int frameLimitOf(const AdminAgenciesScreen::Json& agency)
{
    const auto it = agency.find("agency_frame_limit");
    if (it == agency.end() || it->is_null())
        return kDefaultFrameLimit;
    return int(AdminReply::intByText(*it));
}

} // namespace

qint64 AdminAgenciesScreen::agencyId(const Json& agency)
{
    const auto it = agency.find("id");
    if (it == agency.end() || it->is_null())
        return -1;
    return AdminReply::intByText(*it);
}

std::vector<AdminAgenciesScreen::Row> AdminAgenciesScreen::groupedRows(const Json& agencies, const QString& query,
                                                                       const QSet<qint64>& expanded)
{
    QSet<qint64> ids;
    for (const Json& a : agencies)
        ids.insert(agencyId(a));
    std::vector<const Json*> top;
    QMap<qint64, std::vector<const Json*>> children;
    for (const Json& a : agencies) {
        const auto parent = parentIdOf(a);
        if (!parent || !ids.contains(*parent))
            top.push_back(&a);
        else
            children[*parent].push_back(&a);
    }
    std::vector<Row> rows;
    for (const Json* a : top) {
        const qint64 id = agencyId(*a);
        const std::vector<const Json*> kids = children.value(id);
        const bool open = !query.isEmpty() || expanded.contains(id);
        rows.push_back({*a, false, int(kids.size()), open});
        if (open)
            for (const Json* kid : kids)
                rows.push_back({*kid, true, 0, false});
    }
    return rows;
}

AdminAgenciesScreen::AdminAgenciesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminAgenciesScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("agencySearch"));
    search_->setPlaceholderText(QStringLiteral("Search agency by name or email…"));
    search_->addAction(GlyphIcons::roleIcon(QStringLiteral("🔍"), 18, &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(36);
    connect(search_, &QLineEdit::returnPressed, this, &AdminAgenciesScreen::submitSearch);
    column->addWidget(search_);

    state_ = new ListState(QStringLiteral("🏢"), QStringLiteral("No agencies yet"),
                           QStringLiteral("Tap \"Sell to Agency\" to create one."), this);
    scroll_ = new CardColumn(8, QMargins(0, 0, 0, 72), state_);
    scroll_->setObjectName(QStringLiteral("agencyList"));
    state_->setContent(scroll_);
    column->addWidget(state_, 1);
    PullRefresh::attach(scroll_, this, [this] { AppErrorHooks::runGuarded(load()); });

    sell_ = new QPushButton(QStringLiteral("＋ Sell to Agency"), this);
    sell_->setObjectName(QStringLiteral("sellToAgency"));
    sell_->setCursor(Qt::PointingHandCursor);
    ThemedStyle::set(sell_, QStringLiteral("QPushButton { background: %1; color: white; border-radius: 20px; padding: 10px 20px; "
                                        "font-weight: 600; }")
                             .arg(kAgencyPrimary.name()));
    connect(sell_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(openSellSheet()); });
    // The floating button rides over the list's bottom-right corner.
    auto* fabRow = new QHBoxLayout();
    fabRow->addStretch(1);
    fabRow->addWidget(sell_);
    column->addLayout(fabRow);

    state_->showLoading();
    AppErrorHooks::runGuarded(load());
}

void AdminAgenciesScreen::submitSearch()
{
    query_ = search_->text().trimmed();
    redraw();
    AppErrorHooks::runGuarded(load());
}

QCoro::Task<void> AdminAgenciesScreen::load()
{
    // Overlapping loads (a refresh during a search): only the newest decides the list
    // and clears the spinner, so a slow old reply never lands under the new query.
    loading_ = true;
    redraw();
    QPointer<AdminAgenciesScreen> self = this;
    auto fetching = AdminListFetch::latest(this, loads_, [this] { return AuthService::instance().getAgencies(query_); }, "agencies");
    const std::optional<AdminListFetch::Outcome> outcome = co_await fetching;
    if (!self || !outcome)
        co_return;
    if (outcome->loaded)
        agencies_ = outcome->rows;
    else
        snack(outcome->failure, true);
    loading_ = false;
    redraw();
}

void AdminAgenciesScreen::snack(const QString& text, bool error)
{
    if (!isVisible() && !window()->isVisible())
        return;
    if (error)
        Notice::showError(this, text, 4000);
    else
        Notice::show(this, text, 4000);
}

void AdminAgenciesScreen::redraw()
{
    if (loading_) {
        state_->showLoading();
        return;
    }
    std::vector<QWidget*> cards;
    if (!agencies_.empty())
        for (const Row& row : groupedRows(agencies_, query_, expanded_))
            cards.push_back(agencyCard(row));
    scroll_->setCards(cards);
    if (agencies_.empty())
        state_->showEmpty();
    else
        state_->showContent();
}

QWidget* AdminAgenciesScreen::cardOf(qint64 id) const
{
    for (QWidget* w : findChildren<QWidget*>(QStringLiteral("agencyCard")))
        if (w->property("agencyId").toLongLong() == id)
            return w;
    return nullptr;
}

QWidget* AdminAgenciesScreen::agencyCard(const Row& row)
{
    const Json agency = row.agency;
    auto* card = new ClickFrame([this, agency] { AppErrorHooks::runGuarded(openActions(agency)); }, nullptr);
    card->setCursor(Qt::PointingHandCursor);
    card->setObjectName(QStringLiteral("agencyCard"));
    card->setProperty("agencyId", agencyId(agency));
    card->setProperty("sub", row.sub);
    ThemedStyle::set(card, QStringLiteral("#agencyCard { background: %1; border: 1px solid #dde3ea; border-radius: 12px; }")
                            .arg(row.sub ? QStringLiteral("#f3f6fb") : QStringLiteral("white")));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 10, 14, 10);
    lines->setSpacing(5);

    auto* head = new QHBoxLayout();
    head->setSpacing(6);
    auto* name = plainLabel(AdminReply::text(agency, "name"), card, QStringLiteral("font-weight: 700; font-size: 14px;"),
                            QStringLiteral("agencyName"));
    head->addWidget(name, 1);
    if (AdminReply::flag(agency, "can_create_agencies"))
        head->addWidget(agencyChip(QStringLiteral("Distributor"), kAgencyPurple, card, QStringLiteral("chipDistributor")));
    if (row.sub)
        head->addWidget(agencyChip(QStringLiteral("Sub-agency"), kAgencyBlueGrey, card, QStringLiteral("chipSubAgency")));
    const auto status = agency.find("status");
    const bool active = status == agency.end() || status->is_null() || AdminReply::intByText(*status) == 1;
    head->addWidget(active ? agencyChip(QStringLiteral("Active"), kAgencyGreen, card, QStringLiteral("chipStatus"))
                           : agencyChip(QStringLiteral("Inactive"), kAgencyOrange, card, QStringLiteral("chipStatus")));
    head->addWidget(plainLabel(QStringLiteral("⋮"), card, QStringLiteral("color: #78909c; font-size: 16px;")));
    lines->addLayout(head);

    lines->addWidget(plainLabel(AdminReply::text(agency, "email"), card, QStringLiteral("color: #757575;"),
                                QStringLiteral("agencyEmail")));

    auto* chipHost = new QWidget(card);
    auto* chips = new FlowLayout(chipHost, 6, 4);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->addWidget(agencyChip(QStringLiteral("App: ") + AdminReply::text(agency, "reseller_key"), kAgencyPrimary, chipHost,
                                QStringLiteral("chipApp")));
    chips->addWidget(agencyChip(QStringLiteral("Users: %1").arg(AdminReply::intByText(agency, "reporter_count")), kAgencyBlueGrey,
                                chipHost, QStringLiteral("chipUsers")));
    lines->addWidget(chipHost);

    const auto referer = agency.find("referer");
    const bool hasReferer = referer != agency.end() && referer->is_object();
    const QString referText = hasReferer ? QStringLiteral("🔗 Refer: %1 · %2").arg(AdminReply::text(*referer, "name"),
                                                                                  AdminReply::text(*referer, "email"))
                                         : QStringLiteral("⛓ Refer: not set");
    auto* refer = plainLabel(QString(), card, QStringLiteral("color: #757575; font-size: 11px;"), QStringLiteral("agencyRefer"));
    refer->setMinimumWidth(40);
    refer->setText(refer->fontMetrics().elidedText(referText, Qt::ElideRight, 560));
    refer->setToolTip(referText);
    refer->setProperty("fullText", referText);
    lines->addWidget(refer);

    if (!row.sub && row.subCount > 0) {
        const qint64 id = agencyId(agency);
        auto* expander = new QToolButton(card);
        expander->setObjectName(QStringLiteral("agencyExpander"));
        expander->setAutoRaise(true);
        expander->setCursor(Qt::PointingHandCursor);
        expander->setText(row.open ? QStringLiteral("⌃  Hide agencies")
                                   : QStringLiteral("⌄  View %1 %2").arg(row.subCount).arg(row.subCount == 1 ? QStringLiteral("agency")
                                                                                                          : QStringLiteral("agencies")));
        ThemedStyle::set(expander, QStringLiteral("QToolButton { color: %1; font-weight: 600; border: none; }").arg(kAgencyPrimary.name()));
        connect(expander, &QToolButton::clicked, this, [this, id] { toggleExpanded(id); });
        lines->addWidget(expander, 0, Qt::AlignLeft);
    }

    if (!row.sub)
        return card;
    // A sub-agency sits indented under its distributor.
    auto* indent = new QWidget();
    indent->setObjectName(QStringLiteral("agencyIndent"));
    auto* pad = new QHBoxLayout(indent);
    pad->setContentsMargins(28, 0, 0, 0);
    pad->addWidget(card);
    return indent;
}

void AdminAgenciesScreen::toggleExpanded(qint64 id)
{
    if (expanded_.contains(id))
        expanded_.remove(id);
    else
        expanded_.insert(id);
    redraw();
}

QCoro::Task<void> AdminAgenciesScreen::openActions(Json agency)
{
    const QString name = AdminReply::text(agency, "name").isEmpty() ? QStringLiteral("Agency") : AdminReply::text(agency, "name");
    const auto referer = agency.find("referer");
    const bool hasReferer = referer != agency.end() && referer->is_object();
    std::vector<ActionSheet::Entry> entries = {
        {QStringLiteral("✏️"), QStringLiteral("Edit details"), QStringLiteral("Change the agency's name, phone and distributor switch")},
        {QStringLiteral("🔄"), QStringLiteral("Reset Password"), QStringLiteral("Set a new login password for this agency")},
        {QStringLiteral("🔑"), QStringLiteral("View Password"), QStringLiteral("See the password set for this agency")},
        {QStringLiteral("📱"), QStringLiteral("Users & Devices"), QStringLiteral("Reset a reporter's locked device")},
        {QStringLiteral("🖼"), QStringLiteral("Agency Logo"), QStringLiteral("Fixed logo for this agency & its reporters")},
        {QStringLiteral("🎞"), QStringLiteral("Frame Limit"), QStringLiteral("Max custom frames: %1").arg(frameLimitOf(agency))},
        {QStringLiteral("🔗"), QStringLiteral("Set Refer ID"),
         hasReferer ? QStringLiteral("Referred to: ") + AdminReply::text(*referer, "name") : QStringLiteral("Link this agency to a user")},
    };
    QPointer<AdminAgenciesScreen> self = this;
    auto choosing = ActionSheet::choose(this, QStringLiteral("🏢"), name, std::move(entries),
                                        {QStringLiteral("agencyActions"), QStringLiteral("agencyAction")});
    const QString chosen = co_await choosing;
    if (!self || chosen.isEmpty())
        co_return;
    runAction(chosen, agency);
}

void AdminAgenciesScreen::runAction(const QString& entry, const Json& agency)
{
    if (entry == QLatin1String("Edit details"))
        AppErrorHooks::runGuarded(openEdit(agency));
    else if (entry == QLatin1String("Reset Password"))
        AppErrorHooks::runGuarded(PasswordActions::resetAgencyPassword(this, agency));
    else if (entry == QLatin1String("View Password"))
        AppErrorHooks::runGuarded(PasswordActions::viewAgencyPassword(this, agency));
    else if (entry == QLatin1String("Users & Devices"))
        openReporters(agency);
    else if (entry == QLatin1String("Agency Logo"))
        AppErrorHooks::runGuarded(openAgencyLogo(agency));
    else if (entry == QLatin1String("Frame Limit"))
        AppErrorHooks::runGuarded(openFrameLimit(agency));
    else if (entry == QLatin1String("Set Refer ID"))
        AppErrorHooks::runGuarded(openSetRefer(agency));
}

QCoro::Task<void> AdminAgenciesScreen::openFrameLimit(Json agency)
{
    const qint64 id = AdminReply::intByText(agency, "id");
    if (id <= 0)
        co_return;
    ScopedDialog<QDialog> dialogOwned(this);
    QDialog& dialog = *dialogOwned;
    dialog.setObjectName(QStringLiteral("frameLimitDialog"));
    dialog.setWindowTitle(QStringLiteral("Frame Limit"));
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(plainLabel(QStringLiteral("Frame Limit"), &dialog, QStringLiteral("font-weight: 700; font-size: 15px;")));
    column->addWidget(plainLabel(QStringLiteral("Max custom frames this agency can upload."), &dialog, QString()));
    column->addWidget(plainLabel(QStringLiteral("Limit"), &dialog, QStringLiteral("color: #616161;")));
    auto* field = new QLineEdit(QString::number(frameLimitOf(agency)), &dialog);
    field->setObjectName(QStringLiteral("frameLimitField"));
    column->addWidget(field);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("frameLimitCancel"));
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("frameLimitSave"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog.resize(360, dialog.sizeHint().height());

    QPointer<AdminAgenciesScreen> self = this;
    QPointer<QLineEdit> typed = field;
    auto asking = runDialog(dialogOwned.get());
    const int result = co_await asking;
    if (!self || result != QDialog::Accepted || !typed)
        co_return;
    bool parsed = false;
    const int limit = typed->text().trimmed().toInt(&parsed);
    if (!parsed || limit < 0)
        co_return;
    try {
        auto sending = AuthService::instance().adminSetAgencyFrameLimit(id, limit);
        const Json reply = co_await sending;
        if (!self)
            co_return;
        if (!AdminReply::ok(reply)) {
            snack(AdminReply::message(reply, QStringLiteral("Update failed")), true);
            co_return;
        }
        setFrameLimitInPlace(id, limit);
        snack(QStringLiteral("Frame limit updated"));
        redraw();
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (self)
            snack(text, true);
    }
}

void AdminAgenciesScreen::setFrameLimitInPlace(qint64 id, int limit)
{
    for (Json& a : agencies_)
        if (AdminReply::intByText(a, "id") == id)
            a["agency_frame_limit"] = limit;
}

void AdminAgenciesScreen::openReporters(const Json& agency)
{
    const qint64 id = AdminReply::intByText(agency, "id");
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    if (id <= 0 || !nav)
        return;
    nav->push(new AgencyReportersScreen(id, AdminReply::text(agency, "name")));
}

QCoro::Task<void> AdminAgenciesScreen::openAgencyLogo(Json agency)
{
    QPointer<AdminAgenciesScreen> self = this;
    auto shown = AgencyLogoSheet::open(this, std::move(agency), AgencyLogoSheet::directoryMember(), snackWhileHere());
    co_await shown;
    if (self)
        co_await self->load();
}

QCoro::Task<void> AdminAgenciesScreen::openSetRefer(Json agency)
{
    auto flow = reloadAfter(SetReferSheet::openFor(this, std::move(agency), snackWhileHere()));
    co_await flow;
}

QCoro::Task<void> AdminAgenciesScreen::openEdit(Json agency)
{
    auto flow = reloadAfter(EditAgencySheet::open(this, std::move(agency), snackWhileHere()));
    co_await flow;
}

QCoro::Task<void> AdminAgenciesScreen::openSellSheet()
{
    auto flow = reloadAfter(SellAgencySheet::open(this, snackWhileHere()));
    co_await flow;
}

AgencySheetParts::Snack AdminAgenciesScreen::snackWhileHere()
{
    QPointer<AdminAgenciesScreen> self = this;
    return [self](const QString& text, bool error) {
        if (self)
            self->snack(text, error);
    };
}

QCoro::Task<void> AdminAgenciesScreen::reloadAfter(QCoro::Task<bool> sheet)
{
    QPointer<AdminAgenciesScreen> self = this;
    const bool changed = co_await sheet;
    if (self && changed)
        co_await self->load();
}
