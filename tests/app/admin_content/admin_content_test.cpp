#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_content/ordered_list_screen.h"
#include "app/screens/admin_content/useful_app_edit_dialog.h"
#include "app/screens/admin_content/video_edit_dialog.h"
#include "app/screens/admin_deletion_requests_screen.h"
#include "app/screens/admin_export_logs_screen.h"
#include "app/screens/admin_pages_screen.h"
#include "app/screens/page_edit_screen.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/utils/app_logger.h"
#include "app/widgets/busy_layer.h"
#include "app/widgets/edition_scope.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "app/widgets/pager_bar.h"
#include "app/widgets/reorder_list.h"
#include "app/widgets/report_card.h"
#include "app/widgets/search_and_clean_bar.h"
#include "app/widgets/select_mode_bar.h"
#include "support/backend_services.h"
#include "support/confirm_look.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/real_input.h"
#include "support/reply_hold.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::waitUntil;

std::string contentApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

std::string formPart(const RecordedRequest& r, const std::string& name, bool* present = nullptr)
{
    for (const auto& part : r.parts)
        if (part.name == name) {
            if (present)
                *present = true;
            return part.content;
        }
    if (present)
        *present = false;
    return {};
}

// ---- readers ----

TEST(ExportLogReaders, ResultsDurationsAndThePathReadAsTheListSays)
{
    struct Case { Json result; const char* label; QColor colour; };
    const Case cases[] = {{"success", "Success", QColor(0x2e, 0x7d, 0x32)}, {"error", "Failed", QColor(0xc6, 0x28, 0x28)},
                          {"debug_report", "Debug Report", QColor(0x15, 0x65, 0xc0)},
                          {"cancelled", "cancelled", QColor(0x75, 0x75, 0x75)}, {Json(), "-", QColor(0x75, 0x75, 0x75)}};
    for (const Case& c : cases) {
        EXPECT_EQ(AdminExportLogsScreen::formatResult(c.result), QString::fromUtf8(c.label)) << c.result.dump();
        EXPECT_EQ(AdminExportLogsScreen::resultColor(c.result), c.colour) << c.result.dump();
    }
    EXPECT_EQ(AdminExportLogsScreen::durationText(12), QStringLiteral("12.0s"));
    EXPECT_EQ(AdminExportLogsScreen::durationText(3.14), QStringLiteral("3.1s"));
    EXPECT_EQ(AdminExportLogsScreen::durationText("12"), QString());
    EXPECT_EQ(AdminExportLogsScreen::pathFor(3, QStringLiteral("a&b +c"), QStringLiteral("failed")),
              QStringLiteral("diagnostic/export_logs?page=3&search=a%26b%20%2Bc&result_filter=failed"));
    EXPECT_EQ(AdminExportLogsScreen::pathFor(1, QString(), QStringLiteral("all")),
              QStringLiteral("diagnostic/export_logs?page=1&result_filter=all"));
    EXPECT_THROW(AdminExportLogsScreen::pathFor(1, QString(), QStringLiteral("all&x=1")), std::invalid_argument);
}

TEST(ContentReaders, HiddenEligibleDaysAndEditionOrder)
{
    struct Hidden { Json status; bool hidden; };
    for (const Hidden& h : {Hidden{0, true}, Hidden{"0", true}, Hidden{1, false}, Hidden{"1", false}, Hidden{Json(), false},
                            Hidden{"x", false}, Hidden{false, false}}) {
        Json app = {{"id", 1}};
        if (!h.status.is_null())
            app["status"] = h.status;
        EXPECT_EQ(AdminOrderedListScreen::isHidden(app), h.hidden) << h.status.dump();
    }
    for (const Json& e : {Json(true)})
        EXPECT_TRUE(AdminDeletionRequestsScreen::isEligible({{"eligible", e}}));
    for (const Json& e : {Json("true"), Json(1), Json(), Json(false)})
        EXPECT_FALSE(AdminDeletionRequestsScreen::isEligible({{"eligible", e}})) << e.dump();
    EXPECT_EQ(AdminDeletionRequestsScreen::days({{"d", 9.6}}, "d"), 9);
    EXPECT_EQ(AdminDeletionRequestsScreen::days({{"d", "14.0"}}, "d"), 14);
    EXPECT_EQ(AdminDeletionRequestsScreen::days(Json::object(), "d"), 0);

    const auto editions = EditionScope::sortedEditions(Json::array({{{"reseller_key", "Z1"}, {"name", "Zeta"}},
                                                                    {{"reseller_key", "A1"}, {"name", "alpha"}},
                                                                    {{"reseller_key", "MASTER"}, {"name", "Main"}},
                                                                    {{"reseller_key", "N1"}}}));
    std::vector<QString> keys;
    for (const auto& e : editions)
        keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("MASTER"), QStringLiteral("N1"), QStringLiteral("Z1"), QStringLiteral("A1")}));
    EXPECT_EQ(ReorderList::finalIndex(0, 2, 3), 1);
    EXPECT_EQ(ReorderList::finalIndex(2, 0, 3), 0);
    EXPECT_EQ(ReorderList::finalIndex(1, 2, 3), -1);
    EXPECT_EQ(ReorderList::finalIndex(1, 1, 3), -1);
}

// ---- the screens against a fake backend ----

// What a confirmation shows in one look (light or dark): the confirming fill in the hue
// asked for (degrees, either side of `hue` by 25), words on it at 4.5:1 at least.
void expectConfirmTone(const testsupport::ConfirmLook& look, int hue, const char* lookName)
{
    ASSERT_TRUE(look.box) << lookName;
    ASSERT_TRUE(look.yes && look.no) << lookName;
    const int off = std::abs(look.fill.hsvHue() - hue);
    EXPECT_LE(std::min(off, 360 - off), 25) << lookName << " fill " << look.fill.name().toStdString();
    EXPECT_GT(look.fill.hsvSaturation(), 60) << lookName << " fill " << look.fill.name().toStdString();
    EXPECT_GE(look.wordsRatio, 4.5) << lookName << " fill " << look.fill.name().toStdString();
}

