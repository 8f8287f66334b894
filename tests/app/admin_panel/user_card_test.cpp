#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_panel/user_card.h"
#include "app/screens/admin_panel/user_card_rules.h"
#include "app/screens/admin_panel/user_management_page.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/widgets/followup_sheet.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "platform/url_launcher.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/org_data_set.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/pictures_arrived.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::OrgDataSet;

// The process runs at +05:30 (the test entry's TZ).
const QDateTime kCardNow(QDate(2024, 3, 5), QTime(9, 5));

TEST(UserCardTimes, RelativeAgoDuePillAndJoiningDate)
{
    const struct {
        qint64 secondsAgo;
        const char* expected;
    } ages[] = {
        {59, "just now"}, {60, "1m ago"}, {-3600, "just now"}, {23 * 3600 + 59 * 60, "23h ago"},
        {6 * 86400 + 23 * 3600, "6d ago"}, {7 * 86400, "27/2/24"},
    };
    for (const auto& a : ages)
        EXPECT_EQ(UserCardRules::relativeAgo(kCardNow.addSecs(-a.secondsAgo), kCardNow), QLatin1String(a.expected)) << a.secondsAgo;
    EXPECT_EQ(UserCardRules::relativeAgo(QDateTime(QDate(2005, 3, 2), QTime(12, 0)), kCardNow), QStringLiteral("2/3/5"));

    const struct {
        const char* text;
        const char* expected; // "" : no pill
    } due[] = {
        {"2024-03-04T12:00:00", "Overdue"},
        {"2024-03-05T01:00:00Z", "Due today"},   // 06:30 local, earlier today
        {"2024-03-04T20:00:00Z", "Due today"},   // 01:30 local today, though the UTC date is yesterday
        {"2024-03-06T09:00:00+05:30", "Due tomorrow"},
        {"2024-03-12T10:00:00", "Due in 7d"},
        {"2024-03-13T10:00:00", "Due 13/3"},
        {"soon", ""},
    };
    for (const auto& d : due) {
        const auto pill = UserCardRules::duePill(QLatin1String(d.text), kCardNow);
        EXPECT_EQ(pill ? pill->text : QString(), QLatin1String(d.expected)) << d.text;
    }

    const struct {
        const char* text;
        const char* expected;
    } dates[] = {
        {"2024-03-05 10:00:00", "05/03/2024"},
        {"2024-03-05T02:00:00+05:30", "04/03/2024"}, // its UTC date
        {"2024-03-05T22:00:00Z", "05/03/2024"},      // 03:30 local next day: still the UTC date
        {"someday in May", "someday in"},
        {"n/a", "n/a"},
    };
    for (const auto& d : dates)
        EXPECT_EQ(UserCardRules::fmtDate(QLatin1String(d.text)), QLatin1String(d.expected)) << d.text;
}

TEST(UserCardTexts, LocaleLineAndRoleTag)
{
    EXPECT_EQ(UserCardRules::localeInline({{"country", " India "}, {"country_code", "IN"}, {"profile_state_name", "Kerala"},
                                           {"preferred_language", "ml"}}),
              QStringLiteral("India (IN)  ·  Kerala  ·  ml"));
    EXPECT_EQ(UserCardRules::localeInline({{"country_code", "IN"}, {"profile_state_name", "Goa"}}), QStringLiteral("Goa"));
    EXPECT_EQ(UserCardRules::localeInline({{"country", "  "}}), QString());
    EXPECT_EQ(UserCardRules::roleTag({{"role", "designer"}}), QStringLiteral("GRAPHIC DESIGNER"));
    EXPECT_EQ(UserCardRules::roleTag(Json::object()), QStringLiteral("USER"));
    EXPECT_EQ(UserCardRules::roleTag({{"role", "sales_manager"}}), QStringLiteral("SALES_MANAGER"));
}

