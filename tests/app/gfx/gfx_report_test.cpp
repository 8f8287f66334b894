// The administrator's graphics report page against the fake backend: lenient rows and
// their texts, paging, linking a page and one row, clearing, a late reply of an older
// scan, copying paths, the error view and the admin panel's tab.
#include <cstdlib>

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <nlohmann/json.hpp>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/admin_gfx_v3_report_screen.h"
#include "app/screens/admin_panel_screen.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "support/dark_look.h"
#include "support/run_task.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/notice.h"
#include "gfx_test_support.h"
#include "support/real_input.h"
#include "support/root_shot.h"

using namespace gfxtest;
using Json = nlohmann::ordered_json;
using Row = AdminGfxV3ReportScreen::Row;

namespace {

const std::string kScan = "/v19/index.php/admin/gfx_mp4_scan";
const std::string kLink = "/v19/index.php/admin/gfx_mp4_link";
const std::string kUnlink = "/v19/index.php/admin/gfx_mp4_unlink";

// Ids run upwards from first: chromaRows(200, 5, true) gives 200 to 204. The ready flag is written
// as 1 or 0 and not as a JSON boolean, which the screen must accept. These rows have no gfx_mp4,
// so they count as not linked; tests that need linked rows append them.
Json chromaRows(int first, int count, bool ready)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(Json{{"id", first + i},
                            {"name", "Template " + std::to_string(first + i) + " lower third"},
                            {"category_name", "News"},
                            {"subcategory_name", "Breaking"},
                            {"candidate_found", ready ? 1 : 0},
                            {"candidate_size", 734003}});
    return rows;
}

// The page count is a parameter of its own, so a test can send a value that does not fit the rows,
// such as 0. The numbers under "totals" are fixed and bear no relation to the rows or to total.
Json scanReply(Json rows, Json pages, int total)
{
    return Json{{"status", true},
                {"templates", std::move(rows)},
                {"total", total},
                {"pages", std::move(pages)},
                {"totals", Json{{"with_colour_clip", 250}, {"linked", 40}, {"pending", 210}, {"mode_total", 77}}}};
}

class ReportScreen : public ScreenFixture {
protected:
    // The screen starts its first scan without a call to load(), so the scan route has to be
    // registered before this.
    std::unique_ptr<AdminGfxV3ReportScreen> open()
    {
        auto screen = std::make_unique<AdminGfxV3ReportScreen>();
        screen->resize(1000, 760);
        screen->show();
        return screen;
    }
    // Waits up to five seconds and returns a null string if no notice appears. It reads whichever
    // notice is current, so call it after the action has ended, or it may return the text of an
    // earlier one.
    static QString notice(QWidget* host)
    {
        Notice* n = nullptr;
        waitUntil([&] { return (n = Notice::current(host)) != nullptr; }, 5000);
        return n ? n->text() : QString();
    }
    // ASSERT_TRUE needs a function that returns void, and its failure leaves only this helper, not
    // the calling test. The box is looked for after the click that opens it, so the screen must
    // not block while it asks.
    static void answer(const QString& choice)
    {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = visibleTopLevel<QMessageBox>()) != nullptr; }));
        for (QAbstractButton* b : box->buttons())
            if (b->text() == choice)
                b->click();
    }
};