class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        AdminConfirm::setForTesting([this](QWidget*, QString title, QString, QString label, bool) -> QCoro::Task<bool> {
            confirmations.push_back(title + QStringLiteral(" / ") + label);
            co_return answer;
        });
        backend.on("GET", contentApi("admin/resellers"),
                   FakeResponse::json({{"status", true},
                                       {"resellers", {{{"reseller_key", "DEMO"}, {"name", "Demo"}},
                                                      {{"reseller_key", "MASTER"}, {"name", "Main"}}}}}));
    }
    void TearDown() override
    {
        widget.reset();
        QApplication::processEvents();
        AdminConfirm::setForTesting({});
        AdminExportLogsScreen::setOpenerForTesting({});
        AdminPagesScreen::setOpenerForTesting({});
        UsefulAppEditDialog::setIconPickerForTesting({});
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    template <typename Screen>
    Screen* open()
    {
        auto* screen = new Screen();
        widget.reset(screen);
        screen->resize(900, 700);
        screen->show();
        return screen;
    }

    void signInAs(const std::string& role, const Json& extra = Json::object())
    {
        Json user = {{"id", 7}, {"name", "Ravi"}, {"email", "ravi@example.com"}, {"user_type", "user"}, {"role", role}};
        for (auto& [k, v] : extra.items())
            user[k] = v;
        backend.on("POST", contentApi("auth/login"), FakeResponse::json({{"status", true}, {"token", "t0k"}, {"user", user}}));
        testsupport::run(AuthService::instance().login(QStringLiteral("ravi@example.com"), QStringLiteral("pw")));
        backend.clearRequests();
    }

    QString snack() const
    {
        Notice* n = Notice::current(widget.get());
        return n ? n->text() : QString();
    }
    bool snackIsError() const
    {
        Notice* n = Notice::current(widget.get());
        return n && n->isError();
    }

    FakeBackend backend;
    std::unique_ptr<QWidget> widget;
    std::vector<QString> confirmations;
    bool answer = true;
};

TEST_F(ContentFixture, TheEditionChooserAlwaysNamesTheEditionInForce)
{
    EditionScope before(QStringLiteral("Editing pages for"), QStringLiteral("Test"));
    ASSERT_EQ(before.chooser()->count(), 1);
    EXPECT_EQ(before.chooser()->currentText(), QStringLiteral("Master (MASTER)"));
    EXPECT_EQ(before.resellerLabel(QStringLiteral("MASTER")), QStringLiteral("MASTER"));
    // A list without MASTER still shows the edition the screen writes to, not the first entry.
    backend.on("GET", contentApi("admin/resellers"),
               FakeResponse::json({{"status", true}, {"resellers", {{{"reseller_key", "DEMO"}, {"name", "Demo"}}}}}));
    EditionScope scope(QStringLiteral("Editing pages for"), QStringLiteral("Test"));
    testsupport::run(scope.loadResellers());
    EXPECT_EQ(scope.chooser()->count(), 2);
    EXPECT_EQ(scope.chooser()->currentText(), QStringLiteral("MASTER"));
    EXPECT_EQ(scope.current(), QStringLiteral("MASTER"));
    QSignalSpy changed(&scope, &EditionScope::changed);
    scope.choose(QStringLiteral("MASTER"));
    EXPECT_EQ(changed.count(), 0);
    scope.choose(QStringLiteral("DEMO"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(scope.chooser()->currentText(), QStringLiteral("Demo (DEMO)"));
}

// ---- export logs ----

Json exportLog(int id, const char* result, Json seconds = Json())
{
    Json log = {{"id", id}, {"user_name", "user" + std::to_string(id)}, {"result", result}, {"user_phone", ""},
                {"export_method", "linux"}, {"project_name", "News " + std::to_string(id)}, {"created_at", "2026-12-01"}};
    if (!seconds.is_null())
        log["duration_sec"] = seconds;
    return log;
}

class ExportLogs : public ContentFixture {
protected:
    // Page n: ids n*10+1 .. n*10+3, of `pages` pages.
    void servePages(int pages)
    {
        backend.onHandler("GET", contentApi("diagnostic/export_logs"), [pages](const RecordedRequest& r) {
            const int page = std::stoi(r.param("page"));
            Json logs = Json::array();
            for (int i = 1; i <= 3; ++i)
                logs.push_back(exportLog(page * 10 + i, i == 2 ? "error" : "success", 12));
            return FakeResponse::json({{"status", true}, {"logs", logs}, {"total_pages", pages}});
        });
    }
    AdminExportLogsScreen* openLogs()
    {
        auto* screen = open<AdminExportLogsScreen>();
        EXPECT_TRUE(waitUntil([screen] { return !screen->loading(); }));
        return screen;
    }
};

TEST_F(ExportLogs, SearchAndFilterReachTheServerAsTypedAndTheChosenChipReloadsNothing)
{
    servePages(1);
    AdminExportLogsScreen* screen = openLogs();
    EXPECT_TRUE(screen->chip(QStringLiteral("all"))->isChecked());
    screen->searchBar()->field()->setText(QStringLiteral("  Late & live +1 "));
    testsupport::run(screen->search());
    auto sent = backend.requestsTo(contentApi("diagnostic/export_logs")).back();
    EXPECT_EQ(sent.param("search"), "Late & live +1");
    EXPECT_EQ(sent.param("result_filter"), "all");
    screen->chip(QStringLiteral("failed"))->click();
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(contentApi("diagnostic/export_logs")).size() == 3 && !screen->loading(); }));
    sent = backend.requestsTo(contentApi("diagnostic/export_logs")).back();
    EXPECT_EQ(sent.param("result_filter"), "failed");
    EXPECT_EQ(sent.param("search"), "Late & live +1");
    EXPECT_TRUE(screen->chip(QStringLiteral("failed"))->isChecked());
    EXPECT_FALSE(screen->chip(QStringLiteral("all"))->isChecked());
    testsupport::run(screen->setFilter(QStringLiteral("failed")));
    EXPECT_EQ(backend.requestsTo(contentApi("diagnostic/export_logs")).size(), 3u);
    EXPECT_TRUE(screen->chip(QStringLiteral("failed"))->isChecked());
    // The card says "Failed" for a run whose result is "error", and the duration with one decimal.
    bool failedLabel = false, duration = false;
    for (QLabel* label : screen->listContent()->findChildren<QLabel*>()) {
        failedLabel = failedLabel || label->text() == QStringLiteral("Failed");
        duration = duration || label->text().contains(QStringLiteral("12.0s"));
    }
    EXPECT_TRUE(failedLabel);
    EXPECT_TRUE(duration);
    int opened = 0;
    AdminExportLogsScreen::setOpenerForTesting([&](QWidget*, int id) { opened = id; });
    screen->viewLog(12);
    EXPECT_EQ(opened, 12);
}

