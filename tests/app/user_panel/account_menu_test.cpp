// The account menu: who sees which entry (drawn in the drawer and in the sidebar of a
// real panel), the referral count and profile check rules, and the share sheet.
#include <QClipboard>
#include <QUrlQuery>

#include <cmath>
#include <optional>

#include "app/screens/user_panel/account_menu.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/screens/user_panel/share_sheet.h"
#include "app/screens/user_panel/user_panel_actions.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "support/dark_look.h"
#include "support/real_input.h"
#include "user_panel_support.h"

using namespace userpanel;

namespace {

// One kind of account with what its menu must show. The sidebar's entries are not listed, as
// sidebarOf() derives them from the drawer's.
struct MenuCase {
    const char* kind;
    Json user;
    bool brand;
    QStringList drawer;  // the account entries of the drawer
    QString adminSwitch; // empty: none
    QColor switchColour;
};

// The order counts, because the lists are compared as a whole.
const QStringList kUserEntries = {"Profile", "Settings", "App Storage", "Converted Videos", "Export Projects",
                                  "Import Projects", "About Us", "Privacy Policy", "Copyright & IP", "Refund Policy",
                                  "Terms & Conditions"};

// Puts the added labels, in their given order, right behind `after`. With "Settings" at index 1,
// "My Users" goes to 2, "News Reports" to 3 and "Raw Reports" to 4. If `after` is not in the list,
// indexOf() gives -1 and the labels land at the front.
QStringList withAfter(QStringList list, const QString& after, const QStringList& added)
{
    qsizetype at = list.indexOf(after) + 1;
    for (const QString& label : added)
        list.insert(at++, label);
    return list;
}

// The sidebar shows the drawer's entries in the same order, less these two pages. It works on its
// own copy, so the caller's list stays whole.
QStringList sidebarOf(QStringList drawer)
{
    drawer.removeAll(QStringLiteral("Copyright & IP"));
    drawer.removeAll(QStringLiteral("Refund Policy"));
    return drawer;
}

std::vector<MenuCase> menuCases()
{
    const QColor purple = QColor::fromRgba(AccountMenuFoot::kResellerSwitchColour);
    const QColor orange = QColor::fromRgba(AccountMenuFoot::kPanelSwitchColour);
    const QStringList reports = {"News Reports", "Raw Reports"};
    // The agency and reporter menus add entries behind "Settings". A role such as reseller or
    // admin leaves the user's entries alone and brings the switch at the foot instead. The brand
    // edition drops entries from several places, so its list is written out in full.
    return {
        {"user", panelUser("user"), false, kUserEntries, {}, {}},
        {"brand user", panelUser("user"), true,
         {"Profile", "Settings", "App Storage", "Converted Videos", "Privacy Policy", "Terms & Conditions"}, {}, {}},
        {"agency", panelUser("agency"), false, withAfter(kUserEntries, "Settings", QStringList{"My Users"} + reports), {}, {}},
        {"distributor", panelUser("agency", {{"can_create_agencies", true}}), false,
         withAfter(kUserEntries, "Settings", QStringList{"My Users", "My Agencies"} + reports), {}, {}},
        {"reporter", panelUser("reporter"), false,
         withAfter(kUserEntries, "Settings", reports + QStringList{"Camera Recording", "Go Live"}), {}, {}},
        {"reseller", panelUser("user", {{"role", "reseller"}}), false, kUserEntries, "Reseller Admin Panel", purple},
        {"designer", panelUser("user", {{"role", "designer"}}), false, kUserEntries, "Graphic Designer Panel", orange},
        {"admin", panelUser("user", {{"role", "admin"}}), false, kUserEntries, "Admin Panel", orange},
    };
}

class AccountMenuPanel : public PanelFixture {};

} // namespace