TEST(UserCardMenu, EntriesPerSignedInRoleAndRecord)
{
    const Json own = {{"id", 42}, {"role", "admin"}};
    const Json master = {{"id", 7}, {"role", "user"}, {"status", 1}, {"reseller_key", "MASTER"}};
    const Json foreign = {{"id", 8}, {"role", "user"}, {"status", 0}, {"reseller_key", "NORTHSTAR"}};
    const Json staff = {{"id", 9}, {"role", "reseller"}, {"status", 1}, {"has_op_code", true}};
    const Json admin = {{"id", 10}, {"role", "admin"}, {"status", 1}};
    const struct {
        const char* role;
        const Json* record;
        const char* expected;
    } rows[] = {
        {"admin", &master, "Edit|Reset Password|View Password|Devices|Templates|YouTube Limit|Deactivate|Delete"},
        {"admin", &staff, "Edit|Reset Password|View Password|Security Code|Devices|Templates|YouTube Limit|Deactivate|Delete"},
        {"admin", &admin, "Edit|Reset Password|View Password|Security Code — not set|Devices|Templates|YouTube Limit|Deactivate|Delete"},
        {"sub_admin", &master, "Edit|Templates|Deactivate"},
        {"sub_admin", &foreign, "Templates"},
        {"reseller", &foreign, "Edit|Reset Password|View Password|Templates|YouTube Limit|Activate|Delete"},
        {"sales_manager", &admin, "Reset Password|View Password"},
        {"sales_manager", &master, "Reset Password|View Password"},
    };
    for (const auto& r : rows) {
        QStringList labels;
        for (const auto& e : UserCardRules::menuEntries(*r.record, own, QLatin1String(r.role)))
            labels << e.label;
        EXPECT_EQ(labels.join('|').toStdString(), r.expected) << r.role << " on " << r.record->dump();
    }
    // Self as JSON values: the text "42" is another account.
    EXPECT_TRUE(UserCardRules::menuEntries({{"id", 42}}, own, QStringLiteral("admin")).empty());
    EXPECT_FALSE(UserCardRules::menuEntries({{"id", "42"}}, own, QStringLiteral("admin")).empty());
}