// The chip of the result filter in force is filled with the theme's primary colour, its
// label and icon in the colour on primary, in both appearances.
TEST_F(ExportLogs, TheChosenFilterChipIsFilledWithThePrimaryColour)
{
    servePages(1);
    const auto clickAndLook = [this](const char* look) {
        SCOPED_TRACE(look);
        AdminExportLogsScreen* screen = openLogs();
        backend.clearRequests();
        testsupport::clickOn(screen->chip(QStringLiteral("success")));
        ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo(contentApi("diagnostic/export_logs")).empty() && !screen->loading(); }));
        EXPECT_EQ(backend.requestsTo(contentApi("diagnostic/export_logs")).back().param("result_filter"), "success");
        const ThemeColors& c = AppTheme::current().colors;
        const QImage on = screen->chip(QStringLiteral("success"))->grab().toImage();
        const QImage off = screen->chip(QStringLiteral("all"))->grab().toImage();
        const QPoint inside(6 * on.devicePixelRatio(), on.height() / 2);
        EXPECT_EQ(on.pixelColor(inside).name(), c.primary.name());
        EXPECT_NE(off.pixelColor(inside).name(), c.primary.name());
        int inked = 0;
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                inked += AppTheme::contrast(on.pixelColor(x, y), c.onPrimary) < 1.2;
        EXPECT_GT(inked, 20) << "the label and icon in the colour on primary";
    };
    {
        testsupport::LightAppearance light;
        clickAndLook("light");
    }
    testsupport::DarkAppearance dark;
    clickAndLook("dark");
}

// A log row starts with its sender's name, the result standing at the row's right end;
// the selection mark comes in front only in select mode.
TEST_F(ExportLogs, ARowOpensWithTheNameAndEndsWithTheResult)
{
    servePages(1);
    AdminExportLogsScreen* screen = openLogs();
    QApplication::processEvents();
    const auto firstCard = [screen] { return screen->listContent()->findChild<ReportCard*>(); };
    ReportCard* card = firstCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("reportTile")), nullptr);
    auto* title = card->findChild<QLabel*>(QStringLiteral("reportTitle"));
    auto* result = card->findChild<QLabel*>(QStringLiteral("reportBadge"));
    ASSERT_TRUE(title && result);
    EXPECT_LT(title->mapTo(card, QPoint()).x(), 20) << "the name comes first";
    EXPECT_GT(result->mapTo(card, QPoint(result->width(), 0)).x(), card->width() - 24) << "the result stands at the end";
    QTest::mouseClick(card, Qt::RightButton, Qt::NoModifier, card->rect().center());
    ASSERT_TRUE(waitUntil([&] { return firstCard() && firstCard() != card && firstCard()->findChild<QLabel*>(QStringLiteral("reportTile")); }));
}

TEST_F(ExportLogs, ThePagerNamesThePageOfTheLastLoadThatSucceeded)
{
    backend.onHandler("GET", contentApi("diagnostic/export_logs"), [](const RecordedRequest& r) {
        if (r.param("page") == "3")
            return FakeResponse::json({{"status", false}, {"message", "Database <b>busy</b>"}});
        return FakeResponse::json({{"status", true}, {"logs", {exportLog(1, "success")}}, {"total_pages", 4}});
    });
    AdminExportLogsScreen* screen = openLogs();
    testsupport::run(screen->load(2));
    EXPECT_EQ(screen->pager()->pageText(), QStringLiteral("Page 2 / 4"));
    testsupport::run(screen->load(3));
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(screen->pager()->pageText(), QStringLiteral("Page 2 / 4"));
    EXPECT_EQ(screen->logs().size(), 1u);
    EXPECT_EQ(snack(), QStringLiteral("Database <b>busy</b>"));
    EXPECT_EQ(Notice::current(widget.get())->textFormat(), Qt::PlainText);
}

TEST_F(ExportLogs, ASelectionSpansPagesARefusedDeleteKeepsItAndARefusedCleanUpSaysFailed)
{
    servePages(2);
    backend.onSequence("POST", contentApi("diagnostic/export_logs_delete"),
                       {FakeResponse::json({{"status", false}}), FakeResponse::json({{"status", true}})});
    backend.on("POST", contentApi("diagnostic/export_logs_delete_old"), FakeResponse::json({{"status", false}}));
    AdminExportLogsScreen* screen = openLogs();
    screen->startSelecting(11);
    testsupport::run(screen->load(2));
    screen->toggle(21);
    EXPECT_EQ(screen->selectBar()->countText(), QStringLiteral("2 selected"));
    testsupport::run(screen->deleteSelected());
    EXPECT_EQ(confirmations.back(), QStringLiteral("Delete Logs? / Delete"));
    EXPECT_EQ(snack(), QStringLiteral("Failed"));
    EXPECT_TRUE(screen->selectMode());
    EXPECT_EQ(screen->selected(), (std::vector<qint64>{11, 21}));
    testsupport::run(screen->deleteSelected());
    EXPECT_EQ(backend.requestsTo(contentApi("diagnostic/export_logs_delete")).back().json()["ids"], Json::array({11, 21}));
    EXPECT_FALSE(screen->selectMode());
    EXPECT_TRUE(screen->selected().empty());
    EXPECT_EQ(backend.requestsTo(contentApi("diagnostic/export_logs")).back().param("page"), "2");
    testsupport::run(screen->cleanOlderThan7Days());
    EXPECT_EQ(snack(), QStringLiteral("Failed"));
    EXPECT_TRUE(snackIsError());
}

// The clean-up asks in orange: an orange cleaning icon and an orange "Delete Old" whose
// words read on it, in light and in dark; answering Cancel sends nothing.
TEST_F(ExportLogs, TheCleanUpAsksWithAnOrangeIconAndAnOrangeDeleteOld)
{
    servePages(1);
    AdminConfirm::setForTesting({});
    for (const bool dark : {false, true}) {
        const char* lookName = dark ? "dark" : "light";
        std::unique_ptr<testsupport::DarkAppearance> darkLook;
        if (dark)
            darkLook = std::make_unique<testsupport::DarkAppearance>();
        AdminExportLogsScreen* screen = openLogs();
        testsupport::clickOn(screen->searchBar()->cleanButton());
        const testsupport::ConfirmLook look = testsupport::shownConfirmation();
        expectConfirmTone(look, 28, lookName);
        if (!look.box)
            return;
        EXPECT_EQ(look.yes->text(), QStringLiteral("Delete Old"));
        const int off = std::abs(look.iconInk.hsvHue() - 28);
        EXPECT_LE(std::min(off, 360 - off), 25) << lookName << " icon " << look.iconInk.name().toStdString();
        EXPECT_GE(testsupport::contrastRatio(look.iconInk.rgb(), look.box->palette().color(QPalette::Window).rgb()), 3.0)
            << lookName << " icon " << look.iconInk.name().toStdString();
        testsupport::clickOn(look.no);
        ASSERT_TRUE(waitUntil([&] { return !look.box->isVisible(); }));
        widget.reset();
    }
    EXPECT_TRUE(backend.requestsTo(contentApi("diagnostic/export_logs_delete_old")).empty());
}