// The switch to the administration panel (purple for a reseller, orange for the others)
// reads on the sidebar in the light appearance and in the dark one.
TEST_F(AccountMenuPanel, TheAdminSwitchReadsInBothAppearances)
{
    for (const bool dark : {false, true}) {
        // Filled in the dark pass only and destroyed at the end of each turn, so the light pass,
        // which comes first, runs without it.
        std::optional<testsupport::DarkAppearance> appearance;
        if (dark)
            appearance.emplace();
        for (const char* role : {"reseller", "admin"}) {
            // Several accounts follow each other in one test, so the session is emptied before
            // each sign-in.
            AuthService::instance().resetForTesting();
            signIn(panelUser("user", {{"role", role}}));
            UserPanelScreen* panel = openPanel();
            panel->show();
            AccountMenuFoot* foot = panel->sidebar()->foot();
            // Asks whether the switch would be seen if the foot were, so the state of the widgets
            // around it does not matter.
            ASSERT_TRUE(foot->adminSwitch()->isVisibleTo(foot)) << role;
            // The picture's name holds the role and the appearance, so the four rounds do not
            // overwrite each other.
            testsupport::expectReadable(foot, QStringLiteral("look_admin_switch_%1%2").arg(QLatin1String(role), dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
            nav->remove(panel);
        }
    }
}

// The drawer's header (name, e-mail and avatar on the primary gradient) reads in the
// light appearance and in the dark one, whose primary is pale.
TEST_F(AccountMenuPanel, TheDrawerHeaderReadsInBothAppearances)
{
    for (const bool dark : {false, true}) {
        std::optional<testsupport::DarkAppearance> appearance;
        if (dark)
            appearance.emplace();
        AuthService::instance().resetForTesting();
        signIn(panelUser("user"));
        // A narrow window, in which the account menu is reached through the drawer button.
        UserPanelScreen* panel = openPanel(QSize(420, 860));
        panel->show();
        // The drawer is opened by a real click, so the header is laid out and drawn as the user
        // sees it before it is measured.
        testsupport::clickOn(panel->drawerButton());
        ASSERT_TRUE(panel->drawer()->isOpen());
        auto* header = panel->drawer()->findChild<QWidget*>(QStringLiteral("accountDrawerHeader"));
        ASSERT_TRUE(header);
        testsupport::expectReadable(header, QStringLiteral("look_drawer_header%1").arg(dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        nav->remove(panel);
    }
}

TEST_F(AccountMenuPanel, EachKindOfAccountSeesItsEntriesInTheDrawerAndTheSidebar)
{
    for (const MenuCase& c : menuCases()) {
        SCOPED_TRACE(c.kind);
        AuthService::instance().resetForTesting();
        signIn(c.user);
        useBrandEdition(c.brand);
        UserPanelScreen* panel = openPanel();
        // The drawer is not opened here: its list is filled with the panel, so the labels can be
        // read at once.
        EXPECT_EQ(panel->drawer()->list()->labels(), c.drawer);
        EXPECT_EQ(panel->sidebar()->list()->labels(), sidebarOf(c.drawer));
        for (AccountMenuFoot* foot : {panel->drawer()->foot(), panel->sidebar()->foot()}) {
            // The switch must be there exactly when the case names a label; a menu without one has
            // to hide it and not just leave it blank.
            EXPECT_EQ(foot->adminSwitch()->isVisibleTo(foot), !c.adminSwitch.isEmpty());
            if (!c.adminSwitch.isEmpty()) {
                EXPECT_EQ(foot->adminSwitch()->label(), c.adminSwitch);
            }
            EXPECT_TRUE(foot->logoutButton()->isVisibleTo(foot));
        }
        // In every edition the desktop top bar offers the import.
        EXPECT_TRUE(panel->importButton()->isVisibleTo(panel));
        nav->remove(panel);
    }
}

namespace {

// How much of the icon a button drew matches the icon font's picture of `name`: the inked
// pixels of both (against the button's own ground), shared over joined.
double symbolOverlap(PanelMenuButton* button, const QString& name, int size)
{
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The place where the button draws its icon: 18 from the left and centred in the height. A
    // change to the button's padding has to be followed here, or the comparison looks at the wrong
    // pixels.
    const QRect iconBox(6 + 12, (button->height() - size) / 2, size, size);
    // Taken a little to the right of the icon and near the top edge, where the button shows its
    // bare ground.
    const QColor ground = shot.pixelColor(iconBox.right() + 4, 3);
    const QImage want = MaterialIcon::icon(name, size, Qt::black).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    int shared = 0, joined = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QColor got = shot.pixelColor(iconBox.x() + x, iconBox.y() + y);
            // A pixel counts as ink when it differs enough from the ground in lightness, with a
            // quarter of the hue difference added. On a ground of lightness 250, a pixel of the
            // same hue at 200 differs by 50 and counts, one at 220 differs by 30 and does not.
            const bool drawn = std::abs(got.lightness() - ground.lightness()) + std::abs(got.hue() - ground.hue()) / 4 > 40;
            // The font's picture has a transparent ground, so its alpha tells the ink; pixels
            // covered by about half or less are left out.
            const bool wanted = qAlpha(want.pixel(x, y)) > 128;
            shared += drawn && wanted;
            joined += drawn || wanted;
        }
    // With 100 pixels shared and 150 joined the result is 0.67, enough for a limit of 0.5 but not
    // for 0.7. If neither side has ink the result is 0, which avoids dividing by zero and fails
    // the check.
    return joined ? double(shared) / joined : 0;
}

// The share of inked pixels two pictures of one size have in common, over their union.
double inkOverlap(const QImage& a, const QImage& b)
{
    int shared = 0, joined = 0;
    // Walks over the area both pictures have, so a difference in size cannot read outside either
    // one.
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const bool inA = qAlpha(a.pixel(x, y)) > 128;
            const bool inB = qAlpha(b.pixel(x, y)) > 128;
            shared += inA && inB;
            joined += inA || inB;
        }
    return joined ? double(shared) / joined : 0;
}

} // namespace

// Each entry shows the symbol its action names (a gavel for the terms, a drive for the
// storage, a film with a filter for the converted videos), drawn from the icon font, not
// as a picture glyph's silhouette.
TEST_F(AccountMenuPanel, EachEntryShowsTheSymbolOfItsAction)
{
    // One entry and the icon it must show. Cases are grouped by account, as each account is signed
    // in once for all its entries.
    struct SymbolCase {
        const char* account;
        const char* object; // the sidebar button
        const char* icon;
        double least = 0.5; // share of ink in common with the icon font's picture
    };
    const SymbolCase cases[] = {
        {"reporter", "sidebarEntry:Profile", "person"},
        {"reporter", "sidebarEntry:Settings", "settings"},
        {"reporter", "sidebarEntry:News Reports", "movie"},
        {"reporter", "sidebarEntry:Raw Reports", "inventory_2"},
        {"reporter", "sidebarEntry:Camera Recording", "videocam"},
        {"reporter", "sidebarEntry:Go Live", "sensors"},
        {"reporter", "sidebarEntry:App Storage", "storage"},
        {"reporter", "sidebarEntry:Converted Videos", "movie_filter"},
        {"reporter", "sidebarEntry:Export Projects", "upload"},
        {"reporter", "sidebarEntry:Import Projects", "download"},
        {"reporter", "sidebarEntry:About Us", "info"},
        {"reporter", "sidebarEntry:Privacy Policy", "shield"},
        {"reporter", "sidebarEntry:Terms & Conditions", "gavel"},
        {"agency", "sidebarEntry:My Users", "group"},
        {"agency", "sidebarEntry:My Agencies", "business"},
        // A solid shield shares half its ink with any blob of its size.
        {"admin", "sidebarAdminSwitch", "admin_panel_settings", 0.7},
    };
    for (const char* account : {"agency", "reporter", "admin"}) {
        AuthService::instance().resetForTesting();
        const bool admin = QLatin1String(account) == QLatin1String("admin");
        // The flag is what brings "My Agencies" into the agency's menu. The admin is an ordinary
        // user with a role, so it takes the other branch.
        signIn(admin ? panelUser("user", {{"role", "admin"}}) : panelUser(account, {{"can_create_agencies", true}}));
        UserPanelScreen* panel = openPanel();
        panel->show();
        // The buttons are grabbed as pictures, so the panel has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        for (const SymbolCase& c : cases) {
            if (QLatin1String(c.account) != QLatin1String(account))
                continue;
            auto* button = panel->sidebar()->findChild<PanelMenuButton*>(QString::fromUtf8(c.object));
            ASSERT_TRUE(button) << c.object;
            // symbolOverlap() works out the icon's place from the button's height, which is 0
            // until the layout has run.
            ASSERT_TRUE(waitUntil([button] { return button->height() > 0; })) << c.object << " is laid out";
            EXPECT_GT(symbolOverlap(button, QLatin1String(c.icon), 18), c.least) << c.object << " should show " << c.icon;
        }
        nav->remove(panel);
    }
}

TEST(AccountMenu, SwitchColourAndVersionLabels)
{
    AccountMenuFacts reseller;
    reseller.panelAccess = reseller.reseller = true;
    // Access to the panel without being a reseller, which must give orange and the general label.
    AccountMenuFacts salesManager;
    salesManager.panelAccess = true;
    EXPECT_EQ(AccountMenu::adminSwitchTone(reseller), AccountMenu::SwitchTone::purple);
    EXPECT_EQ(AccountMenu::adminSwitchTone(salesManager), AccountMenu::SwitchTone::orange);
    EXPECT_EQ(AccountMenu::adminSwitchLabel(salesManager), "Admin Panel");
    // Facts left at their defaults give no panel access and so no switch.
    EXPECT_EQ(AccountMenu::adminSwitchTone(AccountMenuFacts()), AccountMenu::SwitchTone::none);

    const QString version = QStringLiteral("v") + ApiService::appVersion();
    EXPECT_EQ(AccountMenu::versionLabel(AccountMenu::Place::sidebar), version);
    // The drawer puts a text and a space in front of the version, while the sidebar shows the
    // version alone.
    EXPECT_TRUE(AccountMenu::versionLabel(AccountMenu::Place::drawer).endsWith(QLatin1Char(' ') + version));
}

// An empty result means that the reply must not touch the count, which is different from a count
// of 0.
TEST(AccountMenu, ReferralRepliesThatSetTheCount)
{
    struct Case {
        const char* reply;
        std::optional<int> count;
    };
    // With status true, a missing or null count is read as 0, while a text or a fraction gives no
    // result at all. The status has to be a real boolean: the text "true" is refused like false.
    const Case cases[] = {
        {R"({"status":true,"count":3})", 3},       {R"({"status":true,"count":0})", 0},
        {R"({"status":true})", 0},                 {R"({"status":true,"count":null})", 0},
        {R"({"status":true,"count":"3"})", {}},    {R"({"status":true,"count":2.5})", {}},
        {R"({"status":false,"count":3})", {}},     {R"({"status":"true","count":3})", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserPanelActions::refererCountOf(Json::parse(c.reply)), c.count) << c.reply;
}

TEST_F(AccountMenuPanel, AReferralCountAboveZeroShowsMyReferer)
{
    // Set before the panel opens, because the panel asks by itself then.
    backend.on("GET", panelApi("referral/my_referers"), FakeResponse::json({{"status", true}, {"count", 3}}));
    signIn(panelUser("user"));
    UserPanelScreen* panel = openPanel();
    ASSERT_TRUE(waitUntil([panel] { return panel->refererCount() == 3; }));
    EXPECT_TRUE(panel->drawer()->list()->labels().contains("My Referer"));
    EXPECT_TRUE(panel->sidebar()->list()->labels().contains("My Referer"));
    // Both menus are filled from one request.
    EXPECT_EQ(backend.requestsTo(panelApi("referral/my_referers")).size(), 1u);
    EXPECT_EQ(watcherStarts, 1);
}

TEST_F(AccountMenuPanel, AFailedReferralReplyKeepsMyRefererHidden)
{
    // The second panel's reply comes after the first's failure; the count of each is
    // its own, and a 500 leaves it at 0.
    backend.onSequence("GET", panelApi("referral/my_referers"),
                       {FakeResponse::json({{"status", false}, {"message", "boom"}}, 500),
                        FakeResponse::json({{"status", true}, {"count", 1}})});
    signIn(panelUser("user"));
    UserPanelScreen* failed = openPanel();
    UserPanelScreen* counted = openPanel();
    ASSERT_TRUE(waitUntil([counted] { return counted->refererCount() == 1; }));
    EXPECT_EQ(failed->refererCount(), 0);
    EXPECT_FALSE(failed->sidebar()->list()->labels().contains("My Referer"));
}

TEST(AccountMenu, ProfileCheckOpensTheDialogOnlyForAnIncompleteProfile)
{
    // A profile with all the needed fields filled, from which each case departs in one or two
    // places.
    const Json full = panelUser("user");
    // Copies the full profile and overwrites the given keys, so no case changes the profile of
    // another. It cannot remove a key, which is why the missing country is made with erase().
    auto with = [&](Json extra) {
        Json u = full;
        for (auto& [k, v] : extra.items())
            u[k] = v;
        return u;
    };
    struct Case {
        const char* what;
        Json user;
        bool brand;
        bool opens;
    };
    // A field of blanks, a missing one and a null one all count as not filled. A pending password
    // change holds the dialog back, whether the flag is true, 1 or "1", while false and "0" do
    // not. In the brand edition an empty field opens nothing.
    const Case cases[] = {
        {"four filled", full, false, false},
        {"channel blank", with({{"channel_name", "   "}}), false, true},
        {"country missing", [&] { Json u = full; u.erase("country"); return u; }(), false, true},
        {"profession null", with({{"profession", nullptr}}), false, true},
        {"must change (true)", with({{"channel_name", ""}, {"must_change_password", true}}), false, false},
        {"must change (1)", with({{"channel_name", ""}, {"must_change_password", 1}}), false, false},
        {"must change (\"1\")", with({{"channel_name", ""}, {"must_change_password", "1"}}), false, false},
        {"must change false", with({{"channel_name", ""}, {"must_change_password", false}}), false, true},
        {"must change \"0\"", with({{"channel_name", ""}, {"must_change_password", "0"}}), false, true},
        {"brand edition", with({{"channel_name", ""}}), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserPanelActions::profileNeedsCompletion(&c.user, c.brand), c.opens) << c.what;
    EXPECT_FALSE(UserPanelActions::profileNeedsCompletion(nullptr, false)) << "nobody signed in";
}

TEST_F(AccountMenuPanel, TheProfileCheckRunsAfterTheFirstPaint)
{
    signIn(panelUser("user", {{"country", ""}}));
    openPanel();
    // The check does not run inside openPanel() but later from the event loop, so the count is
    // waited for. The empty country is what makes the profile incomplete.
    EXPECT_TRUE(waitUntil([this] { return profileDialogs == 1; }));
}

TEST(AccountMenu, ShareTextAndMailAddress)
{
    EXPECT_EQ(ShareSheet::appShareText("Tarn", "https://x.example/app"), "Try Tarn for creating news videos: https://x.example/app");
    // Without an address the sentence closes with an exclamation mark, so no colon is left
    // hanging.
    EXPECT_EQ(ShareSheet::appShareText("Tarn", ""), "Try Tarn for creating news videos!");

    // Holds the characters that mean something in an address. Unencoded, the & would split the
    // body into more items and the # would end the query.
    const QString body = QStringLiteral("Try A&B = 1+1 #1 100% now: https://x.example/?a=1&b=2");
    const QUrl url = ShareSheet::mailtoUrl(QStringLiteral("A&B"), body);
    EXPECT_EQ(url.scheme(), "mailto");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "A&B");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), body);
    // Exactly subject and body: a third item would mean that an & from the text got through as a
    // separator.
    EXPECT_EQ(query.queryItems().size(), 2);
}