TEST(UserCardWidget, OwnAndOtherCards)
{
    UserCard::setClockForTesting([] { return kCardNow; });
    const Json own = {{"id", 42}, {"role", "admin"}, {"name", "Asha"}};
    QStringList copied;
    QStringList actions;
    UserCard::Hooks hooks;
    hooks.copy = [&](const QString& t) { copied << t; };
    hooks.action = [&](const QString& v, const Json&) { actions << v; };
    const Json other = {{"id", 7}, {"name", "ravi kumar"}, {"email", "ravi@example.com"}, {"phone", "+91 98765 43210"},
                        {"role", "user"}, {"status", 1}, {"app_version", "3.2.1"}, {"created_at", "2024-03-05 10:00:00"},
                        {"last_followup_at", "2024-03-05T03:30:00Z"}, {"last_followup_outcome", "no_answer"},
                        {"next_followup_at", "2024-03-04T10:00:00"}};
    UserCard card(other, own, QStringLiteral("admin"), hooks);
    const QString shown = card.shownTexts().join('\n');
    for (const char* part : {"userCardName=ravi kumar", "userCardAvatar=R", "userCardRole=USER", "userCardVersion=\U0001F4F1 v3.2.1",
                             "userCardJoined=\U0001F4C5 Joined 05/03/2024", "userCardOutcome=NO ANSWER",
                             "userCardLastFollowup=Last follow-up · 5m ago", "userCardNote=(no note)", "userCardDue=\u25F7 Overdue",
                             "userCardId=# ID: 7"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part << "\n" << shown.toStdString();
    {
        // "Call" and "WhatsApp" are filled green pills: an icon, the bare word, white letters.
        card.resize(900, card.sizeHint().height());
        card.show();
        testsupport::spin(30);
        for (const char* name : {"userCardCall", "userCardWhatsapp"}) {
            SCOPED_TRACE(name);
            auto* pill = card.findChild<QPushButton*>(QLatin1String(name));
            ASSERT_TRUE(pill);
            EXPECT_FALSE(pill->icon().isNull());
            EXPECT_FALSE(pill->text().contains(QChar(0x260E)) || pill->text().contains(QChar(0x2709))) << pill->text().toStdString();
            const QImage shot = pill->grab().toImage();
            int green = 0;
            int white = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    green += c.green() > c.red() + 40 && c.green() > c.blue() + 30 && c.green() < 150;
                    white += c.red() > 235 && c.green() > 235 && c.blue() > 235;
                }
            const int all = shot.width() * shot.height();
            EXPECT_GT(green, all / 2) << "filled with green";
            EXPECT_GT(white, 20) << "white letters";
            EXPECT_GE(AppTheme::contrast(Qt::white, pill->grab().toImage().pixelColor(3, pill->height() / 2)), 4.5);
        }
        card.hide();
    }
    EXPECT_FALSE(card.findChild<QWidget*>(QStringLiteral("userCardYou")));
    card.findChild<QPushButton*>(QStringLiteral("userCardPhone"))->click();
    card.findChild<QPushButton*>(QStringLiteral("userCardId"))->click();
    EXPECT_EQ(copied, QStringList({QStringLiteral("+91 98765 43210"), QStringLiteral("7")}));
    card.menuButton()->menu()->actions().front()->trigger();
    EXPECT_EQ(actions, QStringList{QStringLiteral("edit")});
    {
        // "Delete" reads in the error red and a click on it chooses it.
        card.show();
        QMenu* menu = card.menuButton()->menu();
        menu->popup(card.menuButton()->mapToGlobal(QPoint(0, card.menuButton()->height())));
        testsupport::spin(80);
        QWidget* removal = menu->findChild<QWidget*>(QStringLiteral("dangerEntry"));
        ASSERT_TRUE(removal) << "a red Delete entry";
        const QImage shot = removal->grab().toImage();
        bool red = false;
        for (int y = 0; y < shot.height() && !red; ++y)
            for (int x = 0; x < shot.width() && !red; ++x) {
                const QColor c = shot.pixelColor(x, y);
                red = c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }
        EXPECT_TRUE(red);
        QTest::mouseClick(removal, Qt::LeftButton, Qt::NoModifier, removal->rect().center());
        EXPECT_EQ(actions.back(), QStringLiteral("delete"));
        EXPECT_FALSE(menu->isVisible());
        card.hide();
    }

    UserCard mine({{"id", 42}, {"name", ""}, {"phone", "123"}, {"role", "admin"}, {"status", 0}}, own, QStringLiteral("admin"), hooks);
    const QString mineShown = mine.shownTexts().join('\n');
    EXPECT_TRUE(mineShown.contains(QStringLiteral("userCardYou=YOU")));
    EXPECT_TRUE(mineShown.contains(QStringLiteral("userCardAvatar=U")));
    EXPECT_FALSE(mine.menuButton());
    EXPECT_FALSE(mine.findChild<QPushButton*>(QStringLiteral("userCardCall")));
    EXPECT_FALSE(mine.findChild<QPushButton*>(QStringLiteral("userCardFollowup")));
    EXPECT_TRUE(mine.findChild<QToolButton*>(QStringLiteral("userCardInfo")));
    UserCard::setClockForTesting({});
}

class UserCardsOnThePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        org = std::make_unique<OrgDataSet>(backend, 60);
        AuthService::instance().resetForTesting();
        const Json user = {{"id", 42}, {"name", "Asha Rao"}, {"role", "admin"}};
        backend.on("POST", "/v19/index.php/auth/login",
                   FakeResponse::json({{"status", true}, {"token", org->tokenFor("admin")}, {"user", user}}));
        ASSERT_TRUE(testsupport::run(AuthService::instance().login(QStringLiteral("a@x.com"), QStringLiteral("pw"))).value("status", false));
        nav = std::make_unique<Navigator>();
        nav->resize(1280, 800);
        panel = new AdminPanelScreen();
        nav->push(panel);
        nav->show();
        for (size_t i = 0; i < panel->tabs().size(); ++i)
            if (panel->tabs()[i].origIndex == 1 && int(i) != panel->selectedTab())
                panel->switchTab(int(i));
        page = panel->usersPage();
        ASSERT_TRUE(testsupport::waitUntil([this] { return !page->usersLoading(); }));
        testsupport::spin(50);
    }
    void TearDown() override
    {
        nav.reset();
        QApplication::processEvents();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    testsupport::IsolatedHome home;
    FakeBackend backend;
    std::unique_ptr<OrgDataSet> org;
    std::unique_ptr<Navigator> nav;
    AdminPanelScreen* panel = nullptr;
    UserManagementPage* page = nullptr;
};

