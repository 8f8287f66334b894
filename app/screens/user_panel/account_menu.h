#pragma once
// The account menu as one list of entries, drawn twice: in the phone drawer and in the
// "ACCOUNT" section of the desktop sidebar. Who sees what is decided here alone, from
// the signed-in user's facts, the edition and the referral count.

#include <QString>

#include <vector>

class UserRoles;

enum class AccountEntry {
    profile,
    settings,
    myUsers,
    myAgencies,
    newsReports,
    rawReports,
    cameraRecording,
    goLive,
    myReferer,
    appStorage,
    convertedVideos,
    exportProjects,
    importProjects,
    divider,
    aboutUs,
    privacyPolicy,
    copyright,
    refundPolicy,
    terms,
};

// How an entry is coloured: the organisation and report entries stand out in the
// primary colour, the others use the ordinary text colour with a muted symbol.
enum class AccountEntryTone { plain, primary };

struct AccountMenuItem {
    AccountEntry entry;
    QString label;  // empty for the divider
    QString symbol; // the glyph its icon is drawn from
    AccountEntryTone tone = AccountEntryTone::plain;
};

// What decides the menu: read once per build.
struct AccountMenuFacts {
    QString userType = QStringLiteral("user"); // "user", "reporter" or "agency"
    bool distributor = false;
    bool panelAccess = false;
    bool reseller = false;
    bool designer = false;
    bool brandEdition = false;
    int refererCount = 0;

    static AccountMenuFacts of(const UserRoles& roles, bool brandEdition, int refererCount);
};

class AccountMenu {
public:
    enum class Place { drawer, sidebar };
    enum class SwitchTone { none, purple, orange };

    // The entries in their order; the drawer also holds "Copyright & IP" and "Refund Policy".
    static std::vector<AccountMenuItem> items(const AccountMenuFacts& facts, Place place);
    // The labels of items(), the divider left out.
    static QStringList labels(const AccountMenuFacts& facts, Place place);
    // "Reseller Admin Panel", "Graphic Designer Panel", "Admin Panel", or empty when the
    // account has no administration panel.
    static QString adminSwitchLabel(const AccountMenuFacts& facts);
    static SwitchTone adminSwitchTone(const AccountMenuFacts& facts);
    // "<edition name> v<version>" under the drawer, "v<version>" under the sidebar.
    static QString versionLabel(Place place);
    static QString label(AccountEntry entry);
};