TEST_F(ExportLogs, AFirstLoadThatFailsOffersRetryAndNotTheEmptyText)
{
    backend.onSequence("GET", contentApi("diagnostic/export_logs"),
                       {FakeResponse::json({{"status", false}, {"message", "<b>down</b>"}}),
                        FakeResponse::json({{"status", true}, {"logs", Json::array()}})});
    AdminExportLogsScreen* screen = openLogs();
    EXPECT_EQ(screen->listState()->state(), ListState::State::failed);
    EXPECT_EQ(screen->listState()->failureText(), QStringLiteral("<b>down</b>"));
    screen->listState()->retryButton()->click();
    ASSERT_TRUE(waitUntil([screen] { return screen->listState()->state() == ListState::State::empty; }));
    EXPECT_EQ(screen->listState()->emptyText(), QStringLiteral("No export logs found"));
}

// ---- app pages ----

class AppPages : public ContentFixture {
protected:
    // Each edition holds its own "terms"; MASTER answers `masterDelayMs` late.
    void servePages(int masterDelayMs)
    {
        backend.onHandler("GET", contentApi("pages/list"), [masterDelayMs](const RecordedRequest& r) {
            const std::string key = r.param("reseller_key");
            FakeResponse reply = FakeResponse::json(
                {{"status", true},
                 {"pages", {{{"slug", "terms"}, {"title", "Old title"}, {"content", key + " terms"}, {"updated_at", "2026-12-01"}},
                            {{"slug", "privacy_policy"}, {"content", ""}},
                            {{"slug", "unknown"}, {"content", "x"}}}}});
            if (key == "MASTER")
                reply.delayMs = masterDelayMs;
            return reply;
        });
    }
    QString rowState(AdminPagesScreen* screen, const char* slug) const
    {
        QWidget* row = screen->rows()->findChild<QWidget*>(QStringLiteral("pageRow_") + QLatin1String(slug));
        return row ? row->findChild<QLabel*>(QStringLiteral("pageState"))->text() : QString();
    }
    PageEditScreen* kept = nullptr;
};

TEST_F(AppPages, AnEditionChosenWhileTheFirstListIsOnItsWayKeepsItsOwnRows)
{
    servePages(600);
    AdminPagesScreen::setOpenerForTesting([this](QWidget*, PageEditScreen* editor) { kept = editor; });
    auto* screen = open<AdminPagesScreen>();
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(contentApi("pages/list")).size() == 1; }));
    auto masterList = screen->loadPages();
    screen->scope()->choose(QStringLiteral("DEMO"));
    // The MASTER list arrives after the DEMO one and must not land under "Demo (DEMO)".
    testsupport::run(std::move(masterList));
    ASSERT_TRUE(waitUntil([&] { return screen->loaded(); }));
    size_t demoLists = 0;
    for (const auto& r : backend.requestsTo(contentApi("pages/list")))
        demoLists += r.param("reseller_key") == "DEMO";
    EXPECT_EQ(demoLists, 1u);
    EXPECT_EQ(screen->scope()->chooser()->currentText(), QStringLiteral("Demo (DEMO)"));
    EXPECT_TRUE(rowState(screen, "terms").startsWith(QStringLiteral("Updated: ")));
    EXPECT_EQ(rowState(screen, "privacy_policy"), QStringLiteral("Not set for this reseller"));
    EXPECT_EQ(screen->rows()->findChildren<QPushButton*>(QStringLiteral("pageEdit")).size(), 5);
    ASSERT_TRUE(screen->editPage(QStringLiteral("terms"), QStringLiteral("Terms & Conditions")));
    ASSERT_NE(kept, nullptr);
    std::unique_ptr<PageEditScreen> editor(kept);
    EXPECT_EQ(editor->editor()->toPlainText(), QStringLiteral("DEMO terms"));
    EXPECT_EQ(editor->page().editionLabel, QStringLiteral("Demo (DEMO)"));

    // Blank text is refused unsent; the title sent is the catalogue's, the text trimmed.
    backend.on("POST", contentApi("pages/update"), FakeResponse::json({{"status", true}}));
    editor->editor()->setPlainText(QStringLiteral(" \n  \n"));
    testsupport::run(editor->save());
    EXPECT_TRUE(backend.requestsTo(contentApi("pages/update")).empty());
    editor->editor()->setPlainText(QStringLiteral("\n\nNew terms\n\n"));
    testsupport::run(editor->save());
    ASSERT_EQ(backend.requestsTo(contentApi("pages/update")).size(), 1u);
    EXPECT_EQ(backend.requestsTo(contentApi("pages/update")).back().json(),
              (Json{{"reseller_key", "DEMO"}, {"slug", "terms"}, {"title", "Terms & Conditions"}, {"content", "New terms"}}));
}

TEST_F(AppPages, AFailedLoadShowsNoRowsAndOpensNoEditor)
{
    backend.onSequence("GET", contentApi("pages/list"),
                       {FakeResponse::json({{"status", false}, {"message", "Database busy"}}),
                        FakeResponse::json({{"status", true}, {"pages", Json::array()}})});
    AdminPagesScreen::setOpenerForTesting([this](QWidget*, PageEditScreen* editor) { kept = editor; });
    auto* screen = open<AdminPagesScreen>();
    ASSERT_TRUE(waitUntil([screen] { return screen->listState()->state() == ListState::State::failed; }));
    EXPECT_EQ(screen->listState()->failureText(), QStringLiteral("Database busy"));
    EXPECT_FALSE(screen->editPage(QStringLiteral("terms"), QStringLiteral("Terms & Conditions")));
    EXPECT_EQ(kept, nullptr);
    screen->listState()->retryButton()->click();
    ASSERT_TRUE(waitUntil([screen] { return screen->loaded(); }));
    EXPECT_EQ(rowState(screen, "terms"), QStringLiteral("Not set for this reseller"));
}

// ---- tutorial videos and useful apps ----

Json video(Json id, const std::string& title)
{
    return {{"id", id}, {"title", title}, {"youtube_url", "https://youtu.be/" + title}, {"thumbnail_url", ""}};
}

class OrderedLists : public ContentFixture {
protected:
    template <typename Screen>
    Screen* openList()
    {
        auto* screen = open<Screen>();
        EXPECT_TRUE(waitUntil([screen] { return !screen->loading(); }));
        return screen;
    }
    std::vector<QString> titles(AdminOrderedListScreen* screen) const
    {
        std::vector<QString> out;
        for (int i = 0; i < screen->reorderList()->count(); ++i)
            out.push_back(screen->reorderList()->row(i)->findChild<QLabel*>(QStringLiteral("rowTitle"))->text());
        return out;
    }
};