TEST_F(UserCardsOnThePage, CardsCopyAndASavedFollowupReloadsTheSamePageAndScroll)
{
    const auto rows = page->rows();
    ASSERT_FALSE(rows.empty());
    auto* first = qobject_cast<UserCard*>(rows.front());
    ASSERT_TRUE(first);

    // A copy round-trips through the clipboard and says so.
    first->findChild<QPushButton*>(QStringLiteral("userCardId"))->click();
    const QString id = QString::number(first->record().value("id", 0LL));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), id);
    ASSERT_TRUE(Notice::current(page));
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Copied: ") + id);

    // The chat button opens the national number's chat; a refusal of the desktop says so.
    QStringList launched;
    bool handled = true;
    platform::UrlLauncher::setSeamForTesting([&](const QString& url) {
        launched << url;
        return handled;
    });
    page->openWhatsapp(QStringLiteral("98765 43210"));
    page->openWhatsapp(QStringLiteral("n/a"));
    EXPECT_EQ(launched, QStringList{QStringLiteral("https://wa.me/919876543210")});
    handled = false;
    page->openWhatsapp(QStringLiteral("+44 20 7946 0958"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return Notice::current(page) && Notice::current(page)->text() == QStringLiteral("Could not open WhatsApp"); }));
    EXPECT_EQ(launched.last(), QStringLiteral("https://wa.me/442079460958"));
    platform::UrlLauncher::setSeamForTesting({});

    // An id not above 0 opens nothing.
    testsupport::run(page->openFollowupSheet({{"id", "0"}, {"name", "Ghost"}}));
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Invalid user ID"));
    EXPECT_FALSE(nav->findChild<FollowupSheet*>());

    page->listArea()->verticalScrollBar()->setValue(300);
    const int scrolled = page->listArea()->verticalScrollBar()->value();
    backend.clearRequests();
    auto* target = qobject_cast<UserCard*>(page->rows().at(3));
    target->findChild<QPushButton*>(QStringLiteral("userCardFollowup"))->click();
    FollowupSheet* sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (sheet = nav->findChild<FollowupSheet*>()) != nullptr; }));
    EXPECT_EQ(sheet->title(), QStringLiteral("Follow-up · ") + QString::fromStdString(target->record().value("name", "")));
    // Closing without a save reloads nothing.
    sheet->finish(-1);
    testsupport::spin(50);
    EXPECT_TRUE(backend.requestsTo("/v19/index.php/admin/users").empty());

    qobject_cast<UserCard*>(page->rows().at(3))->findChild<QPushButton*>(QStringLiteral("userCardFollowup"))->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return (sheet = nav->findChild<FollowupSheet*>()) != nullptr; }));
    sheet->chooseOutcome(QStringLiteral("interested"));
    QPointer<FollowupSheet> open = sheet;
    sheet->saveButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !open; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !backend.requestsTo("/v19/index.php/admin/users").empty(); }));
    // The reload keeps the list on screen (no spinner, nothing loading to wait for): it has
    // come when the card shows the saved outcome, and the kept offset follows its layout.
    const auto outcomeShown = [&] {
        const std::vector<QWidget*> shown = page->rows();
        const auto* card = shown.size() > 3 ? qobject_cast<UserCard*>(shown[3]) : nullptr;
        return card ? card->record().value("last_followup_outcome", "") : std::string();
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return outcomeShown() == "interested"; })) << outcomeShown();
    EXPECT_TRUE(testsupport::waitUntil([&] { return page->listArea()->verticalScrollBar()->value() == scrolled; }))
        << page->listArea()->verticalScrollBar()->value() << " for " << scrolled;
    const auto reloads = backend.requestsTo("/v19/index.php/admin/users");
    EXPECT_NE(reloads.back().target.find("page=1"), std::string::npos);
}
} // namespace

