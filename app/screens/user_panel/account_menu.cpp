/*
 * Decides which account entries a user sees and how the administration switch and the version line
 * read. One fixed table gives the order, label, symbol and tone of the entries, and one rule
 * function filters it by the user's facts and the place of the menu. The facts are plain values
 * taken from the roles beforehand, so the answers about entries and the switch depend on nothing
 * but the arguments.
 */
#include "app/screens/user_panel/account_menu.h"

#include <QStringList>

#include "app/config/reseller_registry.h"
#include "app/services/api_service.h"
#include "app/services/user_roles.h"

namespace {

// The order of the rows is the order in the menu. Each entry may have only one row, because
// label() stops at the first match.
struct AccountEntryRow {
    AccountEntry entry;
    const char* label;
    const char* symbol;
    AccountEntryTone tone;
};

// The symbols are names in the icon font, drawn in one colour by the entry.
constexpr AccountEntryRow kAccountEntryRows[] = {
    {AccountEntry::profile, "Profile", "person", AccountEntryTone::plain},
    {AccountEntry::settings, "Settings", "settings", AccountEntryTone::plain},
    {AccountEntry::myUsers, "My Users", "group", AccountEntryTone::primary},
    {AccountEntry::myAgencies, "My Agencies", "business", AccountEntryTone::primary},
    {AccountEntry::newsReports, "News Reports", "movie", AccountEntryTone::primary},
    {AccountEntry::rawReports, "Raw Reports", "inventory_2", AccountEntryTone::primary},
    {AccountEntry::cameraRecording, "Camera Recording", "videocam", AccountEntryTone::primary},
    {AccountEntry::goLive, "Go Live", "sensors", AccountEntryTone::primary},
    {AccountEntry::myReferer, "My Referer", "handshake", AccountEntryTone::primary},
    {AccountEntry::appStorage, "App Storage", "storage", AccountEntryTone::plain},
    {AccountEntry::convertedVideos, "Converted Videos", "movie_filter", AccountEntryTone::plain},
    {AccountEntry::exportProjects, "Export Projects", "upload", AccountEntryTone::plain},
    {AccountEntry::importProjects, "Import Projects", "download", AccountEntryTone::plain},
    {AccountEntry::divider, "", "", AccountEntryTone::plain},
    {AccountEntry::aboutUs, "About Us", "info", AccountEntryTone::plain},
    {AccountEntry::privacyPolicy, "Privacy Policy", "shield", AccountEntryTone::plain},
    {AccountEntry::copyright, "Copyright & IP", "copyright", AccountEntryTone::plain},
    {AccountEntry::refundPolicy, "Refund Policy", "currency_rupee", AccountEntryTone::plain},
    {AccountEntry::terms, "Terms & Conditions", "gavel", AccountEntryTone::plain},
};

// Entries without a case are shown to everybody, the divider included. A new entry that is meant
// for some users only therefore needs a case here.
bool accountEntryShown(AccountEntry entry, const AccountMenuFacts& f, AccountMenu::Place place)
{
    const bool agency = f.userType == QLatin1String("agency");
    const bool reporter = f.userType == QLatin1String("reporter");
    switch (entry) {
    case AccountEntry::myUsers: return agency;
    // A fact apart from the user type, so a distributor of any type gets this entry.
    case AccountEntry::myAgencies: return f.distributor;
    case AccountEntry::newsReports:
    case AccountEntry::rawReports: return agency || reporter;
    case AccountEntry::cameraRecording:
    case AccountEntry::goLive: return reporter;
    case AccountEntry::myReferer: return f.refererCount > 0;
    // These three share one rule: a brand edition leaves them out in both places.
    case AccountEntry::exportProjects:
    case AccountEntry::importProjects:
    case AccountEntry::aboutUs: return !f.brandEdition;
    case AccountEntry::copyright:
    // The sidebar does not list these two at all, and the drawer only outside a brand edition.
    // Privacy and terms have no case and stay everywhere.
    case AccountEntry::refundPolicy: return place == AccountMenu::Place::drawer && !f.brandEdition;
    default: return true;
    }
}

QString accountMenuText(std::string_view text)
{
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Takes the answers once; a later change of the roles does not reach facts already made, so the
// caller has to build them again.
AccountMenuFacts AccountMenuFacts::of(const UserRoles& roles, bool brandEdition, int refererCount)
{
    AccountMenuFacts facts;
    facts.userType = roles.userType();
    facts.distributor = roles.isDistributor();
    facts.panelAccess = roles.hasAdminPanelAccess();
    facts.reseller = roles.isReseller();
    facts.designer = roles.isDesigner();
    facts.brandEdition = brandEdition;
    facts.refererCount = refererCount;
    return facts;
}

// A reporter in a brand edition with no referers gets eleven items in the drawer: profile,
// settings, the two report entries, camera, live, the two storage entries, the divider, privacy
// and terms.
std::vector<AccountMenuItem> AccountMenu::items(const AccountMenuFacts& facts, Place place)
{
    std::vector<AccountMenuItem> out;
    for (const AccountEntryRow& row : kAccountEntryRows)
        if (accountEntryShown(row.entry, facts, place))
            out.push_back({row.entry, QString::fromUtf8(row.label), QString::fromUtf8(row.symbol), row.tone});
    return out;
}

// Built on items(), so it follows the same filter and order and drops only the divider, which has
// no text.
QStringList AccountMenu::labels(const AccountMenuFacts& facts, Place place)
{
    QStringList out;
    for (const AccountMenuItem& item : items(facts, place))
        if (item.entry != AccountEntry::divider)
            out << item.label;
    return out;
}

// Looks at the table alone, so it also names entries the user is not shown. The divider and an
// entry without a row give an empty string.
QString AccountMenu::label(AccountEntry entry)
{
    for (const AccountEntryRow& row : kAccountEntryRows)
        if (row.entry == entry)
            return QString::fromUtf8(row.label);
    return {};
}

QString AccountMenu::adminSwitchLabel(const AccountMenuFacts& facts)
{
    if (!facts.panelAccess)
        return {};
    // The reseller test comes first: someone who is both reseller and designer gets the reseller's
    // label.
    if (facts.reseller)
        return QStringLiteral("Reseller Admin Panel");
    if (facts.designer)
        return QStringLiteral("Graphic Designer Panel");
    return QStringLiteral("Admin Panel");
}

// Gives none under the same condition that leaves adminSwitchLabel() empty; the two tests must
// stay alike. A designer has a label of their own but shares the orange tone with other
// administrators.
AccountMenu::SwitchTone AccountMenu::adminSwitchTone(const AccountMenuFacts& facts)
{
    if (!facts.panelAccess)
        return SwitchTone::none;
    return facts.reseller ? SwitchTone::purple : SwitchTone::orange;
}

QString AccountMenu::versionLabel(Place place)
{
    const QString version = QStringLiteral("v") + ApiService::appVersion();
    // The sidebar shows the bare version; otherwise the current display name goes in front of it,
    // parted by a space.
    if (place == Place::sidebar)
        return version;
    return accountMenuText(ResellerRegistry::current().displayName) + QLatin1Char(' ') + version;
}