// Each content screen tells how it works in a line that starts with a small info icon.
TEST_F(OrderedLists, TheInfoLineStartsWithAnInfoIcon)
{
    backend.on("GET", contentApi("tutorial_videos/list_admin"), FakeResponse::json({{"status", true}, {"videos", Json::array()}}));
    backend.on("GET", contentApi("reseller_apps/list_admin"), FakeResponse::json({{"status", true}, {"apps", Json::array()}}));
    backend.on("GET", contentApi("pages/list"), FakeResponse::json({{"status", true}, {"pages", Json::array()}}));
    const auto look = [](QWidget* screen, const char* text) {
        SCOPED_TRACE(text);
        QApplication::processEvents();
        QWidget* line = screen->findChild<QWidget*>(QStringLiteral("infoLine"));
        ASSERT_TRUE(line);
        auto* icon = line->findChild<QLabel*>(QStringLiteral("infoIcon"));
        auto* words = line->findChild<QLabel*>(QStringLiteral("infoText"));
        ASSERT_TRUE(icon && words);
        EXPECT_TRUE(icon->isVisibleTo(screen));
        EXPECT_EQ(icon->text(), QStringLiteral("info_outline"));
        EXPECT_EQ(icon->font().family(), MaterialIcon::family());
        EXPECT_LT(icon->geometry().right(), words->geometry().left());
        EXPECT_EQ(words->text(), QString::fromUtf8(text));
    };
    look(openList<AdminTutorialVideosScreen>(), "Drag to reorder. Each reseller's users see only that reseller's list on the Home tab.");
    look(openList<AdminUsefulAppsScreen>(), "Drag to reorder. Each reseller's users see only that reseller's apps on the Home tab.");
    auto* pages = open<AdminPagesScreen>();
    ASSERT_TRUE(waitUntil([pages] { return !pages->loading(); }));
    look(pages, "Each reseller has its own set of pages. Only master admin can edit these.");
    backend.on("GET", contentApi("admin/deletion_requests"),
               FakeResponse::json({{"status", true}, {"requests", Json::array()}, {"cooloff_days", 14.0}}));
    auto* deletions = open<AdminDeletionRequestsScreen>();
    ASSERT_TRUE(waitUntil([deletions] { return !deletions->loading(); }));
    look(deletions, "Cooling-off: 14 days. Restore is allowed any time before finalize.");
}

// The "Hidden" badge of an app stands right after its name.
TEST_F(OrderedLists, TheHiddenBadgeStandsRightAfterTheName)
{
    backend.on("GET", contentApi("reseller_apps/list_admin"),
               FakeResponse::json({{"status", true}, {"apps", {{{"id", 1}, {"name", "Field Recorder"}, {"play_store_url", "https://p/a"}, {"status", 0}}}}}));
    auto* screen = openList<AdminUsefulAppsScreen>();
    QApplication::processEvents();
    QWidget* row = screen->reorderList()->row(0);
    auto* name = row->findChild<QLabel*>(QStringLiteral("rowTitle"));
    auto* hidden = row->findChild<QLabel*>(QStringLiteral("hiddenBadge"));
    ASSERT_TRUE(name && hidden);
    // Where the drawn name ends, not where its box does.
    const int nameEnd = name->mapTo(row, QPoint(name->contentsRect().left() + name->fontMetrics().horizontalAdvance(name->text()), 0)).x();
    const int gap = hidden->mapTo(row, QPoint()).x() - nameEnd;
    EXPECT_GE(gap, 0);
    EXPECT_LE(gap, 16) << "the badge follows the name";
}

// The icon button of the app dialog is an outlined button with a picture icon, labelled
// for adding or for editing.
TEST_F(OrderedLists, TheAppIconButtonIsOutlinedWithAPictureIcon)
{
    backend.on("GET", contentApi("reseller_apps/list_admin"), FakeResponse::json({{"status", true}, {"apps", Json::array()}}));
    const QString sheetBefore = qApp->styleSheet();
    const QPalette paletteBefore = QApplication::palette();
    const ThemeData themeBefore = AppTheme::current();
    AppTheme::apply(AppTheme::buildLight());
    auto* screen = openList<AdminUsefulAppsScreen>();
    struct Case {
        std::optional<Json> existing;
        const char* label;
    };
    const Case cases[] = {{std::nullopt, "Pick icon"}, {Json{{"id", 4}, {"name", "Maps"}, {"play_store_url", "https://p/m"}}, "Change icon (optional)"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        auto* dialog = qobject_cast<UsefulAppEditDialog*>(screen->openEditor(k.existing));
        ASSERT_TRUE(dialog);
        dialog->show();
        QApplication::processEvents();
        QPushButton* pick = dialog->iconButton();
        EXPECT_EQ(pick->text(), QString::fromUtf8(k.label));
        const QImage drawn = dialog->grab().toImage();
        const QPoint top = pick->mapTo(dialog, QPoint(pick->width() / 2, 3)) * drawn.devicePixelRatio();
        const QPoint above = pick->mapTo(dialog, QPoint(pick->width() / 2, -4)) * drawn.devicePixelRatio();
        EXPECT_EQ(drawn.pixelColor(top), drawn.pixelColor(above)) << "no fill of its own";
        const QImage icon = pick->icon().pixmap(QSize(24, 24)).toImage();
        int inked = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                inked += icon.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(inked, 10) << "a picture icon";
        dialog->reject();
    }
    AppTheme::setCurrent(themeBefore);
    QApplication::setPalette(paletteBefore);
    qApp->setStyleSheet(sheetBefore);
}

TEST_F(OrderedLists, DraggingTheFirstOfThreeBelowTheSecondSendsEveryIdAsItCame)
{
    backend.on("GET", contentApi("tutorial_videos/list_admin"),
               FakeResponse::json({{"status", true}, {"videos", {video(1, "first"), video("v2", "second"), video(3, "third")}}}));
    backend.on("POST", contentApi("tutorial_videos/reorder"), FakeResponse::json({{"status", true}}));
    auto* screen = openList<AdminTutorialVideosScreen>();
    ReorderList* list = screen->reorderList();
    ASSERT_EQ(list->count(), 3);
    // A real drag: pressed on the first row's handle, released below the second row's middle.
    QWidget* handle = list->row(0)->findChild<QWidget*>(QStringLiteral("dragHandle"));
    const QPoint below = list->row(1)->geometry().center() + QPoint(0, list->row(1)->height() / 2 - 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(list->mapToGlobal(below)), list->mapToGlobal(below), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    EXPECT_EQ(list->dropGap(), 2);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(list->mapToGlobal(below)));
    EXPECT_EQ(titles(screen), (std::vector<QString>{QStringLiteral("second"), QStringLiteral("first"), QStringLiteral("third")}));
    ASSERT_TRUE(backend.waitForRequests(1));
    ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo(contentApi("tutorial_videos/reorder")).empty(); }));
    EXPECT_EQ(backend.requestsTo(contentApi("tutorial_videos/reorder")).back().json(),
              (Json{{"reseller_key", "MASTER"}, {"ordered_ids", {"v2", 1, 3}}}));
    // A press on the row itself, off the handle, starts no drag.
    QTest::mousePress(list->row(0), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(list->dragging(), -1);
    QTest::mouseRelease(list->row(0), Qt::LeftButton, {}, QPoint(10, 10));
}