namespace {
TEST(UserCardShots, ShotsOnXvfbOwnOtherAndSalesManagerMenu)
{
    UserCard::setClockForTesting([] { return kCardNow; });
    const Json own = {{"id", 42}, {"role", "admin"}, {"name", "Asha Rao"}};
    QWidget column;
    column.resize(760, 560);
    auto* layout = new QVBoxLayout(&column);
    layout->addWidget(new UserCard({{"id", 42}, {"name", "Asha Rao"}, {"email", "asha@example.com"}, {"phone", "+91 98450 11223"},
                                    {"role", "admin"}, {"status", 1}, {"created_at", "2023-11-02 08:15:00"}, {"country", "India"},
                                    {"country_code", "IN"}},
                                   own, QStringLiteral("admin"), {}, &column));
    layout->addWidget(new UserCard({{"id", 1077}, {"name", "Ravi Kumar"}, {"email", "ravi.kumar@northstar-news.example"},
                                    {"phone", "+91 98765 43210"}, {"role", "user"}, {"status", 1}, {"app_version", "3.2.1"},
                                    {"created_at", "2024-03-05 10:00:00"}, {"country", "India"}, {"country_code", "IN"},
                                    {"profile_state_name", "Kerala"}, {"preferred_language", "Malayalam"},
                                    {"last_followup_at", "2024-03-05T01:30:00Z"}, {"last_followup_outcome", "no_answer"},
                                    {"last_followup_note", "Phone off; try after 6 pm."}, {"next_followup_at", "2024-03-06T12:30:00Z"}},
                                   own, QStringLiteral("admin"), {}, &column));
    auto* inactive = new UserCard({{"id", 1078}, {"name", "Meera"}, {"email", ""}, {"role", "designer"}, {"status", 0},
                                   {"created_at", "not a date"}},
                                  own, QStringLiteral("admin"), {}, &column);
    layout->addWidget(inactive);
    layout->addStretch(1);
    column.setObjectName(QStringLiteral("shotColumn"));
    column.setStyleSheet(QStringLiteral("#shotColumn { background: #f5f5f5; }"));
    column.show();
    testsupport::waitForPictures(&column);
    EXPECT_TRUE(testsupport::saveShot(&column, QStringLiteral("admin_user_cards")));

    QWidget host;
    host.resize(560, 300);
    auto* hostLayout = new QVBoxLayout(&host);
    auto* card = new UserCard({{"id", 10}, {"name", "Dev Admin"}, {"email", "dev@example.com"}, {"role", "admin"}, {"status", 1}},
                              own, QStringLiteral("sales_manager"), {}, &host);
    hostLayout->addWidget(card);
    hostLayout->addStretch(1);
    host.show();
    testsupport::spin(80);
    QMenu* menu = card->menuButton()->menu();
    menu->popup(card->menuButton()->mapToGlobal(QPoint(0, card->menuButton()->height())));
    testsupport::spin(120);
    EXPECT_EQ(card->menuLabels(), QStringList({QStringLiteral("Reset Password"), QStringLiteral("View Password")}));
    EXPECT_TRUE(testsupport::saveShot(menu, QStringLiteral("admin_sales_manager_menu")));
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("admin_sales_manager_menu")));
    menu->close();
    UserCard::setClockForTesting({});
}
} // namespace