TEST(ReportRows, LenientReadingAndTexts)
{
    // Numbers may arrive as text ("12" is read as 12), names are trimmed, a null user_id counts as
    // absent, and a fractional size is cut and not rounded: 2.9 becomes 2.
    const Row a = Row::fromJson(Json{{"id", "12"},
                                     {"name", "  Flash  "},
                                     {"user_id", nullptr},
                                     {"gfx_mp4", "g/v3.mp4"},
                                     {"linked_ok", "1"},
                                     {"candidate_size", 2.9}});
    EXPECT_EQ(a.id, 12);
    EXPECT_EQ(a.name, QStringLiteral("Flash"));
    EXPECT_FALSE(a.userId);
    EXPECT_TRUE(a.isLinked());
    EXPECT_TRUE(a.linkedOk);
    EXPECT_EQ(a.candidateSize, 2);
    EXPECT_EQ(AdminGfxV3ReportScreen::subtitleFor(a), QStringLiteral("ID 12  •  in use"));
    EXPECT_EQ(AdminGfxV3ReportScreen::where(a), QString());

    // True, 1 and "1" count as yes. Other values, even 2 or "yes", count as no, so a truthiness
    // test would not do.
    for (const Json& truth : {Json(true), Json(1), Json("1")})
        EXPECT_TRUE(AdminGfxV3ReportScreen::asBool(truth)) << truth.dump();
    for (const Json& no : {Json(false), Json(0), Json("yes"), Json(nullptr), Json(2)})
        EXPECT_FALSE(AdminGfxV3ReportScreen::asBool(no)) << no.dump();
    // The second argument is the fallback for a value that cannot be read as a number.
    EXPECT_EQ(AdminGfxV3ReportScreen::asInt(Json("x"), 7), 7);

    struct Place {
        Json row;
        const char* where;
    };
    // Category and subcategory are joined by an arrow. A user id puts "Only for user ID" in front,
    // whether it comes as 5 or "5", and a bullet separates it from what follows. A row with none
    // of these fields gives an empty text.
    const Place places[] = {
        {Json{{"category_name", "News"}, {"subcategory_name", "Sport"}}, "News  ▸  Sport"},
        {Json{{"subcategory_name", "Sport"}, {"user_id", "5"}}, "Only for user ID 5  •  Sport"},
        {Json{{"user_id", 5}}, "Only for user ID 5"},
        {Json::object(), ""},
    };
    // The expected texts hold characters outside Latin-1, such as the arrow, so they must be read
    // as UTF-8.
    for (const Place& p : places)
        EXPECT_EQ(AdminGfxV3ReportScreen::where(Row::fromJson(p.row)), QString::fromUtf8(p.where)) << p.where;

    struct State {
        Json row;
        const char* line;
    };
    // A row with gfx_mp4 is described by its link, and without linked_ok its file counts as gone.
    // A row without a link is described by its candidate: 1048576 bytes read as 1.0 MB.
    const State states[] = {
        {Json{{"id", 3}, {"gfx_mp4", "x"}}, "ID 3  •  linked, but the file is gone"},
        {Json{{"id", 3}}, "ID 3  •  no converted file on the server"},
        {Json{{"id", 3}, {"candidate_found", true}, {"candidate_size", 1048576}}, "ID 3  •  ready — 1.0 MB"},
    };
    for (const State& s : states)
        EXPECT_EQ(AdminGfxV3ReportScreen::subtitleFor(Row::fromJson(s.row)), QString::fromUtf8(s.line));
    // The extension is shown in capitals and 2048 bytes become 2 KB. Without gfx_found the row is
    // reported as missing, whatever else is absent.
    EXPECT_EQ(AdminGfxV3ReportScreen::lumaInfo(Row::fromJson(Json{{"id", 4}, {"gfx_found", 1}, {"gfx_ext", "webm"}, {"gfx_size", 2048}})),
              QStringLiteral("ID 4  •  WEBM  •  2 KB"));
    EXPECT_EQ(AdminGfxV3ReportScreen::lumaInfo(Row::fromJson(Json{{"id", 4}})), QStringLiteral("ID 4  •  file missing on the server"));
    // A row without a name is titled by its id.
    EXPECT_EQ(AdminGfxV3ReportScreen::title(Row::fromJson(Json{{"id", 8}})), QStringLiteral("Template 8"));

    // Zero has its own wording. Below 1048576 bytes the size is in whole KB, so 100 bytes give 0
    // KB, and 1048575 / 1024 = 1023.999 rounds to 1024 KB. From 1048576 on it is MB with one
    // decimal: 1572864 / 1048576 = 1.5.
    const std::pair<qint64, const char*> sizes[] = {
        {0, "0 B"}, {100, "0 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(AdminGfxV3ReportScreen::fmtSize(bytes), QString::fromLatin1(text)) << bytes;
}

TEST_F(ReportScreen, PagesAndLinkingAPage)
{
    // Row ids are derived from the requested page (page 2 gives 200 to 204), so the first id
    // proves which page is on show. The handler parses the page parameter with std::stoi, so a
    // request must carry a number there.
    backend.onHandler("GET", kScan, [](const testsupport::RecordedRequest& r) {
        const int page = std::stoi(r.param("page"));
        return FakeResponse::json(scanReply(chromaRows(page * 100, 5, true), 3, 250));
    });
    // The server reports 3 linked out of the 5 ids sent; the screen has to work out the 2 skipped
    // ones itself for its notice.
    backend.on("POST", kLink, FakeResponse::json(Json{{"status", true}, {"linked", 3}}));
    auto screen = open();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->rows().size(), 5u);
    EXPECT_EQ(screen->pagerLabel()->text(), QStringLiteral("Page 1 of 3   •   250 in this filter"));
    EXPECT_FALSE(screen->previousButton()->isEnabled());
    EXPECT_TRUE(screen->nextButton()->isEnabled());
    EXPECT_EQ(screen->linkPageButton()->text(), QStringLiteral("Link page (5)"));
    const auto first = backend.requestsTo(kScan);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].param("limit"), "100");
    EXPECT_EQ(first[0].param("mode"), "chroma");
    // The raw target is searched so that an only= with an empty value would be noticed as well.
    EXPECT_FALSE(first[0].target.find("only=") != std::string::npos) << "no filter, no only=";

    screen->nextButton()->click();
    // This wait tells something only if loading() is already true when click() returns; otherwise
    // it would pass on the old page.
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(screen->rows().front().id, 200);
    EXPECT_TRUE(screen->previousButton()->isEnabled());

    screen->linkPageButton()->click();
    answer(QStringLiteral("Link 5"));
    // Both conditions are needed: busy() alone could be false before the request starts, and the
    // request count alone could be reached before the reply has been handled.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(kLink).size() == 1 && !screen->busy(); }));
    EXPECT_EQ(backend.requestsTo(kLink)[0].json(), (Json{{"template_ids", {200, 201, 202, 203, 204}}}));
    EXPECT_EQ(notice(screen.get()), QStringLiteral("Linked 3, skipped 2 (file not found)"));
    // The three scans are the first page, page 2 and the reload after linking.
    EXPECT_EQ(backend.requestsTo(kScan).size(), 3u) << "the page is loaded again";
}