TEST_F(OrderedLists, DropsDuringAHangingSaveGiveTwoSavesAndTheLastOrderIsStored)
{
    backend.on("GET", contentApi("tutorial_videos/list_admin"),
               FakeResponse::json({{"status", true}, {"videos", {video(1, "a"), video(2, "b"), video(3, "c")}}}));
    // The first save is answered once the drops during it were made.
    auto held = std::make_shared<testsupport::ReplyHold>();
    FakeResponse hanging = FakeResponse::json({{"status", true}});
    hanging.beforeAnswer = [held] { held->waitForRelease(); };
    backend.onSequence("POST", contentApi("tutorial_videos/reorder"), {hanging, FakeResponse::json({{"status", true}})});
    auto* screen = openList<AdminTutorialVideosScreen>();
    screen->onReorder(0, 2); // b a c, sent at once
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(contentApi("tutorial_videos/reorder")).size() == 1; }));
    screen->onReorder(2, 0); // c b a
    screen->onReorder(0, 3); // b a c
    screen->onReorder(1, 0); // a b c
    held->release();
    ASSERT_TRUE(waitUntil([screen] { return !screen->savingOrder(); }));
    const auto saves = backend.requestsTo(contentApi("tutorial_videos/reorder"));
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].json()["ordered_ids"], Json::array({2, 1, 3}));
    EXPECT_EQ(saves[1].json()["ordered_ids"], Json::array({1, 2, 3}));
}

TEST_F(OrderedLists, ARefusedReorderIsToldAndAListOfTheEditionBeforeIsNeverReordered)
{
    // The DEMO list is answered once a reorder was tried on the list before it.
    auto held = std::make_shared<testsupport::ReplyHold>();
    backend.onHandler("GET", contentApi("tutorial_videos/list_admin"), [held](const RecordedRequest& r) {
        FakeResponse reply = FakeResponse::json({{"status", true}, {"videos", {video(1, "a"), video(2, "b")}}});
        if (r.param("reseller_key") == "DEMO")
            reply.beforeAnswer = [held] { held->waitForRelease(); };
        return reply;
    });
    backend.on("POST", contentApi("tutorial_videos/reorder"), FakeResponse::json({{"status", false}}));
    auto* screen = openList<AdminTutorialVideosScreen>();
    screen->onReorder(0, 2);
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Could not save new order"); }));
    screen->scope()->choose(QStringLiteral("DEMO"));
    screen->onReorder(0, 2);
    held->release();
    ASSERT_TRUE(waitUntil([screen] { return !screen->loading(); }));
    EXPECT_EQ(backend.requestsTo(contentApi("tutorial_videos/reorder")).size(), 1u);
    EXPECT_EQ(backend.requestsTo(contentApi("tutorial_videos/list_admin")).back().param("reseller_key"), "DEMO");
}

TEST_F(OrderedLists, AListClosedWhileALoadIsPendingLogsItsLateFailureUnderItsOwnTag)
{
    // The editions, then the list itself, each left unanswered past the time-out while
    // the screen is closed: the failure that comes after must not read the closed screen.
    struct Case {
        const char* slowRoute;
        QString logged;
    };
    const Case cases[] = {{"admin/resellers", QStringLiteral("AdminTutorialVideosScreen loadResellers error")},
                          {"tutorial_videos/list_admin", QStringLiteral("AdminTutorialVideosScreen loadVideos error")}};
    ApiService::instance().setTimeoutsForTesting(150, 150, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slowRoute);
        // Answered only once the late failure was logged.
        auto held = std::make_shared<testsupport::ReplyHold>();
        FakeResponse late = FakeResponse::json({{"status", true}, {"videos", Json::array()}, {"resellers", Json::array()}});
        late.beforeAnswer = [held] { held->waitForRelease(); };
        backend.on("GET", contentApi(c.slowRoute), late);
        open<AdminTutorialVideosScreen>();
        ASSERT_TRUE(waitUntil([&] { return !backend.requestsTo(contentApi(c.slowRoute)).empty(); }));
        widget.reset();
        bool logged = false;
        const int listener = AppLogger::instance().addListener([&] {
            const LogEntry& e = AppLogger::instance().entries().back();
            logged = logged || (e.tag == QStringLiteral("AdminTutorialVideosScreen") && e.message.startsWith(c.logged));
        });
        EXPECT_TRUE(waitUntil([&] { return logged; }, 3000));
        held->release();
        AppLogger::instance().removeListener(listener);
        backend.on("GET", contentApi(c.slowRoute), FakeResponse::json({{"status", true}, {"videos", Json::array()}, {"resellers", Json::array()}}));
    }
}

TEST_F(OrderedLists, AFirstLoadThatFailsOffersRetryAndOnlyARealEmptyListSaysNoVideosYet)
{
    backend.onSequence("GET", contentApi("tutorial_videos/list_admin"),
                       {FakeResponse::json({{"status", false}}), FakeResponse::json({{"status", true}, {"videos", Json::array()}})});
    auto* screen = openList<AdminTutorialVideosScreen>();
    EXPECT_EQ(screen->listState()->state(), ListState::State::failed);
    screen->listState()->retryButton()->click();
    ASSERT_TRUE(waitUntil([screen] { return screen->listState()->state() == ListState::State::empty; }));
    EXPECT_EQ(screen->listState()->emptyText(), QStringLiteral("No videos yet"));
}

