/*
 * Checks how one user's personal templates are read, listed and managed by an administrator: first
 * the rules for a single record, then the screen and its dialogs against a scripted backend. A
 * typical screen test lets the fixture sign in, scripts the list with serve(), waits in opened()
 * for the cards, then clicks and checks the requests and notices that follow. Replies are scripted
 * anew between steps, and this has to happen before the action that fetches them. Whether the list
 * was loaded again is told by comparing loads() before and after. The video test also needs the
 * ffmpeg program.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QMediaPlayer>
#include <QMenu>
#include <QProcess>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidgetAction>

#include "app/config/env.h"
#include "app/screens/import_old_templates_dialog.h"
#include "app/screens/template_share_dialog.h"
#include "app/config/app_theme.h"
#include "app/widgets/material_icon.h"
#include "app/screens/user_template_rules.h"
#include "app/screens/user_templates_screen.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/widgets/gfx_batch_download_dialog.h"
#include "app/widgets/gfx_video_dialog.h"
#include "app/widgets/list_state.h"
#include "app/widgets/navigator.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/widgets/notice.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/pictures_arrived.h"
#include "support/reply_hold.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::waitUntil;

// Replies are scripted and requests looked up by this path alone; the query string is not part of
// it and is read with param() or target.
std::string tplApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// Builds one record of the list. The thumbnail is marked present, and the GFX fields appear only
// when gfx is not empty, so tplRecord(4, "") has nothing to download.
Json tplRecord(long long id, const std::string& gfx, const Json& extra = Json::object())
{
    Json r = {{"id", id}, {"name", "Template " + std::to_string(id)}, {"image_path", "media/t" + std::to_string(id) + ".png"},
              {"image_exists", true}};
    if (!gfx.empty()) {
        r["gfx_path"] = gfx;
        r["gfx_exists"] = true;
    }
    // Applied last, so a test can replace a default: {"image_exists", 1} puts a number where true
    // stood.
    for (const auto& [k, v] : extra.items())
        r[k] = v;
    return r;
}

// Runs the card menu's entry of that value.
void chooseFromMenu(QWidget* card, const QString& value)
{
    // Entries are matched by their data, not by their text. If none matches, nothing happens, and
    // the test fails at whatever it waits for next.
    for (QAction* a : card->findChild<QToolButton*>(QStringLiteral("templateMenuButton"))->menu()->actions())
        if (a->data().toString() == value)
            a->trigger();
}

// The shown confirmation, answered with the button of that text.
bool answerConfirm(const QString& button)
{
    QMessageBox* box = nullptr;
    // The confirmation may open a little after the action that asks for it, so it is polled for
    // among the top-level windows.
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && w->objectName() == QLatin1String("confirmDialog"))
                box = b;
        return box != nullptr;
    });
    // False means that no confirmation came in time or that it has no button of that text. Callers
    // assert on it, since the action would otherwise stay unanswered.
    if (!box)
        return false;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == button) {
            // Returns right after the click, as the box may be closed by then.
            b->click();
            return true;
        }
    return false;
}
} // namespace

// ---- how a record reads ----

TEST(UserTemplateRulesTest, VideoAddressesIdsChipsAndKeys)
{
    Env::setOverrides(QStringLiteral("http://files.test"), QStringLiteral("s"));
    // gfx_mp4 wins over gfx_path. Without it, gfx_path serves only if it ends in .mp4, whatever
    // the case and with the query left aside: "media/A.MP4?x=1" is a video, "media/a.mp4.zip" is
    // not.
    struct VideoCase {
        Json record;
        std::optional<QString> url;
    } videos[] = {
        {{{"gfx_mp4", "media/a.mp4"}, {"gfx_path", "media/a.webm"}}, QStringLiteral("http://files.test/media/a.mp4")},
        {{{"gfx_path", "media/A.MP4?x=1"}}, QStringLiteral("http://files.test/media/A.MP4?x=1")},
        {{{"gfx_path", "https://cdn.test/b.mp4"}}, QStringLiteral("https://cdn.test/b.mp4")},
        {{{"gfx_path", "media/a.mov"}}, std::nullopt},
        {{{"gfx_path", "media/a.mp4.zip"}}, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& c : videos)
        EXPECT_EQ(UserTemplateRules::gfxVideoUrl(c.record), c.url) << c.record.dump();

    // The same ending rule on a bare path; an empty path is no video.
    for (const auto& [path, video] : std::vector<std::pair<QString, bool>>{
             {"a.MP4?x=1", true}, {"a.mp4", true}, {"a.mp4.zip", false}, {"a.png", false}, {"", false}})
        EXPECT_EQ(UserTemplateRules::isVideoGfx(path), video) << path.toStdString();

    // Ids arrive as numbers or as text. 4294967297 is 2^32 + 1, which a 32-bit integer would cut
    // down to 1. Text that is not wholly a number, and null, read as 0.
    for (const auto& [id, want] : std::vector<std::pair<Json, qint64>>{
             {12, 12}, {"12", 12}, {"4294967297", 4294967297LL}, {"12a", 0}, {nullptr, 0}, {12.0, 12}})
        EXPECT_EQ(UserTemplateRules::templateId(Json{{"id", id}}), want) << id.dump();

    using FS = UserTemplateRules::FileState;
    // Only the JSON value true counts as present. With a path set, a number 1 or the text "true"
    // still reads as missing.
    for (const auto& [present, want] : std::vector<std::pair<Json, FS>>{
             {true, FS::present}, {1, FS::missing}, {"true", FS::missing}, {false, FS::missing}, {nullptr, FS::missing}})
        EXPECT_EQ(UserTemplateRules::fileState(Json{{"image_path", "p.png"}, {"image_exists", present}}, "image_path", "image_exists"),
                  want)
            << present.dump();
    // The path is decided first: when it is empty the state is none, even though the flag says
    // true.
    EXPECT_EQ(UserTemplateRules::fileState(Json{{"image_path", ""}, {"image_exists", true}}, "image_path", "image_exists"), FS::none);

    // The stored case does not matter, and a record without a key type reads as Luma.
    EXPECT_EQ(UserTemplateRules::keyTypeLabel(Json{{"gfx_key_type", "CHROMA"}}), QStringLiteral("Chroma"));
    EXPECT_EQ(UserTemplateRules::keyTypeLabel(Json{{"gfx_key_type", "luma"}}), QStringLiteral("Luma"));
    EXPECT_EQ(UserTemplateRules::keyTypeLabel(Json::object()), QStringLiteral("Luma"));
    // An mp4 address alone is enough to have a GFX, while an empty gfx_path is as good as no path.
    const Json mp4Only = {{"gfx_mp4", "media/only.mp4"}};
    EXPECT_TRUE(UserTemplateRules::hasGfx(mp4Only));
    EXPECT_FALSE(UserTemplateRules::hasGfx(Json{{"gfx_path", ""}}));
    // The overrides are shared by the whole process. The checks above are EXPECTs, which do not
    // leave the test early, so this line is reached after a mismatch too.
    Env::clearOverrides();
}

// ---- the screen against a backend ----

class UserTemplatesTest : public ::testing::Test {
protected:
    // Starts the backend, points the services at it and signs in. An ASSERT that fails here keeps
    // the test body from running, while TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        GfxFileCacheService::resetForTesting();
        // The role matters beyond the login: the test of the move expects a button that an
        // administrator sees.
        const Json user = {{"id", 1}, {"name", "Admin"}, {"role", "admin"}};
        backend.on("POST", tplApi("auth/login"), FakeResponse::json({{"status", true}, {"token", "t"}, {"user", user}}));
        const Json reply = testsupport::run(AuthService::instance().login(QStringLiteral("me@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
        // Drops the login from the record, so that the tests count only their own requests.
        backend.clearRequests();
    }
    void TearDown() override
    {
        // Dialogs left open by a failed test are closed first, while the screen they may belong to
        // still exists.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        // Done by hand because fixture members live on until after TearDown; left to themselves
        // the widgets would outlast the reset of the services below.
        screen.reset();
        host.reset();
        QApplication::processEvents();
        GfxFileCacheService::resetForTesting();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Replaces the scripted list reply. page and pages are what the reply states, not what was
    // asked for, so serve(list, 2, 3) makes the screen open as if on page 2 of 3.
    void serve(const Json& templates, int page = 1, int pages = 1)
    {
        backend.on("GET", tplApi("admin/user_templates"),
                   FakeResponse::json({{"status", true}, {"templates", templates}, {"page", page}, {"pages", pages}}));
    }
    // User 7 is the owner throughout: requests are checked for this id, and the dialogs treat it
    // as the user whose templates are shared or moved.
    void open()
    {
        screen = std::make_unique<UserTemplatesScreen>(7, QStringLiteral("Asha"));
        screen->resize(900, 640);
        screen->show();
    }
    // Both conditions are needed. A screen that has loaded nothing has no templates either, so the
    // count alone could match too early for 0.
    bool opened(int count)
    {
        open();
        return waitUntil([&] { return screen->listState()->state() != ListState::State::loading && screen->templateCount() == count; });
    }
    // A full address on the fake backend, for records whose file should not depend on the joining
    // of relative paths.
    std::string fileUrl(const std::string& path) const { return backend.baseUrl() + path; }
    // List requests recorded so far. clearRequests() sets it back to 0, so a number taken before
    // such a call must not be compared with one after it.
    size_t loads() const { return backend.requestsTo(tplApi("admin/user_templates")).size(); }
    // Wants both the text and the error flag to match, and is false when no notice is shown.
    bool noticeIs(const QString& text, bool error) const
    {
        Notice* n = Notice::current(screen.get());
        return n && n->text() == text && n->isError() == error;
    }
    // Reads the cache folder itself, so that downloads are proved by files on disk and not only by
    // the notice.
    QStringList gfxFiles() const { return QDir(GfxFileCacheService::folder()).entryList(QDir::Files); }

    // Members are destroyed in reverse order, so the isolated home outlasts the backend and the
    // widgets declared after it.
    testsupport::IsolatedHome home;
    FakeBackend backend;
    std::unique_ptr<UserTemplatesScreen> screen;
    std::unique_ptr<QWidget> host;
};

TEST_F(UserTemplatesTest, CardsShowTheFileStateAndAPagerOnlyForSeveralPages)
{
    // Three ways a file can be lacking: a flag that is 1 or "true" instead of true, a record with
    // only an mp4 address, and a GFX flag that is false.
    serve(Json::array({tplRecord(1, "media/g1.mp4", {{"image_exists", 1}, {"gfx_key_type", "CHROMA"}}),
                       tplRecord(2, "", {{"gfx_mp4", "media/only.mp4"}, {"image_exists", "true"}}),
                       tplRecord(3, "media/g3.webm", {{"gfx_exists", false}})}),
          1, 3);
    ASSERT_TRUE(opened(3));
    // Lists the chips a card really has, in a fixed order; one that is absent just shortens the
    // list. A label without the fileState property gives 0.
    const auto chips = [&](long long id) {
        QWidget* card = screen->findChild<QWidget*>(QStringLiteral("templateCard_%1").arg(id));
        QStringList out;
        for (const char* name : {"thumbChip", "gfxChip", "keyChip"})
            if (auto* chip = card->findChild<QLabel*>(QLatin1String(name)))
                out << QStringLiteral("%1:%2:%3").arg(QLatin1String(name), chip->text()).arg(chip->property("fileState").toInt());
        return out;
    };
    // fileState: 1 present, 2 missing; the key chip carries none (0).
    EXPECT_EQ(chips(1), QStringList({"thumbChip:! Thumb:2", "gfxChip:\u2713 GFX:1", "keyChip:Chroma:0"}));
    // Only gfx_path brings the GFX chip, so it is absent here, yet the mp4 address still makes the
    // card show its key type.
    EXPECT_EQ(chips(2), QStringList({"thumbChip:! Thumb:2", "keyChip:Luma:0"}));
    EXPECT_EQ(chips(3), QStringList({"thumbChip:\u2713 Thumb:1", "gfxChip:! GFX:2", "keyChip:Luma:0"}));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("userTemplatesTitle"))->text(), QStringLiteral("Asha \u2014 Templates"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("userTemplatesPageText"))->text(), QStringLiteral("1 / 3"));
    EXPECT_FALSE(screen->findChild<QToolButton*>(QStringLiteral("userTemplatesPrev"))->isEnabled());
    EXPECT_TRUE(screen->findChild<QToolButton*>(QStringLiteral("userTemplatesNext"))->isEnabled());
    const auto sent = backend.requestsTo(tplApi("admin/user_templates"));
    // Opening the screen asks for the list exactly once.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, tplApi("admin/user_templates") + "?user_id=7&page=1");

    // The bar's actions are icons named by their tooltips; adding floats below the list.
    QWidget* bar = screen->findChild<QWidget*>(QStringLiteral("userTemplatesBar"));
    const std::pair<const char*, const char*> actions[] = {{"importOldButton", "download"},
                                                           {"redownloadAllButton", "cloud_sync"},
                                                           {"moveTemplatesButton", "drive_file_move"}};
    for (const auto& [name, ligature] : actions) {
        // Searched below the bar and not the whole screen, so a button of that name elsewhere
        // would not count.
        auto* button = bar->findChild<QToolButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->text(), QLatin1String(ligature)) << name;
        // Text and font belong together: the icon font draws the word "download" as a picture,
        // while another font would show the word itself.
        EXPECT_EQ(button->font().family(), MaterialIcon::family()) << name;
    }
    // A card's "Delete" is drawn in the error colour.
    QWidgetAction* remove = nullptr;
    for (QAction* a : screen->findChild<QWidget*>(QStringLiteral("templateCard_1"))
                          ->findChild<QToolButton*>(QStringLiteral("templateMenuButton"))->menu()->actions())
        if (a->data().toString() == QLatin1String("delete"))
            remove = qobject_cast<QWidgetAction*>(a);
    // The colour is checked on a picture of the entry, which needs an entry with a widget of its
    // own; for a plain action the cast gives null.
    ASSERT_TRUE(remove && remove->defaultWidget());
    const QImage entry = remove->defaultWidget()->grab().toImage();
    const QColor error = AppTheme::current().colors.error;
    int inked = 0;
    for (int y = 0; y < entry.height(); ++y)
        for (int x = 0; x < entry.width(); ++x) {
            const QColor p = entry.pixelColor(x, y);
            // Adds 1 when the three channel differences sum to less than 40, which lets softened
            // letter edges count: 10, 12 and 15 make 37 and pass, 20, 15 and 10 make 45 and do
            // not.
            inked += std::abs(p.red() - error.red()) + std::abs(p.green() - error.green()) + std::abs(p.blue() - error.blue()) < 40;
        }
    // More than ten such pixels are wanted, so that a few stray ones do not pass for coloured
    // text.
    EXPECT_GT(inked, 10);
    // Absent below the bar but found below the screen: together these two lookups show that the
    // button is not part of the bar.
    EXPECT_EQ(bar->findChild<QPushButton*>(QStringLiteral("addTemplateButton")), nullptr);
    auto* add = screen->findChild<QPushButton*>(QStringLiteral("addTemplateButton"));
    ASSERT_NE(add, nullptr);
    // It keeps room from the window's right and bottom edges.
    const QRect onScreen(add->mapTo(screen.get(), QPoint(0, 0)), add->size());
    // QRect::right() is the last pixel inside, hence the 1: in a window 900 wide, a right edge at
    // 887 leaves 900 - 1 - 887 = 12.
    EXPECT_GE(screen->width() - 1 - onScreen.right(), 12);
    EXPECT_GE(screen->height() - 1 - onScreen.bottom(), 12);
}

TEST_F(UserTemplatesTest, AFailedFirstLoadOffersRetryAndAnEmptyPageSaysSo)
{
    backend.on("GET", tplApi("admin/user_templates"), FakeResponse::json({{"status", false}, {"message", "No access"}}));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->listState()->state() == ListState::State::failed; }));
    EXPECT_EQ(screen->listState()->failureText(), QStringLiteral("No access"));
    // Scripted before the click, or the retry would meet the refusal again. The reply is a good
    // one with no templates, which is shown as empty and not as failed.
    serve(Json::array());
    screen->listState()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->listState()->state() == ListState::State::empty; }));
    EXPECT_EQ(screen->listState()->emptyText(), QStringLiteral("No personal templates yet"));
}

TEST_F(UserTemplatesTest, TheLastPageAskedForIsShownWhateverOrderRepliesCome)
{
    serve(Json::array({tplRecord(1, "")}), 1, 3);
    ASSERT_TRUE(opened(1));
    // Page 2 is answered only once page 3 is shown.
    auto late = std::make_shared<testsupport::ReplyHold>();
    // Answers by the page asked for and gives the card the id page * 10, so templateCard_30 can
    // only come from page 3.
    backend.onHandler("GET", tplApi("admin/user_templates"), [late](const testsupport::RecordedRequest& r) {
        const int page = std::stoi(r.param("page"));
        // Holds back this one reply while page 3 is answered, which puts the replies in the
        // opposite order to the requests.
        if (page == 2)
            late->waitForRelease();
        return FakeResponse::json(
            {{"status", true}, {"templates", Json::array({tplRecord(page * 10, "")})}, {"page", page}, {"pages", 3}});
    });
    screen->loadTemplates(2);
    screen->loadTemplates(3);
    ASSERT_TRUE(waitUntil([&] { return screen->page() == 3; }));
    // Released only after page 3 is on show, so that page 2 is certain to come last.
    late->release();
    ASSERT_TRUE(backend.waitForRequests(3));
    // The late page 2 has been answered: once no reply is on its way, its handling has run.
    ASSERT_TRUE(waitUntil([&] { return backend.inFlight() == 0 && !testsupport::repliesRunning(); }));
    testsupport::drawQueued();
    // A screen that took replies as they arrive would stand at page 2 here, with templateCard_20.
    EXPECT_EQ(screen->page(), 3);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("templateCard_30")));
}

TEST_F(UserTemplatesTest, SelectedGfxGoToTheCacheAndAFailureKeepsTheSelection)
{
    // Of the four templates one downloads, one is answered with 404, one has a relative path, and
    // the last has no GFX at all.
    backend.on("GET", "/g/1.mp4", FakeResponse::bytes(std::string(4000, 'a')));
    backend.on("GET", "/g/2.webm", FakeResponse::text("gone", 404));
    backend.on("GET", "/g/3.mov", FakeResponse::bytes(std::string(3000, 'c')));
    serve(Json::array({tplRecord(1, fileUrl("/g/1.mp4")), tplRecord(2, fileUrl("/g/2.webm")), tplRecord(3, "g/3.mov"),
                       tplRecord(4, "")}));
    ASSERT_TRUE(opened(4));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("userTemplatesSelectionBar"))->isVisible());
    screen->findChild<QPushButton*>(QStringLiteral("selectAllButton"))->click(); // hidden, but what the bar's button does
    // All four are selected although only three have something to download; the fourth is left out
    // of the counts below.
    ASSERT_EQ(screen->selection().size(), 4);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("userTemplatesSelectionBar"))->isVisible());

    QString lastCount;
    QPointer<GfxBatchDownloadDialog> dialog;
    auto run = screen->downloadSelectedGfx();
    ASSERT_TRUE(waitUntil([&] {
        dialog = screen->findChild<GfxBatchDownloadDialog*>();
        return dialog != nullptr;
    }));
    EXPECT_TRUE(screen->downloading());
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("downloadGfxButton"))->isEnabled());
    // The count is copied on each poll because the dialog goes away with the batch. The guarded
    // pointer is null from then on, and the last text seen is kept.
    ASSERT_TRUE(waitUntil([&] {
        if (dialog)
            lastCount = dialog->countText();
        return !screen->downloading();
    }));
    // A failed file counts as done, so the dialog reaches 3 of 3 although only two files arrive.
    EXPECT_EQ(lastCount, QStringLiteral("3 of 3"));
    EXPECT_TRUE(noticeIs(QStringLiteral("2 of 3 downloaded, 1 failed"), true));
    EXPECT_EQ(screen->selection().size(), 4) << "kept for another try";
    const QStringList files = gfxFiles();
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    // The name holds the template id, a hexadecimal part and the ending of the source file. [13]
    // shuts out template 2, whose download failed and must leave no file.
    const QRegularExpression named(QStringLiteral("^gfx_[13]_[0-9a-f]+\\.(mp4|mov)$"));
    for (const QString& f : files)
        EXPECT_TRUE(named.match(f).hasMatch()) << f.toStdString();
    EXPECT_TRUE(backend.requestsTo("/g/3.mov").size() == 1u) << "a server path is joined to the file server";
}

TEST_F(UserTemplatesTest, SixSlowDownloadsRunThreeAtATimeAndAllSucceeding)
{
    Json list = Json::array();
    for (int i = 1; i <= 6; ++i) {
        // 6000 bytes in pieces of 1000 with 60 ms pauses make each download last about a third of
        // a second, long enough for several to overlap.
        FakeResponse slow = FakeResponse::bytes(std::string(6000, char('a' + i)));
        slow.chunkBytes = 1000;
        slow.chunkPauseMs = 60;
        backend.on("GET", "/slow/" + std::to_string(i) + ".mp4", slow);
        list.push_back(tplRecord(i, fileUrl("/slow/" + std::to_string(i) + ".mp4")));
    }
    serve(list);
    ASSERT_TRUE(opened(6));
    screen->selectAllOrClear();
    // Both records start afresh here, so that the requests made while opening the screen do not
    // count towards the largest number in flight.
    backend.clearRequests();
    backend.resetMaxInFlight();
    auto run = screen->downloadSelectedGfx();
    ASSERT_TRUE(waitUntil([&] { return !screen->downloading(); }, 15000));
    // Three at a time is the limit that must hold. The lower bound only shows that downloads
    // overlap, as a slow machine may not reach three at once.
    EXPECT_LE(backend.maxInFlight(), 3);
    EXPECT_GE(backend.maxInFlight(), 2);
    EXPECT_TRUE(noticeIs(QStringLiteral("6 ready on this computer"), false));
    // A batch without failures clears the selection, in contrast to one with a failure, which
    // keeps it for another try.
    EXPECT_TRUE(screen->selection().isEmpty());
    EXPECT_EQ(gfxFiles().size(), 6);
}

TEST_F(UserTemplatesTest, RedownloadsReportOnlyWhatTheBackendConfirms)
{
    serve(Json::array({tplRecord(5, "media/g5.mp4")}));
    ASSERT_TRUE(opened(1));
    // An accepted reply with had_error is still shown as an error. A refusal without a message
    // falls back to the text "Done", also as an error.
    struct Case {
        Json reply;
        QString text;
        bool error;
    } cases[] = {
        {{{"status", true}, {"message", "Fetched"}}, "Fetched", false},
        {{{"status", true}, {"had_error", true}, {"message", "GFX missing"}}, "GFX missing", true},
        {{{"status", false}}, "Done", true},
    };
    for (const Case& c : cases) {
        backend.on("POST", tplApi("admin/redownload_template_assets"), FakeResponse::json(c.reply));
        // Taken before the click, so that a quick reload is not missed.
        const size_t before = loads();
        chooseFromMenu(screen->findChild<QWidget*>(QStringLiteral("templateCard_5")), QStringLiteral("redownload"));
        // All three outcomes reload the list, the refused one included. The wait for the card
        // matters too, since the next round opens its menu again.
        ASSERT_TRUE(waitUntil([&] { return loads() > before && screen->templateCount() == 1; })) << c.reply.dump();
        EXPECT_TRUE(noticeIs(c.text, c.error)) << c.reply.dump();
        EXPECT_EQ(Json::parse(backend.requestsTo(tplApi("admin/redownload_template_assets")).back().body), Json({{"template_id", 5}}));
    }

    // A refused "all": the failure, no result dialog, no reload.
    backend.on("POST", tplApi("admin/redownload_user_assets"), FakeResponse::json({{"status", false}}));
    // Kept for both runs below: the refused one adds no load, so the close of the second must
    // bring the count to exactly one more.
    const size_t before = loads();
    // The task stays open until the confirmation is answered, so it is started here without
    // waiting for its end.
    auto all = screen->redownloadAll();
    ASSERT_TRUE(answerConfirm(QStringLiteral("Redownload")));
    ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Could not redownload"), true); }));
    EXPECT_FALSE(screen->findChild<QDialog*>(QStringLiteral("redownloadCompleteDialog")));
    // The notice has already been shown at this point, so the refusal has been handled when the
    // count is compared.
    EXPECT_EQ(loads(), before);
    EXPECT_EQ(Json::parse(backend.requestsTo(tplApi("admin/redownload_user_assets")).back().body), Json({{"user_id", 7}}));

    // Done with errors: each listed, then Close reloads.
    backend.on("POST", tplApi("admin/redownload_user_assets"),
               FakeResponse::json({{"status", true}, {"message", "2 fetched"}, {"results", {{"errors", {"t9: thumb 404"}}}}}));
    auto again = screen->redownloadAll();
    ASSERT_TRUE(answerConfirm(QStringLiteral("Redownload")));
    QDialog* done = nullptr;
    // The dialog must be both found and visible, since the Close button in it is clicked next.
    ASSERT_TRUE(waitUntil([&] {
        done = screen->findChild<QDialog*>(QStringLiteral("redownloadCompleteDialog"));
        return done && done->isVisible();
    }));
    EXPECT_EQ(done->findChild<QLabel*>(QStringLiteral("redownloadErrorsHeading"))->text(), QStringLiteral("Errors (1):"));
    // Each error of the reply becomes a line with a bullet in front.
    EXPECT_EQ(done->findChild<QLabel*>(QStringLiteral("redownloadErrors"))->text(), QStringLiteral("\u2022 t9: thumb 404"));
    done->findChild<QPushButton*>(QStringLiteral("redownloadClose"))->click();
    EXPECT_TRUE(waitUntil([&] { return loads() == before + 1; }));
}

TEST_F(UserTemplatesTest, ARefusedDeleteShowsWhyAndReloadsNothing)
{
    serve(Json::array({tplRecord(8, "")}));
    ASSERT_TRUE(opened(1));
    backend.on("DELETE", tplApi("admin/user_template/8"), FakeResponse::json({{"status", false}, {"message", "Template in use"}}));
    // A refused delete leaves the card in place without a new load, which is why the same card can
    // be used again below.
    const size_t before = loads();
    chooseFromMenu(screen->findChild<QWidget*>(QStringLiteral("templateCard_8")), QStringLiteral("delete"));
    ASSERT_TRUE(answerConfirm(QStringLiteral("Delete")));
    ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Template in use"), true); }));
    EXPECT_EQ(loads(), before);

    backend.on("DELETE", tplApi("admin/user_template/8"), FakeResponse::json({{"status", true}}));
    // Both replies are in place before the second try: the delete succeeds, and the load after it
    // finds no templates left.
    serve(Json::array());
    chooseFromMenu(screen->findChild<QWidget*>(QStringLiteral("templateCard_8")), QStringLiteral("delete"));
    ASSERT_TRUE(answerConfirm(QStringLiteral("Delete")));
    ASSERT_TRUE(waitUntil([&] { return screen->listState()->state() == ListState::State::empty; }));
    EXPECT_TRUE(noticeIs(QStringLiteral("Deleted"), false));
}

TEST_F(UserTemplatesTest, AddAndEditOpenTheEditorAndOnlyASaveReloads)
{
    serve(Json::array({tplRecord(3, "")}));
    // The editor opens as a page of a Navigator, so this test builds its own instead of using the
    // fixture's screen. As a local object it is gone before TearDown resets the services.
    Navigator nav;
    nav.resize(1000, 700);
    auto* page = new UserTemplatesScreen(7, QStringLiteral("Asha"));
    nav.push(page);
    nav.show();
    ASSERT_TRUE(waitUntil([&] { return page->templateCount() == 1; }));
    // The first round goes through the add button and leaves without saving, the second through
    // the card's "edit" and saves.
    for (const bool saved : {false, true}) {
        const size_t before = loads();
        if (saved)
            chooseFromMenu(page->findChild<QWidget*>(QStringLiteral("templateCard_3")), QStringLiteral("edit"));
        else
            page->findChild<QPushButton*>(QStringLiteral("addTemplateButton"))->click();
        TemplateEditorScreen* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = qobject_cast<TemplateEditorScreen*>(nav.currentPage())) != nullptr; }));
        // Takes the place of the editor's own way out: the value handed back tells the page below
        // whether anything was saved.
        nav.popWithResult(editor, saved);
        ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == page; }));
        if (saved)
            EXPECT_TRUE(waitUntil([&] { return loads() == before + 1; }));
        else
            EXPECT_EQ(loads(), before);
    }
}

TEST_F(UserTemplatesTest, ImportFromTheOldAppGoesToThisUserAndItsCloseReloadsPageOne)
{
    // Served as page 2 of 3, so that the request for page 1 at the end cannot be mistaken for a
    // reload of the page on show.
    serve(Json::array({tplRecord(3, "")}), 2, 3);
    backend.on("GET", tplApi("admin/import_user_preview"),
               FakeResponse::json({{"status", true}, {"templates", {{{"name", "Old"}, {"thumbnail_url", nullptr}}}}}));
    backend.on("POST", tplApi("admin/import_user_templates"), FakeResponse::json({{"status", true}, {"results", {{"success", 1}}}}));
    ASSERT_TRUE(opened(1));
    screen->findChild<QToolButton*>(QStringLiteral("importOldButton"))->click();
    auto* dialog = screen->findChild<ImportOldTemplatesDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Text that is no number is turned down with a notice before the valid id is tried.
    dialog->idField()->setText(QStringLiteral("abc"));
    testsupport::run(dialog->fetchPreview());
    EXPECT_TRUE(noticeIs(QStringLiteral("Enter a valid ID"), true));
    dialog->idField()->setText(QStringLiteral("5"));
    // The preview has to come first, because the import names the chosen templates by their
    // position in it; the only one here is at index 0.
    testsupport::run(dialog->fetchPreview());
    testsupport::run(dialog->runImport());
    // The outer parentheses are needed: commas inside bare braces would split the macro's
    // arguments.
    EXPECT_EQ(backend.requestsTo(tplApi("admin/import_user_templates")).back().json(),
              (Json{{"old_id", 5}, {"user_id", 7}, {"indices", {0}}}));
    // Taken after the import, so the one further load comes from closing the dialog.
    const size_t before = loads();
    dialog->closeWithReload();
    ASSERT_TRUE(waitUntil([&] { return loads() == before + 1; }));
    EXPECT_EQ(backend.requestsTo(tplApi("admin/user_templates")).back().param("page"), "1");
}

// ---- sharing and moving ----

namespace {
// One entry of the access list. The login id is made from the name by adding "@desk", so the two
// never read the same.
Json shareRow(long long id, const std::string& name)
{
    return {{"target_user_id", id}, {"name", name}, {"login_id", name + "@desk"}};
}

// Waits for a visible widget of that type and name and gives null if none comes. The name is
// needed because sharing and moving use the same class. All widgets are searched, as a dialog may
// sit inside a window instead of being one.
template <typename T>
T* shownDialog(const char* name)
{
    T* found = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && w->objectName() == QLatin1String(name))
                found = t;
        return found != nullptr;
    });
    return found;
}
} // namespace

TEST_F(UserTemplatesTest, TheShareBarCountsAndTheDialogGivesAccess)
{
    serve(Json::array({tplRecord(1, "")}));
    backend.on("GET", tplApi("admin/template_shares"), FakeResponse::json({{"status", true}, {"shares", {shareRow(21, "Ravi")}}}));
    ASSERT_TRUE(opened(1));
    // The bar gets its count from a request of its own, separate from the list, so it is waited
    // for separately.
    ASSERT_TRUE(waitUntil([&] { return screen->shareBarText() == QLatin1String("1 user has access"); }));

    // Taps while the list is on its way open one dialog.
    FakeResponse late = FakeResponse::json({{"status", true}, {"shares", {shareRow(21, "Ravi")}}});
    // Keeps the reply on its way while the three clicks follow each other; an immediate reply
    // could open the dialog between them.
    late.delayMs = 300;
    backend.on("GET", tplApi("admin/template_shares"), late);
    backend.clearRequests();
    auto* bar = screen->findChild<QPushButton*>(QStringLiteral("userTemplatesShareBar"));
    bar->click();
    bar->click();
    bar->click();
    auto* dialog = shownDialog<TemplateShareDialog>("templateShareDialog");
    ASSERT_TRUE(dialog);
    // One request for three clicks shows that the later ones were dropped, not queued.
    EXPECT_EQ(backend.requestsTo(tplApi("admin/template_shares")).size(), 1u);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("shareHeading"))->text(), QStringLiteral("Users with access (1)"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("shareCheck"))->property("variant").toString(), QStringLiteral("outlined"));

    // Empty text, letters, zero and a negative number: an id must be a number above zero, and
    // spaces around it do not help.
    for (const char* bad : {"", "ab", "0", " -3 "}) {
        dialog->idField()->setText(QLatin1String(bad));
        testsupport::run(dialog->lookup());
        EXPECT_EQ(dialog->message(), QStringLiteral("Enter a valid user ID")) << bad;
    }
    // None of the four got as far as the backend.
    EXPECT_TRUE(backend.requestsTo(tplApi("admin/template_share_lookup")).empty());

    // The owner's own id goes to the backend, which answers for it.
    backend.on("GET", tplApi("admin/template_share_lookup"), FakeResponse::json({{"status", false}, {"message", "That is the owner"}}));
    // The spaces are trimmed, so the request carries "7". Unlike the move below, sharing does not
    // compare the id with the owner's.
    dialog->idField()->setText(QStringLiteral(" 7 "));
    testsupport::run(dialog->lookup());
    EXPECT_EQ(dialog->message(), QStringLiteral("That is the owner"));
    EXPECT_EQ(backend.requestsTo(tplApi("admin/template_share_lookup")).back().param("target_user_id"), "7");

    // The id comes as text in this reply and still goes out as the number 33 when access is given.
    backend.on("GET", tplApi("admin/template_share_lookup"),
               FakeResponse::json({{"status", true}, {"user", {{"id", "33"}, {"name", "Meera"}, {"login_id", "meera"}}}}));
    dialog->idField()->setText(QStringLiteral("33"));
    testsupport::run(dialog->lookup());
    ASSERT_TRUE(dialog->hasFoundUser());
    backend.on("POST", tplApi("admin/template_share_add"), FakeResponse::json({{"status", true}}));
    // Scripted before the grant, which reads the access list again and so finds two users.
    backend.on("GET", tplApi("admin/template_shares"),
               FakeResponse::json({{"status", true}, {"shares", {shareRow(21, "Ravi"), shareRow(33, "Meera")}}}));
    testsupport::run(dialog->grant());
    EXPECT_EQ(Json::parse(backend.requestsTo(tplApi("admin/template_share_add")).back().body),
              Json({{"user_id", 7}, {"target_user_id", 33}}));
    // After a grant the found user and the field are cleared, which leaves the dialog ready for
    // another id.
    EXPECT_FALSE(dialog->hasFoundUser());
    EXPECT_TRUE(dialog->idField()->text().isEmpty());
    EXPECT_EQ(dialog->shareCount(), 2);
    EXPECT_TRUE(noticeIs(QStringLiteral("Access given"), false));
    EXPECT_TRUE(testsupport::saveShot(dialog, QStringLiteral("user_templates_share_dialog")));
    // A tap outside the card closes it as "Close" does.
    dialog->clickAt(QPoint(3, 3));
    // The bar takes over the new count after the dialog closes, this time in the plural.
    ASSERT_TRUE(waitUntil([&] { return screen->shareBarText() == QLatin1String("2 users have access"); }));
}

TEST_F(UserTemplatesTest, AMoveChecksTheOwnerLocallyConfirmsAndReloadsPageOne)
{
    // Opened as page 2 of 2, so that the reload of page 1 after the move can be told apart.
    serve(Json::array({tplRecord(1, "")}), 2, 2);
    ASSERT_TRUE(opened(1));
    auto* moveButton = screen->findChild<QToolButton*>(QStringLiteral("moveTemplatesButton"));
    ASSERT_TRUE(moveButton) << "an administrator sees the move";
    moveButton->click();
    auto* dialog = shownDialog<TemplateShareDialog>("templateMoveDialog");
    ASSERT_TRUE(dialog);
    // The owner's own id is answered in the dialog without a request, since a move from a user to
    // the same user changes nothing.
    dialog->idField()->setText(QStringLiteral("7"));
    testsupport::run(dialog->lookup());
    EXPECT_EQ(dialog->message(), QStringLiteral("This user already owns these templates"));
    EXPECT_TRUE(backend.requestsTo(tplApi("admin/template_share_lookup")).empty());

    backend.on("GET", tplApi("admin/template_share_lookup"),
               FakeResponse::json({{"status", true}, {"user", {{"id", 40}, {"name", "Kiran"}, {"login_id", "kiran"}, {"user_type", ""}}}}));
    dialog->idField()->setText(QStringLiteral("40"));
    testsupport::run(dialog->lookup());
    // With an empty user_type and no role in the reply, the third line reads "MASTER · User".
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("shareFoundText"))->text(), QStringLiteral("Kiran\nkiran\nMASTER \u00b7 User"));
    EXPECT_TRUE(testsupport::saveShot(dialog, QStringLiteral("user_templates_move_dialog")));

    // A refusal stays in the dialog.
    backend.on("POST", tplApi("admin/template_move"), FakeResponse::json({{"status", false}}));
    // Started without run(), which would wait for the end of a task that itself waits for the
    // confirmation answered on the next line.
    auto refused = dialog->move();
    ASSERT_TRUE(answerConfirm(QStringLiteral("Move")));
    // Waiting for busy() to end as well matters, because the second move starts from the same
    // dialog. The refusal had no message, so the dialog shows its own text.
    ASSERT_TRUE(waitUntil([&] { return dialog->message() == QLatin1String("Could not move the templates") && !dialog->busy(); }));

    backend.on("POST", tplApi("admin/template_move"), FakeResponse::json({{"status", true}, {"message", "3 moved"}}));
    // Sets loads() back to 0, so the single load waited for below is the one after the move.
    backend.clearRequests();
    auto moving = dialog->move();
    ASSERT_TRUE(answerConfirm(QStringLiteral("Move")));
    ASSERT_TRUE(waitUntil([&] { return loads() == 1; }));
    EXPECT_EQ(Json::parse(backend.requestsTo(tplApi("admin/template_move")).back().body), Json({{"user_id", 7}, {"target_user_id", 40}}));
    EXPECT_EQ(backend.requestsTo(tplApi("admin/user_templates")).back().param("page"), "1");
    EXPECT_TRUE(noticeIs(QStringLiteral("3 moved"), false));
}

// ---- on a real X server: the player and the pictures ----

namespace {
// Makes a test clip of one second, 25 frames at 320 by 180, and returns its bytes. The faststart
// flag puts the index at the front of the file, so that playing can begin before all of it has
// arrived.
std::string makeH264Clip(const testsupport::IsolatedHome& home)
{
    const QString path = home.path("clip.mp4");
    const int rc = QProcess::execute(QStringLiteral("ffmpeg"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=s=320x180:r=25:d=1"),
                                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                      QStringLiteral("yuv420p"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), path});
    QFile f(path);
    // ffmpeg missing or failing gives a code other than 0 and so an empty string, which the caller
    // turns into a failed test.
    if (rc != 0 || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}
} // namespace

TEST_F(UserTemplatesTest, GfxVideoPlaysLoopsAndReportsAMissingFileShotsOnXvfb)
{
    const std::string clip = makeH264Clip(home);
    ASSERT_FALSE(clip.empty());
    backend.on("GET", "/v/clip.mp4", FakeResponse::bytes(clip, "video/mp4"));
    // The same clip again, so that the two addresses differ only in how the server sends it.
    FakeResponse noRange = FakeResponse::bytes(clip, "video/mp4");
    noRange.unannounced = true; // chunked: no length, so no byte ranges either
    backend.on("GET", "/v/plain.mp4", noRange);
    backend.on("GET", "/v/missing.mp4", FakeResponse::text("gone", 404));
    host = std::make_unique<QWidget>();
    host->resize(900, 640);
    host->show();

    // A busy machine plays the streamed clip slower than real time. On loaded test runs
    // the player has sat loaded at 0 ms for a minute on the stream without a length
    // (the failure message says where it stood); a user would close and open the
    // dialog again, and so does the test, up to three times in the house's 60 s.
    for (const char* path : {"/v/clip.mp4", "/v/plain.mp4"}) {
        GfxVideoDialog* dialog = nullptr;
        // Uses dialog without a null check, so it may only be called once a dialog exists; the
        // loop below tests for that first.
        const auto playing = [&] {
            return dialog->face() == GfxVideoDialog::Face::playing && dialog->player() && dialog->player()->position() > 400;
        };
        for (int attempt = 0; attempt < 3 && !(dialog && playing()); ++attempt) {
            // Null in the first round, where delete does nothing; later it removes the dialog that
            // did not get going.
            delete dialog;
            dialog = new GfxVideoDialog(QString::fromStdString(fileUrl(path)), QStringLiteral("Breaking band"), host.get());
            dialog->open();
            // The result is not used, as the loop condition and the assertion below ask again.
            // Three tries of 20 s make up the 60 s.
            waitUntil(playing, 20000);
        }
        // May be null if the player never came up, so the message checks it before each use.
        const QMediaPlayer* player = dialog->player();
        ASSERT_TRUE(playing()) << path << ": face " << int(dialog->face()) << ", status "
                               << (player ? int(player->mediaStatus()) : -1) << ", state "
                               << (player ? int(player->playbackState()) : -1) << ", at "
                               << (player ? player->position() : -1) << " ms, passes " << dialog->passCount()
                               << ", reopens " << dialog->reopenCount() << ", requests "
                               << backend.requestsTo(path).size() << ", error '"
                               << (player ? player->errorString().toStdString() : std::string()) << "'";
        if (std::string(path) == "/v/clip.mp4") {
            EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("user_templates_video_playing")));
        }
        // Past the end it starts over, whether or not the server can seek.
        ASSERT_TRUE(waitUntil([&] { return dialog->passCount() >= 1 && dialog->player() && dialog->player()->position() > 0 &&
                                           dialog->player()->position() < 300; }, 30000))
            << path;
        EXPECT_EQ(dialog->face(), GfxVideoDialog::Face::playing) << path;
        dialog->reject();
        // Closing releases the player at once, before the dialog itself is deleted.
        EXPECT_EQ(dialog->player(), nullptr);
        delete dialog;
    }

    // A file the server does not have ends on the failed face with a readable text, within 30 s.
    auto* missing = new GfxVideoDialog(QString::fromStdString(fileUrl("/v/missing.mp4")), QStringLiteral("Gone"), host.get());
    missing->open();
    ASSERT_TRUE(waitUntil([&] { return missing->face() == GfxVideoDialog::Face::failed; }, 30000));
    EXPECT_EQ(missing->findChild<QLabel*>(QStringLiteral("gfxVideoError"))->text(), QStringLiteral("Could not play this file"));
    delete missing;

    // Closed before it is ready: the player goes with it and nothing plays.
    auto* early = new GfxVideoDialog(QString::fromStdString(fileUrl("/v/clip.mp4")), QStringLiteral("Early"), host.get());
    // No events run between opening and closing, so the dialog is closed while the clip is still
    // on its way.
    early->open();
    early->reject();
    EXPECT_EQ(early->player(), nullptr);
    delete early;

    // Only web addresses reach the player.
    auto* local = new GfxVideoDialog(QStringLiteral("file:///etc/hostname"), QStringLiteral("Local"), host.get());
    local->open();
    // Checked without any wait: the refusal stands as soon as open() returns.
    EXPECT_EQ(local->face(), GfxVideoDialog::Face::failed);
    delete local;
}

TEST_F(UserTemplatesTest, ScreenAndDownloadShotsOnXvfb)
{
    // The cards are chosen for the picture: an mp4 address only, a chroma key, a GFX marked
    // missing, and a record with neither thumbnail nor GFX.
    Json list = Json::array({tplRecord(11, "", {{"name", "Morning headline band"}, {"image_exists", 1}, {"gfx_mp4", "v/clip.mp4"}}),
                             tplRecord(12, "slow/12.mp4", {{"name", "Election ticker"}, {"gfx_key_type", "chroma"}}),
                             tplRecord(13, "slow/13.mp4", {{"name", "Weather strip"}, {"gfx_exists", false}}),
                             tplRecord(14, "", {{"name", "Plain lower third"}, {"image_path", ""}})});
    for (int i : {12, 13}) {
        FakeResponse slow = FakeResponse::bytes(std::string(8000, 'x'));
        slow.chunkBytes = 1000;
        // Each file goes out in eight pieces, so number 12 takes about 0.3 s and number 13 about 3
        // s. That leaves a wide gap in which exactly one is finished.
        slow.chunkPauseMs = i == 12 ? 40 : 400;
        backend.on("GET", "/slow/" + std::to_string(i) + ".mp4", slow);
    }
    // The middle page of three, so that the pager in the picture has pages on both sides.
    serve(list, 2, 3);
    open();
    screen->resize(1000, 640);
    ASSERT_TRUE(waitUntil([&] { return screen->templateCount() == 4; }));
    // Ticks every card but the last, which leaves one unselected card in the picture.
    for (QCheckBox* tick : screen->findChildren<QCheckBox*>(QStringLiteral("templateTick")))
        if (tick->parentWidget()->objectName() != QLatin1String("templateCard_14"))
            tick->setChecked(true);
    testsupport::waitForPictures(screen.get());
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("user_templates_selection")));
    auto run = screen->downloadSelectedGfx();
    GfxBatchDownloadDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = screen->findChild<GfxBatchDownloadDialog*>();
        // Three cards are ticked but the total is 2, because the first has only an mp4 address and
        // no gfx_path to download.
        return dialog && dialog->countText() == QLatin1String("1 of 2");
    }, 10000));
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("user_templates_download_midway")));
    // The slow file has to finish before the test ends, so that no download is still running when
    // TearDown resets the services.
    ASSERT_TRUE(waitUntil([&] { return !screen->downloading(); }, 15000));
}