TEST_F(ReportScreen, OneRowLinkAndClearAndRefusals)
{
    // Row 1 is ready but not linked, and row 2 is already linked. That is why the page button
    // counts 1 and not 2.
    Json rows = chromaRows(1, 1, true);
    rows.push_back(Json{{"id", 2}, {"gfx_mp4", "g/2.mp4"}, {"linked_ok", true}});
    backend.on("GET", kScan, FakeResponse::json(scanReply(rows, 1, 2)));
    // The first reply is a refusal without a message, which makes the screen use its own text
    // "Could not link". The unlink reply has a message, and that one is shown as it stands.
    backend.onSequence("POST", kLink, {FakeResponse::json(Json{{"status", false}}), FakeResponse::json(Json{{"status", true}, {"linked", 1}})});
    backend.on("POST", kUnlink, FakeResponse::json(Json{{"status", false}, {"message", "Locked by the designer"}}));
    auto screen = open();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->linkPageButton()->text(), QStringLiteral("Link page (1)"));
    EXPECT_FALSE(screen->previousButton()->isVisible()) << "one page: no pager buttons";

    // Calling link() directly asks no question, unlike the page button, so no message box is
    // answered here.
    screen->link({1});
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
    EXPECT_EQ(notice(screen.get()), QStringLiteral("Could not link"));
    EXPECT_EQ(backend.requestsTo(kScan).size(), 1u) << "a refusal loads nothing again";
    screen->link({1});
    // Success is followed by a new scan, so the wait also covers the second scan request.
    ASSERT_TRUE(waitUntil([&] { return !screen->busy() && backend.requestsTo(kScan).size() == 2; }));
    // One id was sent and one was linked, so the notice leaves out the part about skipped rows.
    EXPECT_EQ(notice(screen.get()), QStringLiteral("Linked 1 template(s)"));

    screen->unlink(2);
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
    EXPECT_EQ(notice(screen.get()), QStringLiteral("Locked by the designer"));
    // Even a single id is sent as a list.
    EXPECT_EQ(backend.requestsTo(kUnlink)[0].json(), (Json{{"template_ids", {2}}}));
}