TEST_F(OrderedLists, AResellerWorksOnItsOwnEditionWithNoChooser)
{
    signInAs("reseller", {{"reseller_key", "R&D 1"}});
    backend.on("GET", contentApi("tutorial_videos/list_admin"), FakeResponse::json({{"status", true}, {"videos", {video(5, "x")}}}));
    auto* screen = openList<AdminTutorialVideosScreen>();
    EXPECT_FALSE(screen->scope()->isVisibleTo(screen));
    EXPECT_TRUE(backend.requestsTo(contentApi("admin/resellers")).empty());
    EXPECT_EQ(backend.requestsTo(contentApi("tutorial_videos/list_admin")).back().param("reseller_key"), "R&D 1");
    EXPECT_TRUE(screen->infoText().contains(QStringLiteral("These videos appear on the Home tab for your users.")));
    // Adding sends the edition; editing does not.
    backend.on("POST", contentApi("tutorial_videos/create"), FakeResponse::json({{"status", true}}));
    auto* dialog = qobject_cast<VideoEditDialog*>(screen->openEditor());
    ASSERT_NE(dialog, nullptr);
    dialog->titleField()->setText(QStringLiteral("   "));
    dialog->linkField()->setText(QStringLiteral("https://youtu.be/abc"));
    testsupport::run(dialog->save());
    EXPECT_TRUE(backend.requestsTo(contentApi("tutorial_videos/create")).empty());
    dialog->titleField()->setText(QStringLiteral(" Intro "));
    testsupport::run(dialog->save());
    EXPECT_EQ(backend.requestsTo(contentApi("tutorial_videos/create")).back().json(),
              (Json{{"reseller_key", "R&D 1"}, {"title", "Intro"}, {"youtube_url", "https://youtu.be/abc"}}));
}