TEST_F(AccountMenuPanel, ShareSheetCopiesOrHandsTheTextToTheMailProgram)
{
    signIn(panelUser("user"));
    UserPanelScreen* panel = openPanel(QSize(420, 860));
    std::vector<QUrl> opened;
    // The lambda refers to the local list, so it is taken away again below, before the list goes
    // out of scope.
    ShareSheet::setUrlOpenerForTesting([&](const QUrl& u) {
        opened.push_back(u);
        // The answer false stands for a failed hand-over, which the sheet must bear without
        // trouble.
        return false; // no mail program: ignored
    });
    panel->shareButton()->click();
    auto* sheet = window.findChild<ShareSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->text().startsWith("Try ")) << sheet->text().toStdString();
    sheet->copyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), sheet->text());
    ASSERT_TRUE(Notice::current(panel));
    EXPECT_EQ(Notice::current(panel)->text(), "Copied to the clipboard");

    panel->shareButton()->click();
    // The first sheet may still be on its way out after copying. Waiting for exactly one makes
    // sure that the search below finds the new sheet.
    ASSERT_TRUE(waitUntilSettled([&] { return window.findChildren<ShareSheet*>().size() == 1; }));
    window.findChild<ShareSheet*>()->sendByMail();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    ShareSheet::setUrlOpenerForTesting(nullptr);

    // The chip's symbol is the icon font's share mark, not a picture glyph's silhouette.
    const QImage drawn = panel->shareButton()->icon().pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage want =
        MaterialIcon::icon(QStringLiteral("share"), 14, Qt::black).pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(inkOverlap(drawn, want), 0.7);
}