TEST_F(ReportScreen, ALateReplyOfAnOlderScanIsDropped)
{
    // The first id tells which filter a reply belongs to: 500 for pending, 700 for linked, 1 for
    // no filter. The pending reply is held back by 700 ms, so it arrives after the one to the
    // later linked scan.
    backend.onHandler("GET", kScan, [](const testsupport::RecordedRequest& r) {
        const std::string only = r.param("only");
        FakeResponse reply = FakeResponse::json(scanReply(chromaRows(only == "pending" ? 500 : only == "linked" ? 700 : 1, 2, false), 1, 2));
        if (only == "pending")
            reply.delayMs = 700;
        return reply;
    });
    auto screen = open();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    screen->setFilter(QStringLiteral("pending"));
    // The pending request must have reached the server before the filter changes again; otherwise
    // there might be no late reply to drop.
    ASSERT_TRUE(backend.waitForRequests(2));
    screen->setFilter(QStringLiteral("linked"));
    // Three scans were sent: unfiltered, pending and linked. inFlight() has to be 0 as well,
    // because loading() can end with the linked reply while the pending one is still held back.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(kScan).size() == 3 && backend.inFlight() == 0 && !screen->loading(); }));
    waitUntil([] { return false; }, 300); // the late reply has arrived and been handled
    ASSERT_FALSE(screen->rows().empty());
    EXPECT_EQ(screen->rows().front().id, 700) << "the reply of the latest scan stays";
    EXPECT_EQ(screen->filter(), QStringLiteral("linked"));
}

TEST_F(ReportScreen, PagesZeroAndTheErrorView)
{
    // The first scan fails and the second succeeds but reports 0 pages for 2 rows.
    backend.onSequence("GET", kScan,
                       {FakeResponse::json(Json{{"status", false}}),
                        FakeResponse::json(scanReply(chromaRows(1, 2, false), 0, 2))});
    auto screen = open();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Could not load templates"));
    saveShot(screen.get(), QStringLiteral("gfx_report_error"));
    screen->load();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    // A reported count of 0 is raised to 1, so the pager does not read "Page 1 of 0".
    EXPECT_EQ(screen->pages(), 1);
    EXPECT_FALSE(screen->previousButton()->isVisible());
    EXPECT_FALSE(screen->nextButton()->isVisible());
    EXPECT_EQ(screen->pagerLabel()->text(), QStringLiteral("Page 1 of 1   •   2 in this filter"));
}

// The mode and the filter in force stand apart from the choices beside them in both
// appearances, and a click on another filter moves the fill to it.
TEST_F(ReportScreen, TheModeAndFilterInForceAreDrawnApart)
{
    backend.on("GET", kScan, FakeResponse::json(scanReply(chromaRows(1, 2, false), 1, 2)));
    // The theme belongs to the whole process; it is kept here and put back after the loop.
    const ThemeData before = AppTheme::current();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        auto screen = open();
        ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
        // Finds a button by its exact text and gives null when there is none. The cast gives both
        // returns the same type, which the deduced return type of a lambda requires.
        const auto button = [&](const char* label) {
            for (QPushButton* b : screen->findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(label))
                    return b;
            return static_cast<QPushButton*>(nullptr);
        };
        // Read after the theme is applied, since the comparison needs the primary colour of the
        // theme now in force.
        const QColor on = AppTheme::current().colors.primary;
        // A button counts as filled when more than 40% of it is drawn in the primary colour. The
        // share cannot be expected to reach 1, because the label is drawn over the fill.
        const auto filled = [&](const char* label) { return testsupport::shareDrawnIn(button(label), on) > 0.4; };
        ASSERT_TRUE(button("All") && button("Pending") && button("Colour clips"));
        EXPECT_TRUE(filled("Colour clips"));
        EXPECT_FALSE(filled("Video, no colour clip"));
        EXPECT_TRUE(filled("All"));
        EXPECT_FALSE(filled("Pending"));
        EXPECT_FALSE(filled("Linked"));

        testsupport::clickOn(button("Pending"));
        ASSERT_TRUE(waitUntil([&] { return screen->filter() == QStringLiteral("pending") && !screen->loading(); }));
        // Lets queued style and paint work run before the buttons are measured again.
        QCoreApplication::processEvents();
        EXPECT_TRUE(filled("Pending"));
        EXPECT_FALSE(filled("All"));
        saveShot(screen.get(), dark ? QStringLiteral("gfx_report_filter_dark") : QStringLiteral("gfx_report_filter_light"));
    }
    AppTheme::apply(before);
}