TEST_F(OrderedLists, AnAppWhoseStatusIsTheTextZeroStaysHiddenThroughItsNextSave)
{
    backend.on("GET", contentApi("reseller_apps/list_admin"),
               FakeResponse::json({{"status", true},
                                   {"apps", {{{"id", 4}, {"name", "Field Recorder"}, {"play_store_url", "https://p/x"}, {"status", "0"}},
                                             {{"id", 5}, {"name", "Prompter"}, {"play_store_url", "https://p/y"}}}}}));
    backend.on("POST", contentApi("reseller_apps/update"), FakeResponse::json({{"status", true}}));
    backend.on("POST", contentApi("reseller_apps/create"), FakeResponse::json({{"status", true}}));
    auto* screen = openList<AdminUsefulAppsScreen>();
    EXPECT_NE(screen->reorderList()->row(0)->findChild<QLabel*>(QStringLiteral("hiddenBadge")), nullptr);
    EXPECT_EQ(screen->reorderList()->row(1)->findChild<QLabel*>(QStringLiteral("hiddenBadge")), nullptr);

    auto* edit = qobject_cast<UsefulAppEditDialog*>(screen->openEditor(screen->items()[0]));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hiddenSwitch()->isChecked());
    testsupport::run(edit->save());
    const RecordedRequest update = backend.requestsTo(contentApi("reseller_apps/update")).back();
    EXPECT_EQ(formPart(update, "status"), "0");
    EXPECT_EQ(formPart(update, "id"), "4");
    bool iconSent = true;
    formPart(update, "icon", &iconSent);
    EXPECT_FALSE(iconSent);

    // Adding needs an icon, asked after the name and the link; its bytes go unchanged.
    auto* add = qobject_cast<UsefulAppEditDialog*>(screen->openEditor());
    // Only "Add" is filled: "Cancel" lies on the dialog's own colour, as the app's theme
    // draws them.
    const QString sheetBefore = qApp->styleSheet();
    const QPalette paletteBefore = QApplication::palette();
    AppTheme::apply(AppTheme::buildLight());
    add->show();
    QApplication::processEvents();
    const QImage drawn = add->grab().toImage();
    const auto fillAndBehind = [&](const char* name) {
        auto* b = add->findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        if (!b)
            return std::make_pair(QColor(), QColor());
        const QPoint top = b->mapTo(add, QPoint(b->width() / 2, 3));
        return std::make_pair(drawn.pixelColor(top * drawn.devicePixelRatio()),
                              drawn.pixelColor(QPoint(top.x(), top.y() - 6) * drawn.devicePixelRatio()));
    };
    const auto [cancelFill, cancelBehind] = fillAndBehind("contentEditCancel");
    const auto [addFill, addBehind] = fillAndBehind("contentEditSave");
    EXPECT_EQ(cancelFill, cancelBehind) << cancelFill.name().toStdString();
    EXPECT_NE(addFill, addBehind) << addFill.name().toStdString();
    qApp->setStyleSheet(sheetBefore);
    QApplication::setPalette(paletteBefore);
    add->nameField()->setText(QStringLiteral("Maps"));
    add->linkField()->setText(QStringLiteral("https://p/m"));
    testsupport::run(add->save());
    EXPECT_EQ(Notice::current(add)->text(), QStringLiteral("Please pick an app icon"));
    QTemporaryDir dir;
    const QByteArray bytes("\x89PNG\r\n\x1a\n not really a picture", 30);
    QFile file(dir.filePath(QStringLiteral("maps.webp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    UsefulAppEditDialog::setIconPickerForTesting([&](QWidget*) { return file.fileName(); });
    testsupport::run(add->pickIcon());
    EXPECT_TRUE(add->iconButton()->text().endsWith(QStringLiteral("maps.webp")));
    testsupport::run(add->save());
    const RecordedRequest created = backend.requestsTo(contentApi("reseller_apps/create")).back();
    EXPECT_EQ(formPart(created, "icon"), bytes.toStdString());
    EXPECT_EQ(formPart(created, "reseller_key"), "MASTER");
    bool statusSent = true;
    formPart(created, "status", &statusSent);
    EXPECT_FALSE(statusSent);
}

// ---- deletion requests ----

Json deletionRequest(int id, Json eligible, Json remaining)
{
    return {{"id", id}, {"name", "user" + std::to_string(id)}, {"email", "u" + std::to_string(id) + "@example.com"},
            {"eligible", eligible}, {"days_elapsed", 9.6}, {"days_remaining", remaining},
            {"deletion_requested_at", "2026-12-10 08:00"}, {"deletion_reason", "  "}};
}

class DeletionRequests : public ContentFixture {
protected:
    AdminDeletionRequestsScreen* openRequests()
    {
        auto* screen = open<AdminDeletionRequestsScreen>();
        EXPECT_TRUE(waitUntil([screen] { return !screen->loading(); }));
        return screen;
    }
    void serveThree()
    {
        backend.on("GET", contentApi("admin/deletion_requests"),
                   FakeResponse::json({{"status", true}, {"cooloff_days", 14.0},
                                       {"requests", {deletionRequest(1, true, 0), deletionRequest(2, "true", 2.7),
                                                     deletionRequest(3, 1, 4)}}}));
    }
};

TEST_F(DeletionRequests, ThreePendingOneEligibleAndOnlyItsFinalizeIsEnabled)
{
    serveThree();
    auto* screen = openRequests();
    EXPECT_EQ(screen->countText(), QStringLiteral("3 pending • 1 eligible"));
    EXPECT_TRUE(screen->infoText().contains(QStringLiteral("Cooling-off: 14 days.")));
    EXPECT_EQ(screen->finalizeAllButton()->text(), QStringLiteral("Delete 1 Eligible"));
    const auto finalize = screen->listContent()->findChildren<QPushButton*>(QStringLiteral("finalizeButton"));
    ASSERT_EQ(finalize.size(), 3);
    EXPECT_TRUE(finalize[0]->isEnabled());
    EXPECT_FALSE(finalize[1]->isEnabled());
    EXPECT_FALSE(finalize[2]->isEnabled());
    EXPECT_TRUE(screen->listContent()->findChildren<QLabel*>(QStringLiteral("reasonBox")).isEmpty());
    bool leftText = false;
    for (QLabel* l : screen->listContent()->findChildren<QLabel*>(QStringLiteral("eligibilityPill")))
        leftText = leftText || l->text() == QStringLiteral("2 day(s) left");
    EXPECT_TRUE(leftText);
    // Each action carries its icon beside its words.
    const auto inked = [](const QIcon& icon) { return testsupport::inkedPixels(icon); };
    EXPECT_GT(inked(screen->finalizeAllButton()->icon()), 10) << "delete all";
    EXPECT_GT(inked(finalize[0]->icon()), 10) << "finalize";
    auto* restore = screen->listContent()->findChild<QPushButton*>(QStringLiteral("restoreButton"));
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->text(), QStringLiteral("Restore"));
    EXPECT_GT(inked(restore->icon()), 10) << "restore";
}

TEST_F(DeletionRequests, ARefusedRestoreSaysFailedInRedAndTheBusyLayerSwallowsClicks)
{
    serveThree();
    // The refusal is answered once the click on the busy layer was made.
    auto held = std::make_shared<testsupport::ReplyHold>();
    FakeResponse refused = FakeResponse::json({{"status", false}});
    refused.beforeAnswer = [held] { held->waitForRelease(); };
    backend.on("POST", contentApi("admin/deletion_requests/restore"), refused);
    auto* screen = openRequests();
    const size_t loads = backend.requestsTo(contentApi("admin/deletion_requests")).size();
    auto restoring = screen->restore(screen->requests()[1]);
    ASSERT_TRUE(waitUntil([screen] { return screen->busy(); }));
    EXPECT_TRUE(screen->busyLayer()->isVisible());
    EXPECT_EQ(screen->busyLayer()->geometry(), screen->rect());
    // A click on the refresh button under the layer reaches the layer, not the button.
    auto* refresh = screen->findChild<QPushButton*>(QStringLiteral("refreshButton"));
    QWidget* hit = screen->childAt(screen->mapFromGlobal(refresh->mapToGlobal(refresh->rect().center())));
    EXPECT_TRUE(hit == screen->busyLayer() || screen->busyLayer()->isAncestorOf(hit));
    QTest::mouseClick(hit, Qt::LeftButton);
    held->release();
    testsupport::run(std::move(restoring));
    EXPECT_EQ(confirmations.back(), QStringLiteral("Restore account? / Restore"));
    EXPECT_EQ(backend.requestsTo(contentApi("admin/deletion_requests/restore")).back().json(), (Json{{"user_id", 2}}));
    EXPECT_EQ(snack(), QStringLiteral("Failed"));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(backend.requestsTo(contentApi("admin/deletion_requests")).size(), loads);
    EXPECT_FALSE(screen->busyLayer()->isVisible());
    // Cancelling sends nothing.
    answer = false;
    testsupport::run(screen->finalizeAll());
    EXPECT_TRUE(backend.requestsTo(contentApi("admin/deletion_requests/finalize_all")).empty());
}

// Restore asks with a green "Restore" whose words read on it, in light and in dark.
TEST_F(DeletionRequests, RestoreAsksWithAGreenRestore)
{
    serveThree();
    AdminConfirm::setForTesting({});
    for (const bool dark : {false, true}) {
        const char* lookName = dark ? "dark" : "light";
        std::unique_ptr<testsupport::DarkAppearance> darkLook;
        if (dark)
            darkLook = std::make_unique<testsupport::DarkAppearance>();
        auto* screen = openRequests();
        auto* restore = screen->listContent()->findChild<QPushButton*>(QStringLiteral("restoreButton"));
        ASSERT_TRUE(restore);
        testsupport::clickOn(restore);
        const testsupport::ConfirmLook look = testsupport::shownConfirmation();
        expectConfirmTone(look, 125, lookName);
        if (!look.box)
            return;
        EXPECT_EQ(look.yes->text(), QStringLiteral("Restore"));
        testsupport::clickOn(look.no);
        ASSERT_TRUE(waitUntil([&] { return !look.box->isVisible(); }));
        widget.reset();
    }
    EXPECT_TRUE(backend.requestsTo(contentApi("admin/deletion_requests/restore")).empty());
}

TEST_F(DeletionRequests, AFirstLoadThatFailsOffersRetryAndNotTheEmptyText)
{
    backend.onSequence("GET", contentApi("admin/deletion_requests"),
                       {FakeResponse::json({{"status", false}, {"message", "Database busy"}}),
                        FakeResponse::json({{"status", true}, {"requests", Json::array()}})});
    auto* screen = openRequests();
    EXPECT_EQ(screen->listState()->state(), ListState::State::failed);
    EXPECT_EQ(screen->countText(), QString()) << "the header claims nothing above the failure";
    EXPECT_EQ(screen->infoText().contains(QStringLiteral("7 days")), true);
    screen->listState()->retryButton()->click();
    ASSERT_TRUE(waitUntil([screen] { return screen->listState()->state() == ListState::State::empty; }));
    EXPECT_EQ(screen->countText(), QStringLiteral("No pending requests"));
    EXPECT_FALSE(screen->finalizeAllButton()->isVisibleTo(screen));
}

// A reload that fails after a good one: the header no longer counts the old list above
// the failure, and nothing offers to delete what it listed.
TEST_F(DeletionRequests, AReloadThatFailsAfterAGoodLoadDropsTheOldCount)
{
    const Json three = {{"status", true}, {"cooloff_days", 14.0},
                        {"requests", {deletionRequest(1, true, 0), deletionRequest(2, "true", 2.7), deletionRequest(3, 1, 4)}}};
    backend.onSequence("GET", contentApi("admin/deletion_requests"),
                       {FakeResponse::json(three), FakeResponse::json({{"status", false}, {"message", "Database busy"}})});
    auto* screen = openRequests();
    ASSERT_EQ(screen->countText(), QStringLiteral("3 pending • 1 eligible"));
    testsupport::run(screen->load());
    EXPECT_EQ(screen->listState()->state(), ListState::State::failed);
    EXPECT_EQ(screen->countText(), QString());
    EXPECT_FALSE(screen->finalizeAllButton()->isVisibleTo(screen));
    EXPECT_TRUE(screen->infoText().contains(QStringLiteral("14 days"))) << "the cooling-off days keep their last value";
}

} // namespace