TEST(AccountMenu, PackageNamesAndImportMessage)
{
    // The ending is compared without regard to case.
    for (const char* ok : {"a.ntd", "X.NTD", "b.Tke", "c.twk"})
        EXPECT_TRUE(UserPanelActions::isPackagePath(ok)) << ok;
    // Only the last ending counts, so "a.ntd.zip" is refused, and a bare "ntd" without a dot is a
    // name and not an ending.
    for (const char* no : {"a.zip", "ntd", "a.ntd.zip", ""})
        EXPECT_FALSE(UserPanelActions::isPackagePath(no)) << no;
    EXPECT_EQ(UserPanelActions::importedMessage(1), "Imported 1 project successfully");
    EXPECT_EQ(UserPanelActions::importedMessage(2), "Imported 2 projects successfully");

    // The names shown and the "more" add up to the count of paths left out, also when
    // several paths end in the same name.
    const QString head = QStringLiteral("Imported 1 project successfully\nLeft out ");
    // Up to three different file names are shown, and "more" is the number of paths less the names
    // shown. The six paths of the last case end in a, b, b, c, c and d: a, b and c are named, and
    // 6 - 3 gives "3 more". A backslash also separates folders, so "C:\c\y.mp4" is named y.mp4.
    const struct {
        QStringList paths;
        const char* line;
    } cases[] = {
        {{"/a/x.png", "/b/x.png"}, "2 file paths that led outside the backup: x.png and 1 more"},
        {{"/a/x.png", "/b/x.png", "C:\\c\\y.mp4"}, "3 file paths that led outside the backup: x.png, y.mp4 and 1 more"},
        {{"/a", "/b", "/c"}, "3 file paths that led outside the backup: a, b, c"},
        {{"/a", "/b", "/c", "/d"}, "4 file paths that led outside the backup: a, b, c and 1 more"},
        {{"/a", "/a/b", "/b", "/c", "/c", "/d"}, "6 file paths that led outside the backup: a, b, c and 3 more"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserPanelActions::importedMessage(1, c.paths), head + QString::fromUtf8(c.line)) << c.line;
}