TEST_F(ReportScreen, PicturesOfBothModesAndCopiedPaths)
{
    QImage thumbPicture(112, 84, QImage::Format_RGB32);
    thumbPicture.fill(QColor(0x1565c0));
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer has to be open for writing before the picture can be saved into it as PNG.
    buffer.open(QIODevice::WriteOnly);
    thumbPicture.save(&buffer, "PNG");
    backend.on("GET", "/files/thumbs/t.png", FakeResponse::bytes(png.toStdString(), "image/png"));
    // One route serves both modes, and the mode parameter picks the rows. The second video row has
    // an empty path, and the third has a path whose file is missing; both matter for the copied
    // paths below.
    backend.onHandler("GET", kScan, [](const testsupport::RecordedRequest& r) {
        if (r.param("mode") == "luma_video") {
            Json rows = Json::array({Json{{"id", 31}, {"name", "Weather intro"}, {"category_name", "Weather"},
                                          {"gfx_path", "uploads/gfx/weather_intro.webm"}, {"gfx_ext", "webm"},
                                          {"gfx_found", 1}, {"gfx_size", 3355443}},
                                     Json{{"id", 32}, {"user_id", 88}, {"gfx_path", ""}},
                                     Json{{"id", 33}, {"name", "Sports ticker"}, {"gfx_path", "uploads/gfx/sport.mov"},
                                          {"gfx_ext", "mov"}, {"gfx_found", false}}});
            return FakeResponse::json(scanReply(rows, 1, 3));
        }
        Json rows = chromaRows(1, 2, true);
        // This row and row 3 have a picture while the others have none, which is why exactly two
        // CachedImage widgets are expected.
        rows[0]["image_path"] = "files/thumbs/t.png";
        rows.push_back(Json{{"id", 3}, {"name", "Election map"}, {"category_name", "Politics"}, {"gfx_mp4", "g/3.mp4"},
                            {"linked_ok", 1}, {"image_path", "files/thumbs/t.png"}});
        rows.push_back(Json{{"id", 4}, {"name", "Old band"}, {"gfx_mp4", "g/4.mp4"}, {"user_id", 12}});
        rows.push_back(Json{{"id", 5}, {"name", "Plain clip"}, {"subcategory_name", "Misc"}});
        return FakeResponse::json(scanReply(rows, 4, 380));
    });
    auto screen = open();
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    const auto thumbs = screen->findChildren<CachedImage*>();
    ASSERT_EQ(thumbs.size(), 2);
    ASSERT_TRUE(waitUntil([&] { return thumbs[0]->state() == CachedImage::State::shown; }));
    // The row carries a relative path, and the screen has to put the backend's base address in
    // front of it.
    EXPECT_EQ(thumbs[0]->url(), QString::fromStdString(backend.baseUrl() + "/files/thumbs/t.png"));
    saveShot(screen.get(), QStringLiteral("gfx_report_chroma"));

    screen->setMode(QStringLiteral("luma_video"));
    // No event loop runs between the two lines, so setMode() itself must clear the rows and not
    // leave that to the reply.
    EXPECT_TRUE(screen->rows().empty()) << "a mode change empties the list at once";
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->rows().size(), 3u);
    EXPECT_EQ(backend.requestsTo(kScan).back().param("mode"), "luma_video");
    saveShot(screen.get(), QStringLiteral("gfx_report_luma"));

    screen->copyPathsButton()->click();
    // Two of the three rows are copied, one path to a line: the empty path is left out, but the
    // one whose file is missing on the server is kept.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("uploads/gfx/weather_intro.webm\nuploads/gfx/sport.mov"));
    EXPECT_EQ(notice(screen.get()), QStringLiteral("2 path(s) copied"));
    // The second argument names what was copied and becomes the start of the notice.
    screen->copy(QStringLiteral("uploads/gfx/sport.mov"), QStringLiteral("Path"));
    EXPECT_EQ(notice(screen.get()), QStringLiteral("Path copied"));
}

TEST_F(ReportScreen, TheAdminPanelShowsItAsATab)
{
    Json rows = chromaRows(1, 1, false);
    // A linked row is included so that the list has something to clear; the layout checks at the
    // end measure its Clear button.
    rows.push_back(Json{{"id", 3}, {"name", "Election map"}, {"category_name", "Politics"}, {"gfx_mp4", "g/3.mp4"}, {"linked_ok", 1}});
    backend.on("GET", kScan, FakeResponse::json(scanReply(rows, 1, 2)));
    // The login reply gives the user the admin role before the panel is built.
    backend.on("POST", "/v19/index.php/auth/login",
               FakeResponse::json({{"status", true},
                                   {"token", "t"},
                                   {"user", {{"id", 1}, {"name", "Ada"}, {"role", "admin"}, {"country", "India"}}}}));
    ASSERT_TRUE(testsupport::run(AuthService::instance().login(QStringLiteral("ada@example.com"), QStringLiteral("pw")))
                    .value("status", false));
    AdminPanelScreen panel;
    panel.resize(1280, 800);
    panel.show();
    // Stays at -1 when no tab has the title, which the ASSERT_GE below turns into a failure before
    // the value is used as an index.
    int gfxTab = -1;
    for (size_t i = 0; i < panel.tabs().size(); ++i)
        if (panel.tabs()[i].title == QStringLiteral("GFX MP4 Link"))
            gfxTab = int(i);
    ASSERT_GE(gfxTab, 0);
    // Gives a scan that was started too early time to reach the backend; without the pause the
    // empty list would prove little.
    testsupport::spin(100);
    EXPECT_TRUE(backend.requestsTo(kScan).empty()) << "nothing is asked before its tab is chosen";
    panel.switchTab(gfxTab);
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(kScan).size() == 1; }));
    auto* report = panel.findChild<AdminGfxV3ReportScreen*>();
    ASSERT_TRUE(report);
    ASSERT_TRUE(waitUntil([&] { return !report->loading(); }));
    // Lets the layout settle before the pictures are taken and the sizes are measured.
    testsupport::spin(200);
    saveShot(&panel, QStringLiteral("gfx_admin_panel"));
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("gfx_admin_panel")));
    // The list takes the room of the tab, and its row shows its Clear button whole.
    EXPECT_GT(report->height(), 400);
    auto* clear = report->findChild<QPushButton*>(QStringLiteral("gfxRowClear"));
    ASSERT_TRUE(clear);
    QWidget* row = clear->parentWidget();
    // A layout that is short of room squeezes widgets below their size hint, so the row and its
    // button are compared with theirs.
    EXPECT_GE(row->height(), row->sizeHint().height());
    // Maps the bottom edge of the row into the report's coordinates; a negative value would mean
    // that the row lies wholly above the visible top.
    EXPECT_GE(row->mapTo(report, QPoint(0, row->height())).y(), 0);
    EXPECT_GE(clear->width(), clear->sizeHint().width());
    EXPECT_GE(clear->height(), clear->sizeHint().height());
    // The service is a singleton, so the login is undone here for the tests that follow.
    AuthService::instance().resetForTesting();
}

} // namespace
