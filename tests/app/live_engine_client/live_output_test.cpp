// Where the show goes, against the fake live engines and the fake backend on 127.0.0.1:
// the stream targets and platform links, the multistream choice and its file, the
// output settings (stored quality, bitrate words, output size changes) and the go-live
// sheet driven through its steps.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QApplication>
#include <QTest>


#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/env.h"
#include "app/config/zq_colors.h"
#include "app/screens/live_quality_settings_screen.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/go_live_sheet.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/output_settings_page.h"
#include "app/screens/live_studio/output/output_settings_panel.h"
#include "app/screens/live_studio/output/pc_multistream.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/live/live_project_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/facebook_connect_card.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/navigator.h"
#include "engine_qt/embedding.h"
#include "on_fake_engines.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/fake_live_engine.h"
#include "support/ink_contrast.h"
#include "support/isolated_home.h"
#include "support/dark_look.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using testsupport::FakeResponse;
using testsupport::run;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;
using Field = GoLiveSheet::Field;

namespace {

// Tests build a real studio screen over scripted engine replies and canned HTTP answers, change
// its output objects directly or by synthetic clicks, and read the result from fields, widgets,
// stored settings or grabbed pixels. open() has to come first: it creates the project, the screen,
// the output and the hooks that record questions and the sheet. openSheet() then starts the
// go-live question as a coroutine, and answered() waits for its outcome. The fixture holds one
// sheet, one answer and one task, so a test ends its first sheet before it opens another. TearDown
// closes a sheet that is still open before the screen goes.
constexpr const char* kApi = "/v19/index.php/";

// The path comes without a leading slash, because the prefix already ends in one: "youtube/status"
// becomes "/v19/index.php/youtube/status". Replies are registered and requests are counted under
// this full path.
std::string api(const char* path)
{
    return std::string(kApi) + path;
}

// The services used here are process-wide singletons. SetUp points them at this test's own backend
// and TearDown resets them, so that an address or a session from one test does not reach the next.
class LiveOutputTest : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        // The backend starts first because the next line needs its address. A failed start is a
        // fatal assertion, since no later step could work without it.
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        // The API log lines are collected in console, where the test on stored targets later looks
        // for keys and addresses that must not be logged.
        ApiService::instance().setLogSinkForTesting([this](const QString& line) { console << line; });
        AuthService::instance().resetForTesting();
        using Answer = testsupport::FakeLiveChannel::Answer;
        // Four replies are queued because one test can start the preview more than once: the
        // output size test changes the quality and the orientation after the first start.
        fake.script("startPreview", {Answer::of(int64_t(7)), Answer::of(int64_t(7)), Answer::of(int64_t(7)),
                                     Answer::of(int64_t(7))});
    }
    // The order matters: close the sheet, let its coroutine finish, destroy the screen, then reset
    // the services. done() is used rather than reject(), because on a later step reject() goes one
    // step back and leaves the sheet open.
    void TearDown() override
    {
        if (sheet)
            sheet->done(QDialog::Rejected);
        // going is empty when no sheet was opened. Otherwise the coroutine still works on the
        // output attached to the screen, so it gets up to three seconds to write its answer before
        // the screen is destroyed. An answer that is already there ends the wait at once.
        if (going)
            waitUntil([&] { return answer->has_value(); }, 3000);
        // The screen goes while the services it was built on still stand. In the test that hands
        // the screen to a navigator this pointer is already null, and the reset does nothing.
        screen.reset();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Builds the whole chain a test works on: a stored project with one scene per orientation, the
    // screen, then the output attached to it. Until this has run, output is null, so targets() and
    // openSheet() cannot be used.
    LiveOutput& open()
    {
        SceneBook book;
        book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"))}, 0);
        book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
        // The project is created before the screen because the screen is given only its id and has
        // to find the scenes under it.
        project = run(LiveProjectService::create(QStringLiteral("Evening"), book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
        EXPECT_TRUE(waitUntil([&] { return screen->opened(); }));
        output = LiveOutput::attach(screen.get());
        // Takes the place of the question dialog: every question is answered with yes at once, so
        // a disconnect runs through without a click. The title and the widget it was asked at are
        // kept for the tests to check; the body text is ignored.
        output->targets().confirm = [this](QWidget* at, QString title, QString) -> QCoro::Task<bool> {
            asked << title;
            askedAt = at;
            co_return true;
        };
        // The cast gives null for a widget of another type, so only a real go-live sheet ends the
        // wait in openSheet().
        output->sheetShown = [this](QWidget* shown) { sheet = qobject_cast<GoLiveSheet*>(shown); };
        // The start loads (stored targets, both statuses) end before a test acts.
        waitUntil([&] { return output->targetsLoaded(); }, 10000);
        testsupport::drawQueued();
        return *output;
    }
    StreamTargets& targets() { return output->targets(); }

    // Opens the go-live sheet; its answer arrives in `answer`.
    GoLiveSheet& openSheet()
    {
        // Cleared so that the wait below is ended by the new sheet and not by a pointer to the
        // previous one, which may still exist for a while after it closed.
        sheet = nullptr;
        // Each sheet gets a fresh slot, shared with its coroutine. An earlier coroutine that ended
        // late would write into its own old slot, so it could not be taken for the answer of this
        // sheet.
        answer = std::make_shared<std::optional<bool>>();
        // The output and the slot are passed as parameters and not captured. A coroutine copies
        // its parameters into its frame, while captures live in the lambda object, which is gone
        // at the end of this statement, long before the user answers.
        going.emplace([](LiveOutput* o, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
            auto asking = o->confirmLiveDestination();
            *out = co_await asking;
        }(output, answer));
        // The sheetShown hook set in open() fills sheet while the wait runs the event loop.
        EXPECT_TRUE(waitUntil([&] { return sheet != nullptr; }));
        return *sheet;
    }
    // True stands for going live and false for a cancelled sheet. The && keeps the empty optional
    // from being read after a timeout, so a sheet that stays open fails the check whichever answer
    // was expected.
    bool answered(bool expected)
    {
        return waitUntil([&] { return answer->has_value(); }, 5000) && **answer == expected;
    }
    // The three flags cover the channel status, the key fetch and the Page list. Call it after the
    // press that starts a request and before reading the step: with no flag set it returns at
    // once.
    bool settled(GoLiveSheet& s) { return waitUntil([&] { return !s.busy && !s.keyFetching && !s.pagesLoading; }, 5000); }
    void flushSettings() { run(AtomicJsonFile::flush(SettingsService::settingsFile())); }
    // Reads the file as it lies on disk, after waiting for pending writes, so it shows the stored
    // form and not what the getters make of it. A file that cannot be opened gives an empty
    // string.
    QString settingsText()
    {
        flushSettings();
        QFile f(SettingsService::settingsFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Looks up a descendant by type and object name at the moment of the call and gives null if
    // there is none; hidden widgets are found too. Tests ask again after the sheet changes, since
    // an earlier pointer may belong to a widget that was replaced.
    template <typename W>
    W* child(QWidget* in, const char* name)
    {
        return in->findChild<W*>(QString::fromLatin1(name));
    }
    // Registering again replaces the earlier reply, which lets a table of rows reuse the same
    // address with one answer after another.
    void status(const Json& youtube) { backend.on("GET", api("youtube/status"), FakeResponse::json(youtube)); }

    testsupport::FakeBackend backend;
    QStringList console;
    // Titles of the questions asked, in order; the confirm hook adds one each time.
    QStringList asked;
    QPointer<QWidget> askedAt; // where the last question was shown
    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
    // Not owned; set by open() and null before it.
    LiveOutput* output = nullptr;
    // Turns null by itself when the dialog is deleted, so TearDown can test it without knowing
    // whether the test has closed the sheet.
    QPointer<GoLiveSheet> sheet;
    // Starts with an empty slot rather than null, so it can be dereferenced even before a sheet
    // has been opened.
    std::shared_ptr<std::optional<bool>> answer = std::make_shared<std::optional<bool>>();
    std::optional<QCoro::Task<void>> going;
};

// ---- Stream targets and platform links ----

// The desk's output panel sits deep inside the studio page: its "Camera & Quality" tile
// still finds the page's navigator and opens the quality screen on it.
TEST_F(LiveOutputTest, TheDeskPanelsCameraAndQualityTileOpensTheQualityScreen)
{
    open();
    QWidget window;
    window.resize(420, 900);
    auto* nav = new Navigator(&window);
    nav->resize(420, 900);
    auto* page = new QWidget;
    auto* panel = new OutputSettingsPanel(*output, page);
    panel->resize(420, 900);
    nav->push(page);
    panel->rebuild();
    window.show();
    testsupport::drawQueued();
    // A folded section hides its tiles, so its header is clicked first. The point is halfway
    // across and 10 px below the section's top, in a section 400 px wide (200, 10), mapped to the
    // window because the click goes to the native window handle. That handle exists only after
    // show().
    for (ZqSection* section : window.findChildren<ZqSection*>())
        if (section->title() == QStringLiteral("Video") && section->isFolded())
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              section->mapTo(&window, QPoint(section->width() / 2, 10)));
    auto* tile = window.findChild<ZqTile*>(QStringLiteral("cameraQualityTile"));
    ASSERT_NE(tile, nullptr);
    // findChild also returns hidden widgets, so finding the tile does not prove that the section
    // has opened. The click needs the tile on screen.
    ASSERT_TRUE(waitUntil([&] { return tile->isVisible(); }, 2000));
    testsupport::clickThroughWindow(tile);
    // The page that holds the panel is the first entry, so a depth of 2 means that exactly one
    // screen was put on top of it.
    EXPECT_TRUE(waitUntil([&] { return nav->depth() == 2; }, 3000));
    EXPECT_EQ(window.findChildren<LiveQualitySettingsScreen*>().size(), 1);
}

// The studio can be dark while the rest of the app stays light: the labels and the hints
// of the "Server & stream key" sheet read on the sheet's ground in either studio look.
TEST_F(LiveOutputTest, TheStreamKeySheetReadsInEitherStudioLook)
{
    open();
    // Each pass builds its own window, so the widgets are created under the look being checked and
    // nothing is carried over from the other one.
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const char* name = mode == ThemeMode::dark ? "dark" : "light";
        // The app theme is light in both passes and only the studio's mode changes, which makes
        // the second pass a dark studio in a light app. window is declared after this object, so
        // it is destroyed before the look ends.
        testsupport::AppearanceScope look(AppTheme::buildLight(), mode);
        QWidget window;
        window.resize(420, 900);
        auto* panel = new OutputSettingsPanel(*output, &window);
        panel->resize(420, 900);
        panel->rebuild();
        window.show();
        testsupport::drawQueued();
        for (ZqSection* section : window.findChildren<ZqSection*>())
            if (section->title() == QStringLiteral("Destination") && section->isFolded())
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  section->mapTo(&window, QPoint(section->width() / 2, 10)));
        auto* tile = window.findChild<ZqTile*>(QStringLiteral("keyTile"));
        ASSERT_NE(tile, nullptr) << name;
        ASSERT_TRUE(waitUntil([&] { return tile->isVisible(); }, 2000)) << name;
        testsupport::clickThroughWindow(tile);
        QWidget* body = nullptr;
        // The sheet comes into being through the click, so the pointer is looked up inside the
        // wait and kept once the sheet is visible.
        ASSERT_TRUE(waitUntil([&] {
            body = window.findChild<QWidget*>(QStringLiteral("streamKeySheet"));
            return body && body->isVisible();
        }, 3000)) << name;
        testsupport::drawQueued();
        QStringList labels;
        for (const QLabel* label : body->findChildren<QLabel*>())
            labels << label->text();
        // Checked before the contrast report, because a sheet without these labels would have no
        // faults to list and would pass unnoticed.
        EXPECT_TRUE(labels.contains(QStringLiteral("Server URL")) && labels.contains(QStringLiteral("Stream key")))
            << name << ": " << labels.join(QLatin1Char('|')).toStdString();
        const testsupport::ReadingReport report = testsupport::readingFaults(&window);
        EXPECT_TRUE(report.faults.isEmpty()) << name << ": " << report.faults.join(QStringLiteral("\n")).toStdString();
    }
}

// The full-screen page follows the studio's look, which can be dark while the app stays
// light: its words, fields and the key's eye read on the page's ground in either look.
TEST_F(LiveOutputTest, TheOutputSettingsPageReadsInEitherStudioLook)
{
    open();
    // With YouTube sign-in available the page also shows its set-up row, so that row's text is
    // measured too.
    targets().ytAvailable = true;
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const char* name = mode == ThemeMode::dark ? "dark" : "light";
        testsupport::AppearanceScope look(AppTheme::buildLight(), mode);
        QWidget window;
        window.resize(900, 700);
        auto* page = new OutputSettingsPage(*output, &window);
        page->resize(900, 700);
        window.show();
        testsupport::drawQueued();
        const testsupport::ReadingReport report = testsupport::readingFaults(&window);
        EXPECT_TRUE(report.faults.isEmpty()) << name << ": " << report.faults.join(QStringLiteral("\n")).toStdString();
        // The eye is an icon: its strongest ink against the page's ground, at 3:1.
        auto* eye = page->findChild<QWidget*>(QStringLiteral("keyEye"));
        ASSERT_NE(eye, nullptr) << name;
        const QImage drawn = eye->grab().toImage();
        const QRgb ground = ZqColors::of(page).bg;
        // 1.0 is the lowest contrast two colours can have, the value for equal ones. Taking the
        // maximum over the whole icon leaves out the blended edge pixels, which are weaker than
        // the stroke itself; an icon that draws nothing stays near 1.0 and fails.
        double best = 1.0;
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                best = std::max(best, testsupport::contrastRatio(drawn.pixel(x, y), ground));
        EXPECT_GE(best, 3.0) << name << ": the key's eye";
    }
}

// The strongest ink of a tile's subtitle (right of its title) against the page's ground,
// as drawn in its window.
double subtitleInk(ZqTile* tile)
{
    // The whole window is grabbed, not the tile alone, so that the ground painted behind the tile
    // is part of the picture.
    const QImage window = tile->window()->grab().toImage();
    const ZqColors& c = ZqColors::of(tile);
    // The scan starts after a fixed 28 px (6 + 15 + 7) plus the measured title with its two
    // spaces; a title of 90 px would give x = 118. The sum has to follow the tile's layout, or the
    // stronger ink of the title would be taken for the subtitle's.
    const int from = 6 + 15 + 7 + QFontMetrics(ZqText::label(c).font).horizontalAdvance(tile->title() + "  ");
    const QPoint at = tile->mapTo(tile->window(), QPoint(0, 0));
    double best = 1.0;
    // The last 24 px are left out, so a mark at the tile's end does not count as subtitle ink. If
    // the title leaves no room, the loop does not run and the result is 1.0.
    for (int x = from; x < tile->width() - 24; ++x)
        for (int y = 0; y < tile->height(); ++y)
            best = std::max(best, testsupport::contrastRatio(window.pixel(at + QPoint(x, y)), c.bg));
    return best;
}

// A set YouTube title is the set-up row's value: it reads stronger than the other rows'
// subtitles, in either look.
TEST_F(LiveOutputTest, TheSetYoutubeTitleReadsStrongerThanTheOtherSubtitles)
{
    open();
    StreamTargets& t = targets();
    t.ytAvailable = true;
    // The title is shown only for a linked channel; without the link the row would show the words
    // that ask for one, and the first title of each pass would have nothing to prove.
    t.ytConnected = true;
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const char* name = mode == ThemeMode::dark ? "dark" : "light";
        testsupport::AppearanceScope look(AppTheme::buildLight(), mode);
        // The empty title is the counter-check: the same row must then look like the others, so
        // the difference comes from the title and not from the row.
        for (const char* title : {"Evening bulletin", ""}) {
            t.ytTitle = QString::fromLatin1(title);
            QWidget window;
            window.resize(900, 700);
            auto* page = new OutputSettingsPage(*output, &window);
            page->resize(900, 700);
            window.show();
            testsupport::drawQueued();
            auto* setup = page->findChild<ZqTile*>(QStringLiteral("youtubeSetupButton"));
            auto* quality = page->findChild<ZqTile*>(QStringLiteral("cameraQualityButton"));
            ASSERT_TRUE(setup && quality) << name;
            const double set = subtitleInk(setup), other = subtitleInk(quality);
            // Worked out from the palette, not from the picture. A measured subtitle close to it
            // shows that subtitleInk() hit the subtitle and not the title; the 0.3 leaves room for
            // smoothed letter edges.
            const double muted = testsupport::contrastRatio(ZqColors::of(page).textMuted, ZqColors::of(page).bg);
            EXPECT_NEAR(other, muted, 0.3) << name << ": the other rows keep the muted subtitle";
            // The loop's empty string ends this test of the first character. For a set title the
            // ink must be more than a quarter stronger: with others at 4.0:1 it has to exceed
            // 5.0:1.
            if (*title)
                EXPECT_GT(set, other * 1.25) << name << ": the set title reads " << set << ":1, others " << other << ":1";
            else
                EXPECT_NEAR(set, other, 0.3) << name << ": the set-up's own words are a plain subtitle";
        }
    }
}

// Each row gives youtubeRoute() one status reply and a key or none. A stored key turns "not
// available", "not connected" and "refused" into the plain route without a message; without a key
// the same replies hand back or ask to connect. The blocked quota is the exception and hands back
// even with a key.
TEST_F(LiveOutputTest, YoutubeRouteFollowsTheStatusTable)
{
    open();
    const Json connected = {{"status", true}, {"available", true}, {"connected", true}};
    struct Row {
        const char* name;
        Json reply;
        bool hasKey;
        YtRoute route;
        const char* message; // "" for none, else the start of the message
    } rows[] = {
        {"sign-in off, key", {{"status", true}, {"available", false}}, true, YtRoute::plain, ""},
        {"sign-in off, no key", {{"status", true}, {"available", false}}, false, YtRoute::handBack, "YouTube sign-in is not available"},
        {"not connected, key", {{"status", true}, {"available", true}}, true, YtRoute::plain, ""},
        {"not connected, no key", {{"status", true}, {"available", true}}, false, YtRoute::connect, "No YouTube channel"},
        {"titles missing count as available", connected, false, YtRoute::titled, ""},
        {"daily limit", {{"status", true}, {"available", true}, {"connected", true}, {"titles_available", false}, {"limit_hit", true}},
         false, YtRoute::plain, "Your daily limit"},
        {"limit and quota blocked", {{"status", true}, {"available", true}, {"connected", true}, {"titles_available", false},
          {"limit_hit", true}, {"quota_blocked", true}}, true, YtRoute::handBack, "YouTube stream is not working right now"},
        {"refused, key", {{"status", false}}, true, YtRoute::plain, ""},
        {"refused, no key", {{"status", false}}, false, YtRoute::handBack, "Could not reach YouTube"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        status(row.reply);
        // Emptied for every row, because a key left by the row before would change the route of a
        // row that is meant to have none.
        targets().platformKeys = {};
        if (row.hasKey)
            targets().platformKeys.set(QStringLiteral("youtube"), QStringLiteral("k"));
        const YtRouteAnswer got = run(targets().youtubeRoute());
        EXPECT_EQ(got.route, row.route);
        // An empty text in the table stands for no message at all. The daily limit row shows that
        // a message does not imply a failure: its route is plain and it still carries one.
        EXPECT_EQ(got.message.has_value(), *row.message != '\0');
        if (got.message) {
            EXPECT_TRUE(got.message->startsWith(QString::fromUtf8(row.message))) << got.message->toStdString();
        }
    }
    // A call that never reaches the backend: the stored key keeps YouTube usable.
    backend.stop();
    // The refused rows got a reply that said no; here nothing answers at all. Without a key the
    // user gets the reach failure, with one the plain route still works.
    targets().platformKeys = {};
    EXPECT_EQ(run(targets().youtubeRoute()).message, StreamTargets::kReachFailure);
    targets().platformKeys.set(QStringLiteral("youtube"), QStringLiteral("k"));
    EXPECT_EQ(run(targets().youtubeRoute()).route, YtRoute::plain);
}

// editUrl() and editKey() stand for typing, setKeyField() for a change made by the studio itself.
// onPlatformChanged() keeps the fields under the platform being left and fills them from the new
// one, so the walk through custom and Facebook must bring YouTube's own text back.
TEST_F(LiveOutputTest, TargetsKeepEachPlatformsTypingAndNeverStoreAKeyInClear)
{
    open();
    StreamTargets& t = targets();
    t.onPlatformChanged(QStringLiteral("youtube"));   // already current: nothing
    // The spaces are deliberate: after the trip through the other platforms the address has to
    // come back without them.
    t.editUrl(QStringLiteral(" rtmp://yt.example/live2 "));
    t.editKey(QStringLiteral("yt-secret-4711"));
    // Typed: written at once; set by the studio: written once the changes settle.
    EXPECT_FALSE(t.saveScheduled());
    EXPECT_EQ(run(SettingsService::getLiveKey()), QStringLiteral("yt-secret-4711"));
    t.setKeyField(QStringLiteral("yt-secret-4711"));
    EXPECT_TRUE(t.saveScheduled());
    t.onPlatformChanged(QStringLiteral("custom"));
    EXPECT_EQ(t.urlText, QString());                // a custom server has no default
    t.editKey(QStringLiteral("custom-secret-0815"));
    t.onPlatformChanged(QStringLiteral("facebook"));
    EXPECT_EQ(t.urlText, t.defaultIngestUrl(QStringLiteral("facebook")));
    EXPECT_TRUE(t.urlText.startsWith(QStringLiteral("rtmps://")) && t.urlText.endsWith(QStringLiteral(":443/rtmp/")));
    t.onPlatformChanged(QStringLiteral("youtube"));
    EXPECT_EQ(t.urlText, QStringLiteral("rtmp://yt.example/live2"));
    EXPECT_EQ(t.keyText, QStringLiteral("yt-secret-4711"));
    // The switches leave no save waiting, so the stored values read next are the final ones.
    EXPECT_FALSE(t.saveScheduled());

    const Json data = run(SettingsService::getLivePlatformData());
    // The custom entry is stored although its address is still empty, since a key was typed for
    // it. The empty address stands in the entry instead of being left out.
    EXPECT_EQ(data["custom"], Json({{"url", ""}, {"key", "custom-secret-0815"}}));
    EXPECT_EQ(data["youtube"]["key"], "yt-secret-4711");
    EXPECT_EQ(run(SettingsService::getLiveKey()), QStringLiteral("yt-secret-4711"));
    const QString file = settingsText();
    // The search below passes on an empty text, so the file must have content first. The getters
    // above already gave the keys in clear; only the raw file can show that they, and the address,
    // are not stored readably.
    ASSERT_FALSE(file.isEmpty());
    for (const char* secret : {"yt-secret-4711", "custom-secret-0815", "yt.example"}) {
        EXPECT_FALSE(file.contains(QString::fromLatin1(secret))) << secret;
        EXPECT_FALSE(console.join(QLatin1Char('\n')).contains(QString::fromLatin1(secret))) << secret;
    }

    // While the output runs no target changes.
    screen->state().onAir = true;
    // Both ways of changing a target are tried on air: an address and key handed in by the
    // channel, and a switch of platform. Neither may touch the platform or the key that the
    // running output uses.
    t.applyStreamTarget(QStringLiteral("rtmp://other.example/app"), QStringLiteral("other"));
    t.onPlatformChanged(QStringLiteral("custom"));
    EXPECT_EQ(t.livePlatform, QStringLiteral("youtube"));
    EXPECT_EQ(t.keyText, QStringLiteral("yt-secret-4711"));
    screen->state().onAir = false;
    // An address of another scheme from the channel is not taken.
    t.onPlatformChanged(QStringLiteral("custom"));
    t.applyStreamTarget(QStringLiteral("file:/tmp/x.flv"), QStringLiteral("fetched"));
    // The call moves from the custom server back to YouTube. The file: address is dropped and
    // YouTube's own stored address stays, while the key from the same call is taken.
    EXPECT_EQ(t.livePlatform, QStringLiteral("youtube"));
    EXPECT_EQ(t.urlText, QStringLiteral("rtmp://yt.example/live2"));
    EXPECT_EQ(t.keyText, QStringLiteral("fetched"));
}

// disconnectPlatform() asks through the confirm hook, posts the request and forgets the link only
// when the reply confirms it. A refusal has to leave the link, the key and the title untouched, so
// the user can try again.
TEST_F(LiveOutputTest, OnlyADisconnectTheBackendConfirmsForgetsTheLink)
{
    open();
    StreamTargets& t = targets();
    struct Row {
        const char* name;
        FakeResponse reply;
        // Serves twice: it is the expected return value, and it says whether the link, the key and
        // the title must be gone afterwards.
        bool ok;
        const char* toast;
    } rows[] = {
        {"refused", FakeResponse::json({{"status", false}}), false, "Couldn\u2019t disconnect. Please check your internet and try again."},
        {"refused with a reason", FakeResponse::json({{"status", false}, {"message", "Try later"}}, 500), false, "Try later"},
        {"done", FakeResponse::json({{"status", true}}), true, "YouTube disconnected. Your data has been deleted."},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set again for each row, so that every row starts from a linked channel with a key and a
        // title.
        t.ytConnected = true;
        t.ytTitle = QStringLiteral("Night news");
        t.platformKeys.set(QStringLiteral("youtube"), QStringLiteral("k1"));
        backend.on("POST", api("youtube/disconnect"), row.reply);
        EXPECT_EQ(run(t.disconnectPlatform(QStringLiteral("youtube"))), row.ok);
        // A reason sent by the backend is shown as it is, even with an HTTP 500; only a refusal
        // without one gets the fixed text about the internet.
        EXPECT_EQ(screen->lastToast(), QString::fromUtf8(row.toast));
        EXPECT_EQ(t.ytConnected, !row.ok);
        EXPECT_EQ(t.platformKeys.value(QStringLiteral("youtube")).isEmpty(), row.ok);
        EXPECT_EQ(t.ytTitle.isEmpty(), row.ok);
    }
    // value() gives an empty string when nothing was asked, so the comparison fails plainly
    // instead of reading past the end of the list.
    EXPECT_EQ(asked.value(0), QStringLiteral("Disconnect YouTube?"));
    // The last row succeeded, so the stored mark that YouTube was linked must be cleared together
    // with the link.
    EXPECT_FALSE(run(SettingsService::getLiveWasConnected(QStringLiteral("youtube"))));

    // Facebook keeps a key the user typed; one that came with the account goes.
    for (bool ownKey : {true, false}) {
        t.fbOwnKey = ownKey;
        t.fbConnected = true;
        t.fbTargetId = QStringLiteral("p1");
        t.platformKeys.set(QStringLiteral("facebook"), QStringLiteral("fbk"));
        // Called directly, without a question or a request. The chosen Page goes in both passes
        // because it belongs to the account; only the key depends on who supplied it.
        t.forgetFacebookLink();
        EXPECT_EQ(t.platformKeys.contains(QStringLiteral("facebook")), ownKey);
        EXPECT_TRUE(t.fbTargetId.isEmpty());
    }
}

// The reply says "not connected" but still names Ann. If Facebook was not linked before, the reply
// is taken as it is, and the name, key and title stay. If it was, the link was removed elsewhere,
// and even the name from this same reply is dropped.
TEST_F(LiveOutputTest, FacebookStatusForgetsARemovedLinkOnlyWhenItWasConnected)
{
    open();
    StreamTargets& t = targets();
    backend.on("GET", api("facebook/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", false}, {"user_name", "Ann"}}));
    for (bool wasConnected : {false, true}) {
        t.fbOwnKey = false;
        t.fbTitle = QStringLiteral("T");
        t.platformKeys.set(QStringLiteral("facebook"), QStringLiteral("fbk"));
        // Written before the load, because this stored mark is what tells a removed link from one
        // that was never made.
        run(SettingsService::setLiveWasConnected(QStringLiteral("facebook"), wasConnected));
        run(t.loadFacebookStatus());
        EXPECT_TRUE(t.fbAvailable);
        EXPECT_EQ(t.fbUserName, wasConnected ? QString() : QStringLiteral("Ann"));
        EXPECT_EQ(t.platformKeys.contains(QStringLiteral("facebook")), !wasConnected);
        EXPECT_EQ(t.fbTitle.isEmpty(), wasConnected);
    }
}

// A link removed outside the program is said on the Facebook card, on the desk's panel
// and on the full output settings page alike: the card that found it stays through the
// rebuild its forgetting starts.
TEST_F(LiveOutputTest, TheFacebookCardThatFoundTheLinkRemovedStaysThroughTheRebuild)
{
    open();
    StreamTargets& t = targets();
    backend.on("GET", api("facebook/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", false}}));
    // Facebook has to be the current platform for the settings to show its card.
    t.onPlatformChanged(QStringLiteral("facebook"));
    const QString removed = QStringLiteral("Facebook access was removed. Please connect again.");
    for (const bool onPage : {false, true}) {
        SCOPED_TRACE(onPage ? "page" : "panel");
        // Set again for each host: finding the link gone clears the mark, so the second host would
        // otherwise see a link that was never there and have nothing to say.
        run(SettingsService::setLiveWasConnected(QStringLiteral("facebook"), true));
        QWidget window;
        window.resize(720, 900);
        // The two classes have no common type the conditional operator could pick by itself, so
        // both sides are cast to QWidget*.
        QWidget* host = onPage ? static_cast<QWidget*>(new OutputSettingsPage(*output, &window))
                               : static_cast<QWidget*>(new OutputSettingsPanel(*output, &window));
        host->resize(720, 900);
        window.show();
        // The mark turning false is the sign that the card's status load has ended and the link
        // was forgotten. Only then is it worth looking for the line.
        ASSERT_TRUE(waitUntil([] { return !run(SettingsService::getLiveWasConnected(QStringLiteral("facebook"))); }, 5000));
        testsupport::drawQueued();
        // isHidden() asks whether the label itself was hidden. isVisible() would also be false for
        // a label inside a folded section, and the panel keeps its sections folded until they are
        // opened.
        auto saysRemoved = [&] {
            for (QLabel* label : host->findChildren<QLabel*>())
                if (label->text() == removed && !label->isHidden())
                    return true;
            return false;
        };
        EXPECT_TRUE(waitUntil(saysRemoved, 2000));
        // The rebuild must keep the card in place and not put a second one beside it.
        EXPECT_EQ(host->findChildren<FacebookConnectCard*>().size(), 1);
    }
}

// The line that says the link is gone reads on the card in either studio look.
TEST_F(LiveOutputTest, TheAccessRemovedLineReadsInEitherStudioLook)
{
    open();
    StreamTargets& t = targets();
    backend.on("GET", api("facebook/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", false}}));
    t.onPlatformChanged(QStringLiteral("facebook"));
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const char* name = mode == ThemeMode::dark ? "dark" : "light";
        testsupport::AppearanceScope look(AppTheme::buildLight(), mode);
        // Needed in each pass, since the card of the first look clears the mark when it finds the
        // link gone; the second card would then show no such line.
        run(SettingsService::setLiveWasConnected(QStringLiteral("facebook"), true));
        QWidget window;
        window.resize(420, 900);
        auto* panel = new OutputSettingsPanel(*output, &window);
        panel->resize(420, 900);
        window.show();
        FacebookConnectCard* card = nullptr;
        // isAccessRemoved() becomes true only after the card's own status request is answered. The
        // reading check would be about a different text before that.
        ASSERT_TRUE(waitUntil([&] {
            card = window.findChild<FacebookConnectCard*>();
            return card && card->isAccessRemoved();
        }, 5000)) << name;
        testsupport::drawQueued();
        for (ZqSection* section : window.findChildren<ZqSection*>())
            if (section->title() == QStringLiteral("Destination") && section->isFolded())
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  section->mapTo(&window, QPoint(section->width() / 2, 10)));
        // Looked up again after the redraw and the unfolding, in case a rebuild has put another
        // card in its place.
        card = window.findChild<FacebookConnectCard*>();
        ASSERT_TRUE(card && waitUntil([&] { return card->isVisible(); }, 2000)) << name;
        testsupport::drawQueued();
        const testsupport::ReadingReport report = testsupport::readingFaults(&window);
        // The report covers the whole window, but only faults that quote this line count here.
        for (const QString& fault : report.faults)
            EXPECT_FALSE(fault.contains(QStringLiteral("access was removed"))) << name << ": " << fault.toStdString();
    }
}

// ---- Multistream ----

TEST_F(LiveOutputTest, MultistreamFileLoadsOnceAndSavesInPlatformOrder)
{
    open();
    PcMultistream& ms = output->multistream();
    const QString path = PcMultistream::file();
    // Opening the studio writes no choice by itself; loading then ends normally with a single
    // output and no targets.
    EXPECT_FALSE(QFile::exists(path));
    run(ms.loadNow());
    EXPECT_TRUE(ms.msLoaded);
    EXPECT_FALSE(ms.msMulti);
    EXPECT_EQ(ms.summary(ms.msTargets), QStringLiteral("Pick at least two."));

    // In a valid object each entry is judged by itself: targets that are not a list come out
    // empty, while multi stays true. Text that cannot be parsed, or that is not an object, gives
    // the defaults for both.
    struct Row {
        const char* name;
        const char* text;
        bool multi;
        QStringList chosen;
    } rows[] = {
        {"foreign id dropped", R"({"multi":true,"targets":["facebook","youtube","x"]})", true,
         {QStringLiteral("facebook"), QStringLiteral("youtube")}},
        {"targets not a list", R"({"multi":true,"targets":"youtube"})", true, {}},
        {"malformed", R"({"multi":tru)", false, {}},
        {"not an object", R"([1,2])", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(path);
        // The backup goes as well, so that a row can only be answered from the text written below
        // and not from an older copy.
        QFile::remove(path + QStringLiteral(".bak"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(row.text);
        // Closing writes the buffered text out; the load that follows would otherwise read an
        // empty file.
        f.close();
        PcMultistream fresh(targets(), [] { return 2500; }, nullptr);
        run(fresh.loadNow());
        EXPECT_EQ(fresh.msMulti, row.multi);
        EXPECT_EQ(fresh.msTargets, row.chosen);
        run(fresh.loadNow());   // once per screen: a second call reads nothing
    }

    // Given in reverse on purpose: the file must list YouTube before Facebook whatever the order
    // of ticking.
    ms.msTargets = {QStringLiteral("facebook"), QStringLiteral("youtube")};
    ms.msMulti = true;
    ASSERT_TRUE(run(ms.save()));
    EXPECT_EQ(AtomicJsonFile::readSync(path), Json::parse(R"({"multi":true,"targets":["youtube","facebook"]})"));
    // Two saves started together: the last one wins.
    ms.accept({QStringLiteral("custom"), QStringLiteral("youtube")});
    ms.single();
    // accept() and single() start their saves without waiting, so the file is read only after both
    // are through.
    run(AtomicJsonFile::flush(path));
    // multi comes from single(), the later call, while the targets accepted before it are kept,
    // YouTube again moved ahead of custom.
    EXPECT_EQ(AtomicJsonFile::readSync(path), Json::parse(R"({"multi":false,"targets":["youtube","custom"]})"));
    EXPECT_FALSE(ms.multiOn());
}

TEST_F(LiveOutputTest, MultistreamReadinessAndUploadEstimate)
{
    open();
    PcMultistream& ms = output->multistream();
    StreamTargets& t = targets();
    const QStringList two = {QStringLiteral("youtube"), QStringLiteral("custom")};
    t.ytOwnKey = true;   // own key chosen but none typed, no channel
    EXPECT_EQ(ms.detail(QStringLiteral("youtube")), QStringLiteral("Not set up"));
    EXPECT_FALSE(ms.allReady(two));
    EXPECT_EQ(ms.summary(two), QStringLiteral("Set up YouTube and Custom server first."));
    t.platformKeys.set(QStringLiteral("youtube"), QStringLiteral("k"));
    // The custom server has no default address, so it needs both an address and a key. YouTube
    // became ready with the key alone.
    t.platformUrls.set(QStringLiteral("custom"), QStringLiteral("rtmp://h/app"));
    t.platformKeys.set(QStringLiteral("custom"), QStringLiteral("c"));
    EXPECT_TRUE(ms.allReady(two));
    // YouTube is ready here, but one platform is not a multistream: allReady() also asks for at
    // least two.
    EXPECT_FALSE(ms.allReady({QStringLiteral("youtube")}));
    EXPECT_EQ(ms.summary(two), QStringLiteral("Upload needed: about 6 Mbps"));
    screen->state().outputQuality = 1080;
    t.fbOwnKey = true;
    t.platformKeys.set(QStringLiteral("facebook"), QStringLiteral("f"));
    // Two outputs at the starting quality came to about 6 Mbps; three at 1080 come to 13. The
    // estimate follows both the number of outputs and the output quality.
    EXPECT_EQ(ms.uploadEstimateMbps(3), 13);
    // Facebook through the account needs a Page.
    t.fbOwnKey = false;
    t.fbAvailable = true;
    t.fbConnected = true;
    // The typed key "f" is still stored, but it does not count while the account route is chosen.
    // On that route only a chosen Page makes Facebook ready.
    EXPECT_FALSE(ms.ready(QStringLiteral("facebook")));
    t.fbTargetId = QStringLiteral("p1");
    t.fbTargetName = QStringLiteral("Harbour TV");
    EXPECT_EQ(ms.detail(QStringLiteral("facebook")), QStringLiteral("Ready \u00b7 Harbour TV"));
}

// ---- Output settings ----

TEST_F(LiveOutputTest, StoredQualityIsHeldInRangeAndBitratesReadAsWords)
{
    open();
    for (auto [key, value] : {std::pair{"live_auto_quality", "0"}, {"live_fps", "25"}, {"live_video_bitrate", "500"},
                              {"live_audio_bitrate", "32000"}})
        run(SettingsService::write(QString::fromLatin1(key), QString::fromLatin1(value)));
    // No widget is given; what matters is that the stored values are read again and the audio rate
    // is passed on to the engine.
    run(output->openCameraQuality(nullptr));
    EXPECT_FALSE(output->autoQuality);
    EXPECT_EQ(output->liveFps, 30);
    // The video bitrate is held at the nearer limit: 500 becomes 800 here, and 20000 becomes 12000
    // below. The audio rate is replaced rather than held: 32000 gives 160000, not the lowest rate
    // allowed.
    EXPECT_EQ(output->videoBitrate, 800);
    EXPECT_EQ(output->audioBitrate, 160000);
    EXPECT_EQ(fake.lastArgs("setAudioBitrate"), engine::EncodableValue(engine::EncodableMap{{"bps", int32_t(160000)}}));
    run(SettingsService::write(QStringLiteral("live_video_bitrate"), QStringLiteral("20000")));
    run(output->loadQualitySettings());
    EXPECT_EQ(output->videoBitrate, 12000);

    // Below 1000 the number stays in kbps, so 999 and 1000 test the border. From there it is Mbps
    // with at most one decimal: 1250 is rounded up to 1.3, and 3000 drops the ".0".
    for (auto [kbps, words] : {std::pair{800, "800 kbps"}, {999, "999 kbps"}, {1000, "1 Mbps"}, {1250, "1.3 Mbps"},
                               {1800, "1.8 Mbps"}, {2500, "2.5 Mbps"}, {3000, "3 Mbps"}, {12000, "12 Mbps"}})
        EXPECT_EQ(LiveOutput::bitrateLabel(kbps), QString::fromLatin1(words)) << kbps;
}

TEST_F(LiveOutputTest, OutputSizeChangesDropTextBuildsAndRestartThePreviewOffAirOnly)
{
    open();
    int forgets = 0, drops = 0;
    output->forgetTextBuilds = [&] { ++forgets; };
    output->dropTextInputs = [&] { ++drops; };
    // Depending on the start the preview may already run, so the camera is added only if it does
    // not. The count taken below then starts from a running preview.
    if (!screen->state().previewOn)
        run(screen->addCamera());
    ASSERT_TRUE(screen->state().previewOn);
    const auto starts = [&] { return fake.count("startPreview"); };
    // Earlier starts are in the count too, so the checks compare with this number and not with
    // zero.
    const int before = starts();
    output->setOutput([](LiveStudioState& s) { s.outputQuality = 1080; });
    // One change of output calls forgetTextBuilds twice and dropTextInputs once. The totals
    // further down follow from this.
    EXPECT_EQ(forgets, 2);
    EXPECT_EQ(drops, 1);
    // The count rises when the engine is called, but previewOn may come back only after the reply,
    // so both are waited for.
    EXPECT_TRUE(waitUntil([&] { return starts() == before + 1 && screen->state().previewOn; }));
    EXPECT_EQ(screen->state().outW(), 1920);

    run(screen->setOrientation(StudioOrientation::portrait));   // the shell's shape change comes here too
    EXPECT_EQ(drops, 2);
    // The long side stays 1920 when the picture is turned: it was the width in landscape and is
    // the height in portrait.
    EXPECT_EQ(screen->state().outH(), 1920);

    screen->state().onAir = true;
    output->setOutput([](LiveStudioState& s) { s.outputQuality = 720; });
    EXPECT_EQ(screen->state().outputQuality, 1080);
    // Two changes at two calls each make 4. The refused change on air adds none, so it stops
    // before any text build is forgotten.
    EXPECT_EQ(forgets, 4);
    screen->state().onAir = false;
}

// ---- The go-live sheet ----

TEST_F(LiveOutputTest, SheetHandsAnUnreachableYoutubeToTheCustomServer)
{
    open();
    GoLiveSheet& s = openSheet();
    EXPECT_EQ(s.stepTitle(), QStringLiteral("Where do you want to go live?"));
    EXPECT_EQ(s.quietLabel(), QStringLiteral("Cancel"));
    // No reply is registered for the YouTube status and no key is stored, which leaves YouTube
    // without a usable route.
    s.choose(QStringLiteral("youtube"));
    s.pressPrimary();
    ASSERT_TRUE(settled(s));
    // The sheet does not move on. It stays on the choice, selects the custom server by itself and
    // says why in the note.
    EXPECT_EQ(s.step, GoLiveStep::destination);
    EXPECT_EQ(s.platform, QStringLiteral("custom"));
    EXPECT_EQ(s.note, StreamTargets::kReachFailure);
    auto* custom = child<ZqTile>(&s, "tile_custom");
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->isSelected());

    // A "file:" address never gets past the custom step.
    s.pressPrimary();
    EXPECT_EQ(s.step, GoLiveStep::customKey);
    s.setText(Field::customUrl, QStringLiteral("file:/home/me/show.flv"));
    s.setText(Field::customKey, QStringLiteral("k"));
    // The key is filled in, so the address alone keeps the button off.
    EXPECT_FALSE(s.primaryEnabled());
    EXPECT_EQ(s.urlError(), QStringLiteral("Use an rtmp:// or rtmps:// address."));
    auto* error = child<QLabel>(&s, "urlError");
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Use an rtmp:// or rtmps:// address."));
    // One fault each: no colon after the scheme, no host between the slashes, and a scheme other
    // than rtmp or rtmps.
    for (const char* url : {"rtmp//host/app", "rtmp:///app", "http://host/app"}) {
        s.setText(Field::customUrl, QString::fromLatin1(url));
        EXPECT_FALSE(s.primaryEnabled()) << url;
    }
    // The scheme is compared without regard to case, and the address is kept as typed, as the
    // stored value at the end shows.
    s.setText(Field::customUrl, QStringLiteral("RTMP://127.0.0.1:1935/app"));
    EXPECT_TRUE(s.primaryEnabled());
    EXPECT_EQ(s.primaryLabel(), QStringLiteral("Go live"));
    s.pressPrimary();
    ASSERT_TRUE(answered(true));
    EXPECT_EQ(targets().livePlatform, QStringLiteral("custom"));
    EXPECT_EQ(targets().urlText, QStringLiteral("RTMP://127.0.0.1:1935/app"));
}

TEST_F(LiveOutputTest, ServerStepsFocusOnlyAFieldLeftToFill)
{
    using Field = GoLiveSheet::Field;
    open();
    targets().platformUrls.set(QStringLiteral("custom"), QStringLiteral("rtmp://127.0.0.1:1935/app"));
    targets().platformKeys.set(QStringLiteral("facebook"), QStringLiteral("fb-key"));
    // A field may be a frame around the real line edit, so the focus counts when it is on the
    // field itself or on anything inside it. With nothing focused the result is false.
    const auto focusIn = [](GoLiveSheet& s, Field f) {
        QWidget* focused = QApplication::focusWidget();
        QWidget* field = s.fieldWidget(f);
        return focused && field && (focused == field || field->isAncestorOf(focused));
    };
    // Real clicks are used because they move the focus as a user's would. The short spin
    // afterwards lets queued focus changes arrive before they are read.
    const auto press = [this](GoLiveSheet& s, const char* name) {
        QWidget* w = child<QWidget>(&s, name);
        EXPECT_NE(w, nullptr) << name;
        if (w)
            testsupport::clickOn(w);
        testsupport::spin(10);
    };

    GoLiveSheet& s = openSheet();
    // QApplication::focusWidget() reports only a widget in the active window, so the sheet has to
    // be activated before the focus is read.
    s.activateWindow();
    press(s, "tile_custom");
    press(s, "sheetPrimary");
    ASSERT_EQ(s.step, GoLiveStep::customKey);
    EXPECT_FALSE(focusIn(s, Field::customUrl)) << "a stored server URL takes no focus";
    // Only the address is stored and the key is still empty, yet the key takes no focus either
    // once the address is there.
    EXPECT_FALSE(focusIn(s, Field::customKey));

    // On a later step the quiet button goes back one step instead of cancelling, so the sheet is
    // on the choice of platform again.
    press(s, "sheetQuiet");
    press(s, "tile_facebook");
    press(s, "sheetPrimary");
    ASSERT_EQ(s.step, GoLiveStep::fbRoute);
    press(s, "sheetPrimary");
    ASSERT_EQ(s.step, GoLiveStep::fbKey);
    EXPECT_FALSE(focusIn(s, Field::fbKey)) << "a stored key takes no focus";
    EXPECT_FALSE(focusIn(s, Field::fbUrl));

    // With nothing stored, the field to fill first has the focus.
    press(s, "sheetQuiet");
    press(s, "sheetQuiet");
    press(s, "sheetQuiet");
    ASSERT_TRUE(answered(false));
    // What the first walk found stored is removed, so the second walk takes the same path with
    // empty fields.
    targets().platformUrls.remove(QStringLiteral("custom"));
    targets().platformKeys.remove(QStringLiteral("facebook"));
    GoLiveSheet& again = openSheet();
    again.activateWindow();
    press(again, "tile_custom");
    press(again, "sheetPrimary");
    ASSERT_EQ(again.step, GoLiveStep::customKey);
    EXPECT_TRUE(focusIn(again, Field::customUrl));
    press(again, "sheetQuiet");
    press(again, "tile_facebook");
    press(again, "sheetPrimary");
    press(again, "sheetPrimary");
    ASSERT_EQ(again.step, GoLiveStep::fbKey);
    // Facebook comes with a default address, so the key is its first field to fill; the custom
    // server has none and starts at the address.
    EXPECT_TRUE(focusIn(again, Field::fbKey));
    press(again, "sheetQuiet");
    press(again, "sheetQuiet");
    press(again, "sheetQuiet");
    EXPECT_TRUE(answered(false));
}

TEST_F(LiveOutputTest, SheetShowsTheDailyLimitAndFetchesAKeyOnlyIntoAnEmptyField)
{
    status({{"status", true}, {"available", true}, {"connected", true}, {"titles_available", false}, {"limit_hit", true},
            {"channel_title", " Harbour TV "}});
    // The reply mixes a usable key with an address of the wrong scheme, to show that each is
    // judged on its own.
    backend.on("GET", api("youtube/stream"),
               FakeResponse::json({{"status", true}, {"ingest_url", "file:/tmp/evil"}, {"stream_key", "fetched-key"}}));
    open();
    GoLiveSheet& s = openSheet();
    // YouTube is the platform selected at the start, so one press asks for its status without a
    // choice before it.
    s.pressPrimary();
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s.step, GoLiveStep::ytRoute);
    EXPECT_TRUE(s.note && s.note->startsWith(QStringLiteral("Your daily limit")));
    // With the daily limit reached, the key route is selected beforehand, and the tile for setting
    // details is shown but cannot be tapped.
    EXPECT_EQ(s.ytRoute, QStringLiteral("key"));
    auto* details = child<ZqTile>(&s, "tile_details");
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->isTappable());
    EXPECT_NE(child<QWidget>(&s, "accountFooter"), nullptr);

    // A key already typed stays.
    s.setText(Field::ytKey, QStringLiteral("typed-key"));
    s.pressPrimary();
    EXPECT_EQ(s.step, GoLiveStep::streamKey);
    // Gives an unwanted fetch time to reach the backend. Without the pause the empty request list
    // below would prove little.
    testsupport::spin(100);
    EXPECT_EQ(s.text(Field::ytKey), QStringLiteral("typed-key"));
    EXPECT_TRUE(backend.requestsTo(api("youtube/stream")).empty());
    // An empty field takes the channel's key, but not an address the engine must not open.
    s.pressQuiet();
    // The field is emptied one step earlier, because the fetch is decided when the key step is
    // entered.
    s.setText(Field::ytKey, QString());
    s.pressPrimary();
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s.text(Field::ytKey), QStringLiteral("fetched-key"));
    // The address from the reply is refused, so the default stands, and together with the fetched
    // key that is enough for the button.
    EXPECT_EQ(s.text(Field::ytUrl), targets().defaultIngestUrl(QStringLiteral("youtube")));
    EXPECT_TRUE(s.primaryEnabled());
}

TEST_F(LiveOutputTest, MultistreamDoneCommitsAndCancelKeepsOnlyWhatWasCommitted)
{
    open();
    PcMultistream& ms = output->multistream();
    GoLiveSheet& s = openSheet();
    // The sheet's fields are set directly here, so the widgets follow only after rebuild().
    s.multi = true;
    s.rebuild();
    EXPECT_EQ(child<QLabel>(&s, "msSummary")->text(), QStringLiteral("Pick at least two."));
    s.chosen = {QStringLiteral("custom"), QStringLiteral("facebook")};
    s.rebuild();
    EXPECT_FALSE(s.primaryEnabled());   // ticked but not ready
    // The label counts the ticked platforms, ready or not; readiness only decides whether the
    // button can be pressed.
    EXPECT_EQ(s.primaryLabel(), QStringLiteral("Go live on 2"));
    // The row's edit button opens the custom server's own step. From there the main button says
    // "Done" and returns to the list instead of going live.
    child<QAbstractButton>(child<QWidget>(&s, "msRow_custom"), "msEdit")->click();
    ASSERT_EQ(s.step, GoLiveStep::customKey);
    s.setText(Field::customUrl, QStringLiteral("rtmp://127.0.0.1/app"));
    s.setText(Field::customKey, QStringLiteral("ck"));
    EXPECT_EQ(s.primaryLabel(), QStringLiteral("Done"));
    s.pressPrimary();
    EXPECT_EQ(s.step, GoLiveStep::destination);
    EXPECT_EQ(targets().platformKeys.value(QStringLiteral("custom")), QStringLiteral("ck"));
    // "Done" has already stored the server's address and key, so cancelling leaves them. The
    // choice to stream to several platforms was not accepted and must leave no trace, not even a
    // file.
    s.pressQuiet();
    ASSERT_TRUE(answered(false));
    EXPECT_EQ(targets().platformUrls.value(QStringLiteral("custom")), QStringLiteral("rtmp://127.0.0.1/app"));
    EXPECT_FALSE(ms.msMulti);
    EXPECT_TRUE(ms.msTargets.isEmpty());
    EXPECT_FALSE(QFile::exists(PcMultistream::file()));

    // Accepting two ready platforms arms the multistream.
    targets().platformKeys.set(QStringLiteral("facebook"), QStringLiteral("fk"));
    GoLiveSheet& again = openSheet();
    again.multi = true;
    again.chosen = {QStringLiteral("facebook"), QStringLiteral("custom")};
    again.rebuild();
    EXPECT_TRUE(again.primaryEnabled());
    again.pressPrimary();
    ASSERT_TRUE(answered(true));
    EXPECT_TRUE(ms.multiOn());
}

TEST_F(LiveOutputTest, FacebookPageStep)
{
    backend.on("GET", api("facebook/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", true}, {"user_name", "Ann"}}));
    open();
    StreamTargets& t = targets();
    ASSERT_TRUE(t.fbConnected);
    t.fbOwnKey = false;
    // None of the Pages in the reply has this id. The three rows show what becomes of it: replaced
    // by the first Page, emptied when there is no Page, and kept when the list cannot be loaded.
    t.fbTargetId = QStringLiteral("gone");
    t.fbTargetName = QStringLiteral("Old Page");
    t.fbTitle = QStringLiteral("Night news");
    // Three entries, of which two are Pages: the one of type "user" is left out. The number 3 as
    // an id has to come through as text, since the tile names are built from it.
    const Json pages = {{"status", true},
                        {"targets", Json::array({{{"type", "user"}, {"id", "u1"}, {"name", "Ann"}},
                                                 {{"type", "page"}, {"id", "p2"}, {"name", "Harbour TV"}},
                                                 {{"type", "page"}, {"id", 3}, {"name", "Street TV"}}})}};
    struct Row {
        const char* name;
        FakeResponse reply;
        const char* pageId;
        bool nextOn;
        const char* line;   // the text shown when the list is empty
    } rows[] = {
        {"stored Page missing: the first Page", FakeResponse::json(pages), "p2", true, nullptr},
        {"no Page", FakeResponse::json({{"status", true}, {"targets", Json::array()}}), "", false,
         "You need a Facebook Page to go live. Create one on Facebook, then come back and try again."},
        {"failed load keeps the stored Page", FakeResponse::json({{"status", false}}, 500), "gone", true,
         "Going live on Old Page."},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        backend.on("GET", api("facebook/targets"), row.reply);
        GoLiveSheet& s = openSheet();
        EXPECT_EQ(s.fbRoute, QStringLiteral("connect"));
        s.choose(QStringLiteral("facebook"));
        s.pressPrimary();
        ASSERT_EQ(s.step, GoLiveStep::fbRoute);
        EXPECT_EQ(child<ZqTile>(&s, "tile_connect")->icon().glyph(), ZqIcon::Glyph::flag) << "a flag once connected";
        s.pressPrimary();
        ASSERT_EQ(s.step, GoLiveStep::fbTarget);
        ASSERT_TRUE(settled(s));
        EXPECT_EQ(s.pageId, QString::fromLatin1(row.pageId));
        for (const GoLiveSheet::FbPage& page : s.pages)
            EXPECT_EQ(child<ZqTile>(&s, ("tile_" + page.id.toStdString()).c_str())->icon().glyph(), ZqIcon::Glyph::flag);
        EXPECT_EQ(s.primaryEnabled(), row.nextOn);
        if (row.line)
            EXPECT_EQ(child<QLabel>(&s, "pagesNote")->text(), QString::fromLatin1(row.line));
        else
            EXPECT_EQ(s.pages.size(), 2u);
        // A rejected sheet does not write its Page back. That is why the third row still finds
        // "gone" stored, although the first one had moved on to "p2".
        s.done(QDialog::Rejected);
        ASSERT_TRUE(answered(false));
    }

    // Disconnecting from the Page step goes back to signing in with nothing kept.
    backend.on("GET", api("facebook/targets"), FakeResponse::json(pages));
    backend.on("POST", api("facebook/disconnect"), FakeResponse::json({{"status", true}}));
    GoLiveSheet& s = openSheet();
    s.choose(QStringLiteral("facebook"));
    // The first press leads from the platforms to the route, the second from the route to the
    // Pages, whose load is then waited for.
    s.pressPrimary();
    s.pressPrimary();
    ASSERT_TRUE(settled(s));
    run(s.disconnectFacebook());
    EXPECT_EQ(s.step, GoLiveStep::fbConnect);
    EXPECT_TRUE(s.pageId.isEmpty() && s.pages.empty());
    // The title was set to "Night news" before the sheet opened, so an empty field here shows that
    // disconnecting cleared it.
    EXPECT_TRUE(s.text(Field::fbTitle).isEmpty() && s.text(Field::fbDescription).isEmpty());
    EXPECT_FALSE(s.primaryEnabled());
    EXPECT_FALSE(t.fbConnected);
}

// The sign-in step grows with its card (the card fills in after its status load and
// again with the sign-in link), so the card's buttons are never under a scroll; the line
// under the title field follows what is typed.
TEST_F(LiveOutputTest, TheFacebookStepsFitTheirCardAndTheTitleLineFollowsTheTitle)
{
    backend.on("GET", api("facebook/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", false}}));
    // The sign-in address points back at the fake backend, so the test needs no outside service.
    backend.on("GET", api("facebook/connect_url"),
               FakeResponse::json({{"status", true}, {"auth_url", backend.baseUrl() + "/signin"}}));
    open();
    GoLiveSheet& s = openSheet();
    s.choose(QStringLiteral("facebook"));
    s.pressPrimary();
    ASSERT_EQ(s.step, GoLiveStep::fbRoute);
    // A tile that is not there gives the "none" glyph, so the comparison fails with a message and
    // no null pointer is read.
    auto glyphOf = [&](const char* tile) {
        auto* t = child<ZqTile>(&s, tile);
        return t ? t->icon().glyph() : ZqIcon::Glyph::none;
    };
    EXPECT_EQ(glyphOf("tile_key"), ZqIcon::Glyph::key);
    EXPECT_EQ(glyphOf("tile_connect"), ZqIcon::Glyph::person) << "a person outline while not connected";
    s.fbRoute = QStringLiteral("connect");
    s.pressPrimary();
    ASSERT_EQ(s.step, GoLiveStep::fbConnect);
    // Hidden buttons with the same text are passed over; the first visible match is the one a user
    // could press.
    auto shownButton = [&](const QString& text) -> QAbstractButton* {
        for (QAbstractButton* b : s.findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == text)
                return b;
        return nullptr;
    };
    // The card whole, at the height it asks for, inside the part of the sheet that shows.
    auto cardInView = [&] {
        auto* area = s.findChild<QScrollArea*>();
        auto* card = s.findChild<FacebookConnectCard*>();
        if (!area || !card)
            return false;
        // The larger of the real and the wanted height is used. A card squeezed to 180 px that
        // asks for 240 px is tested as 240, so a card that only looks as if it fits is found out.
        const QRect inView(card->mapTo(area->viewport(), QPoint(0, 0)),
                           QSize(card->width(), std::max(card->height(), card->sizeHint().height())));
        return area->viewport()->rect().contains(inView);
    };
    QAbstractButton* connect = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (connect = shownButton(QStringLiteral("Connect Facebook"))) != nullptr; }, 5000));
    // The sheet grows only after the card has filled in and the layout has run, so the fit is
    // waited for and not read once.
    EXPECT_TRUE(waitUntil(cardInView, 2000)) << "the loaded card is cut off";
    testsupport::drawQueued();
    testsupport::clickThroughWindow(connect);
    ASSERT_TRUE(waitUntil([&] { return shownButton(QStringLiteral("Copy link")) != nullptr; }, 5000));
    testsupport::drawQueued();
    EXPECT_TRUE(waitUntil(cardInView, 2000)) << "the card with its sign-in link is cut off";

    // The title step, reached as a connected account would.
    s.fbConnected = true;
    s.pageId = QStringLiteral("p1");
    s.pageName = QStringLiteral("Harbour TV");
    s.toStep(GoLiveStep::fbTitle);
    auto* line = s.findChild<QLabel*>(QStringLiteral("titleLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Leave it empty and the live goes out without a title."));
    QWidget* field = s.fieldWidget(Field::fbTitle);
    testsupport::drawQueued();
    testsupport::clickThroughWindow(field);
    // The keys go to the widget that has the focus after the click, because the field may be a
    // frame around the editor that takes them.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Flood live"));
    EXPECT_EQ(s.text(Field::fbTitle), QStringLiteral("Flood live"));
    EXPECT_EQ(line->text(), QStringLiteral("This is what people will see on Facebook."));
}

// Return in either title field is the field's "next" key: the sheet moves on to the
// description, its field ready for typing.
TEST_F(LiveOutputTest, ReturnInATitleFieldMovesOnToTheDescription)
{
    open();
    // Each row names the title step and field and the step and field that must follow, so both
    // platforms run through the same code.
    const struct {
        const char* name;
        GoLiveStep titleStep;
        Field title;
        GoLiveStep descStep;
        Field desc;
    } rows[] = {
        {"YouTube", GoLiveStep::title, Field::ytTitle, GoLiveStep::description, Field::ytDescription},
        {"Facebook", GoLiveStep::fbTitle, Field::fbTitle, GoLiveStep::fbDesc, Field::fbDescription},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GoLiveSheet& s = openSheet();
        // Set on the sheet itself, so that the title steps can be entered without signing in to
        // either service.
        s.ytConnected = s.fbConnected = true;
        s.pageId = QStringLiteral("p1");
        s.toStep(row.titleStep);
        testsupport::drawQueued();
        testsupport::clickThroughWindow(s.fieldWidget(row.title));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bridge"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return s.step == row.descStep; }, 2000)) << "Return stayed on the title";
        EXPECT_EQ(s.text(row.title), QStringLiteral("Bridge"));
        // The focus is waited for separately, since it may reach the new field only after the step
        // has changed.
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == s.fieldWidget(row.desc); }, 2000));
        s.done(QDialog::Rejected);
        ASSERT_TRUE(answered(false));
    }
}

// While the Pages load the step turns a spinner, and the account footer's button carries
// the unlink mark; a running disconnect turns a spinner in its place.
TEST_F(LiveOutputTest, ThePageStepSpinsWhileLoadingAndTheFooterUnlinks)
{
    backend.on("GET", api("facebook/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", true}, {"user_name", "Ann"}}));
    open();
    targets().fbOwnKey = false;
    FakeResponse pages = FakeResponse::json(
        {{"status", true}, {"targets", Json::array({{{"type", "page"}, {"id", "p2"}, {"name", "Harbour TV"}}})}});
    // The delay keeps the sheet in its loading state long enough to be examined; a quick reply
    // could end it before the first check. The disconnect reply below is slowed for the same
    // reason.
    pages.delayMs = 700;
    backend.on("GET", api("facebook/targets"), pages);
    FakeResponse unlinked = FakeResponse::json({{"status", true}});
    unlinked.delayMs = 700;
    backend.on("POST", api("facebook/disconnect"), unlinked);
    GoLiveSheet& s = openSheet();
    s.choose(QStringLiteral("facebook"));
    s.pressPrimary();
    ASSERT_EQ(s.step, GoLiveStep::fbRoute);
    testsupport::drawQueued();
    testsupport::clickThroughWindow(child<QWidget>(&s, "sheetPrimary"));
    ASSERT_EQ(s.step, GoLiveStep::fbTarget);
    ASSERT_TRUE(s.pagesLoading);
    auto* spin = child<QWidget>(&s, "pagesLoading");
    ASSERT_NE(spin, nullptr);
    // The class is known here only by its name. Making one side a std::string compares the text
    // and not two pointers.
    EXPECT_EQ(spin->metaObject()->className(), std::string("Spinner"));
    EXPECT_TRUE(waitUntil([&] { return spin->isVisible(); }, 1000));
    ASSERT_TRUE(settled(s));
    // The spinner must be gone from the sheet altogether: a hidden one would still be found by
    // name.
    EXPECT_EQ(child<QWidget>(&s, "pagesLoading"), nullptr);
    EXPECT_NE(child<ZqTile>(&s, "tile_p2"), nullptr);

    auto* unlink = child<ZqButton>(&s, "disconnectButton");
    ASSERT_NE(unlink, nullptr);
    EXPECT_EQ(unlink->text(), QStringLiteral("Disconnect Facebook"));
    EXPECT_EQ(unlink->zqIcon().glyph(), ZqIcon::Glyph::unlink);
    EXPECT_NE(child<QLabel>(&s, "accountMark"), nullptr) << "the footer's person mark";
    testsupport::drawQueued();
    testsupport::clickThroughWindow(unlink);
    EXPECT_TRUE(waitUntil([&] { return child<QWidget>(&s, "disconnectSpinner") != nullptr; }, 1000));
    // The sheet is modal: a question shown over the studio would sit under it, out of reach.
    ASSERT_FALSE(askedAt.isNull());
    EXPECT_EQ(askedAt->window(), &s) << "the disconnect question is asked under the sheet";
    // The spinner takes the button's place, so a second disconnect cannot be started while the
    // first one runs.
    EXPECT_EQ(child<ZqButton>(&s, "disconnectButton"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return s.step == GoLiveStep::fbConnect; }, 5000));
    EXPECT_FALSE(targets().fbConnected);
    s.done(QDialog::Rejected);
    ASSERT_TRUE(answered(false));

    // The YouTube route step's footer asks over the sheet too.
    backend.on("POST", api("youtube/disconnect"), FakeResponse::json({{"status", true}}));
    targets().ytAvailable = targets().ytConnected = true;
    // Cleared so that the wait further down can only be ended by the new question and not by the
    // one about Facebook.
    askedAt = nullptr;
    GoLiveSheet& yt = openSheet();
    // The sheet keeps its own connected flag beside the one in the targets; the route step is
    // entered directly, so both are set by hand.
    yt.ytConnected = true;
    yt.toStep(GoLiveStep::ytRoute);
    auto* ytUnlink = child<ZqButton>(&yt, "disconnectButton");
    ASSERT_NE(ytUnlink, nullptr);
    EXPECT_EQ(ytUnlink->text(), QStringLiteral("Disconnect YouTube"));
    EXPECT_EQ(ytUnlink->zqIcon().glyph(), ZqIcon::Glyph::unlink);
    testsupport::drawQueued();
    testsupport::clickThroughWindow(ytUnlink);
    ASSERT_TRUE(waitUntil([&] { return !askedAt.isNull(); }, 2000));
    EXPECT_EQ(askedAt->window(), &yt) << "the YouTube question is asked under the sheet";
    EXPECT_TRUE(waitUntil([&] { return !targets().ytConnected; }, 5000));
}

// While the channel is asked about, the YouTube tile turns a spinner in its trailing place
// (its subtitle stays as it is), and while the channel's key is fetched the "Stream key"
// row turns one; both go once the answers are in.
TEST_F(LiveOutputTest, TheBusyYoutubeTileAndTheKeyRowSpin)
{
    open();
    // Registered only after open(), so that the load at the start is not slowed as well.
    FakeResponse slowStatus = FakeResponse::json(
        {{"status", true}, {"available", true}, {"connected", true}, {"titles_available", false}, {"limit_hit", true}});
    slowStatus.delayMs = 700;
    backend.on("GET", api("youtube/status"), slowStatus);
    FakeResponse slowKey = FakeResponse::json({{"status", true}, {"stream_key", "fetched-key"}});
    slowKey.delayMs = 700;
    backend.on("GET", api("youtube/stream"), slowKey);
    GoLiveSheet& s = openSheet();
    ASSERT_EQ(s.platform, QStringLiteral("youtube"));
    // Read before the press, as the text the busy tile has to keep.
    const QString idleSubtitle = child<ZqTile>(&s, "tile_youtube")->subtitle();
    testsupport::drawQueued();
    testsupport::clickThroughWindow(child<QWidget>(&s, "sheetPrimary"));
    ASSERT_TRUE(s.busy);
    auto* busyTile = child<ZqTile>(&s, "tile_youtube");
    ASSERT_NE(busyTile, nullptr);
    // Searched inside the tile and not in the whole sheet, so a spinner in another place would not
    // do.
    auto* spin = child<QWidget>(busyTile, "tileBusy");
    ASSERT_NE(spin, nullptr) << "the busy tile shows no spinner";
    EXPECT_EQ(spin->metaObject()->className(), std::string("Spinner"));
    EXPECT_TRUE(waitUntil([&] { return spin->isVisible(); }, 1000));
    EXPECT_EQ(busyTile->subtitle(), idleSubtitle) << "the busy mark is the spinner, not dots";
    EXPECT_FALSE(busyTile->isTappable());
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s.step, GoLiveStep::ytRoute);
    EXPECT_EQ(child<QWidget>(&s, "tileBusy"), nullptr);

    ASSERT_EQ(s.ytRoute, QStringLiteral("key"));
    testsupport::drawQueued();
    testsupport::clickThroughWindow(child<QWidget>(&s, "sheetPrimary"));
    ASSERT_EQ(s.step, GoLiveStep::streamKey);
    ASSERT_TRUE(s.keyFetching);
    auto* keySpin = child<QWidget>(&s, "keyFetching");
    ASSERT_NE(keySpin, nullptr) << "the Stream key row shows no spinner while the key is fetched";
    EXPECT_EQ(keySpin->metaObject()->className(), std::string("Spinner"));
    EXPECT_TRUE(waitUntil([&] { return keySpin->isVisible(); }, 1000));
    // The spinner leaves the step's rows where they stand once the key is in.
    const auto urlTop = [&] { return s.fieldWidget(Field::ytUrl)->mapTo(&s, QPoint()).y(); };
    testsupport::drawQueued();
    const int urlWhileFetching = urlTop();
    // The key is still empty while it is being fetched, so the sheet must not go live yet.
    EXPECT_FALSE(s.primaryEnabled());
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(child<QWidget>(&s, "keyFetching"), nullptr);
    testsupport::drawQueued();
    EXPECT_EQ(urlTop(), urlWhileFetching) << "the rows jump when the fetch ends";
    // The sheet is as tall as this step, so its labels keep their own height.
    for (const QLabel* label : s.findChildren<QLabel*>()) {
        const bool fieldLabel = label->text() == QStringLiteral("Server URL") || label->text() == QStringLiteral("Stream key");
        if (fieldLabel && label->isVisible()) {
            // Two pixels of tolerance over the wanted height: a label that asks for 18 px may be
            // up to 20 px high.
            EXPECT_LE(label->height(), label->sizeHint().height() + 2) << label->text().toStdString() << " is stretched";
        }
    }
    EXPECT_EQ(s.text(Field::ytKey), QStringLiteral("fetched-key"));
    s.done(QDialog::Rejected);
    ASSERT_TRUE(answered(false));
}

// Each choice tile ends in its state as drawn: an open circle, the accent's filled check
// once chosen, a barred circle (and the whole tile dimmed) when the choice is closed. The
// marks are read off the drawn sheet in both studio looks.
TEST_F(LiveOutputTest, TheChoiceTilesDrawTheirStateMarks)
{
    open();
    backend.on("GET", api("youtube/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", true},
                                   {"titles_available", false}, {"limit_hit", true}}));
    // Holds the kind of mark and three colour samples. The defaults stand for a mark that was not
    // found: the glyph is then "none" and the assertion on it fails first.
    struct Mark {
        ZqIcon::Glyph glyph = ZqIcon::Glyph::none;
        QRgb ground = 0, middle = 0, rim = 0;
    };
    const auto markOf = [&](GoLiveSheet& s, const char* tileName) {
        Mark m;
        auto* tile = child<ZqTile>(&s, tileName);
        QWidget* mark = tile ? child<QWidget>(tile, "tileMark") : nullptr;
        if (!mark)
            return m;
        m.glyph = ZqIcon::Glyph(mark->property("glyph").toInt());
        // The mark's place in the sheet is used directly as a place in the picture, which holds as
        // long as one widget pixel is one image pixel.
        const QImage drawn = s.grab().toImage();
        const QPoint at = mark->mapTo(&s, QPoint());
        const int size = mark->width();
        // The corner lies outside the circle and gives the ground. For a mark of 16 px the middle
        // is read at (8, 8) and the rim at (8, 2), near the top of the ring.
        m.ground = drawn.pixel(at);
        m.middle = drawn.pixel(at + QPoint(size / 2, size / 2));
        m.rim = drawn.pixel(at + QPoint(size / 2, size / 8));
        return m;
    };
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const char* name = mode == ThemeMode::dark ? "dark" : "light";
        testsupport::AppearanceScope look(AppTheme::buildLight(), mode);
        const ZqColors& c = mode == ThemeMode::dark ? ZqColors::dark() : ZqColors::light();
        GoLiveSheet& s = openSheet();
        testsupport::drawQueued();
        const Mark chosen = markOf(s, "tile_youtube");
        ASSERT_EQ(chosen.glyph, ZqIcon::Glyph::checkCircle) << name << ": the chosen tile shows no filled check";
        EXPECT_EQ(chosen.rim, QRgb(c.accent)) << name;
        EXPECT_GE(testsupport::contrastRatio(chosen.rim, chosen.ground), 3.0) << name;
        const Mark open = markOf(s, "tile_facebook");
        ASSERT_EQ(open.glyph, ZqIcon::Glyph::radioCircle) << name << ": an open choice shows no radio circle";
        // Nothing is drawn inside an open circle, so its middle must equal the ground exactly; the
        // rim is what has to stand out.
        EXPECT_EQ(open.middle, open.ground) << name << ": the radio circle is open";
        EXPECT_GE(testsupport::contrastRatio(open.rim, open.ground), 3.0) << name;

        testsupport::clickThroughWindow(child<QWidget>(&s, "sheetPrimary"));
        ASSERT_TRUE(settled(s));
        ASSERT_EQ(s.step, GoLiveStep::ytRoute) << name;
        testsupport::drawQueued();
        EXPECT_EQ(markOf(s, "tile_key").glyph, ZqIcon::Glyph::checkCircle) << name;
        const Mark closed = markOf(s, "tile_details");
        ASSERT_EQ(closed.glyph, ZqIcon::Glyph::blocked) << name << ": a closed choice shows no blocked mark";
        // The slash crosses the middle; the tile is drawn at 45 % over the sheet's ground.
        const QRgb ink = c.textMuted;
        // Moves 45 % of the way from the ground to the full ink. With a ground of 255 and an ink
        // of 100 the result is 255 - 155 * 0.45 = 185.25, and a drawn value within 6 of that
        // passes.
        const auto dimmed = [&](int full, int ground) { return ground + (full - ground) * 0.45; };
        EXPECT_NEAR(qRed(closed.middle), dimmed(qRed(ink), qRed(closed.ground)), 6) << name;
        EXPECT_NEAR(qGreen(closed.middle), dimmed(qGreen(ink), qGreen(closed.ground)), 6) << name;
        s.done(QDialog::Rejected);
        ASSERT_TRUE(answered(false));
    }
}

TEST_F(LiveOutputTest, SingleFacebookGoLiveStoresNoYoutubeDetails)
{
    open();
    GoLiveSheet& s = openSheet();
    // Typed before the platform is changed. The sheet keeps it, but going live on Facebook alone
    // must not store it, as the empty title at the end shows.
    s.setText(Field::ytTitle, QStringLiteral("Typed for YouTube"));
    s.choose(QStringLiteral("facebook"));
    s.pressPrimary();
    ASSERT_EQ(s.step, GoLiveStep::fbRoute);
    EXPECT_EQ(s.fbRoute, QStringLiteral("key"));   // sign-in not offered
    s.pressPrimary();
    ASSERT_EQ(s.step, GoLiveStep::fbKey);
    s.setText(Field::fbKey, QStringLiteral("fb-secret"));
    EXPECT_TRUE(s.primaryEnabled());   // the default rtmps address stands
    // Escape steps back rather than closing.
    s.reject();
    EXPECT_EQ(s.step, GoLiveStep::fbRoute);
    // After the step back two presses are needed, one to return to the key and one to go live. The
    // key typed before is still there, so it is not entered again.
    s.pressPrimary();
    s.pressPrimary();
    ASSERT_TRUE(answered(true));
    EXPECT_EQ(targets().livePlatform, QStringLiteral("facebook"));
    EXPECT_EQ(targets().keyText, QStringLiteral("fb-secret"));
    EXPECT_TRUE(targets().ytTitle.isEmpty());
    EXPECT_EQ(run(SettingsService::getLiveFbRoute()), QStringLiteral("key"));
}

} // namespace

namespace {

// Every step of the sheet and the output panel as a user sees them.
class LiveOutputShots : public LiveOutputTest {
protected:
    // Lets queued layout and painting run before the picture is taken. The step name becomes part
    // of the picture's name, so "title" is saved as "go_live_title".
    void shoot(GoLiveSheet& s, const char* name)
    {
        testsupport::spin(60);
        EXPECT_TRUE(testsupport::saveShot(&s, QStringLiteral("go_live_") + QString::fromLatin1(name))) << name;
    }
};

TEST_F(LiveOutputShots, SheetStepsAndOutputPanel)
{
    // Decided before open(), so on another platform no screen or sheet exists and TearDown has
    // only the services to reset.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    status({{"status", true}, {"available", true}, {"connected", true}, {"titles_available", false}, {"limit_hit", true},
            {"channel_title", "Harbour TV"}});
    backend.on("GET", api("facebook/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", true}, {"user_name", "Ann Berg"}}));
    backend.on("GET", api("facebook/targets"),
               FakeResponse::json({{"status", true},
                                   {"targets", Json::array({{{"type", "page"}, {"id", "p1"}, {"name", "Harbour TV"}},
                                                            {{"type", "page"}, {"id", "p2"}, {"name", "Street TV"}}})}}));
    open();
    targets().fbOwnKey = false;
    targets().platformKeys.set(QStringLiteral("youtube"), QStringLiteral("k"));
    GoLiveSheet& s = openSheet();
    shoot(s, "destination");
    s.pressPrimary();
    ASSERT_TRUE(settled(s));
    shoot(s, "yt_route_limit");
    s.pressPrimary();
    shoot(s, "stream_key");
    s.back(GoLiveStep::ytRoute);
    // This step is entered directly, because the status reply already reports a linked channel.
    s.toStep(GoLiveStep::connect);
    shoot(s, "connect");
    // Filled in before the step is entered, so the picture shows the field with text. The
    // description below is set on its own step instead.
    s.setText(Field::ytTitle, QStringLiteral("Evening news from the harbour"));
    s.toStep(GoLiveStep::title);
    shoot(s, "title");
    s.pressPrimary();
    s.setText(Field::ytDescription, QStringLiteral("Storm reaches the coast.\nLive reports."));
    shoot(s, "description");
    s.pressPrimary();
    shoot(s, "privacy");
    s.pressPrimary();
    shoot(s, "thumbnail");
    s.back(GoLiveStep::destination);
    s.choose(QStringLiteral("facebook"));
    s.pressPrimary();
    shoot(s, "fb_route");
    s.pressPrimary();
    ASSERT_TRUE(settled(s));
    shoot(s, "fb_target");
    s.pressPrimary();
    shoot(s, "fb_title");
    s.pressPrimary();
    shoot(s, "fb_desc");
    // The pictures so far followed the account route; the route is switched by hand to show the
    // key step as well.
    s.fbRoute = QStringLiteral("key");
    s.toStep(GoLiveStep::fbKey);
    shoot(s, "fb_key");
    s.back(GoLiveStep::destination);
    s.choose(QStringLiteral("custom"));
    s.pressPrimary();
    s.setText(Field::customUrl, QStringLiteral("file:/home/me/show.flv"));
    s.setText(Field::customKey, QStringLiteral("secret"));
    shoot(s, "custom_rtmp_error");
    s.back(GoLiveStep::destination);
    // The note normally comes from a failed status request. Setting it by hand needs a rebuild()
    // before it is drawn.
    s.note = StreamTargets::kReachFailure;
    s.rebuild();
    shoot(s, "destination_note");
    s.multi = true;
    s.chosen = {QStringLiteral("youtube"), QStringLiteral("custom")};
    s.rebuild();
    shoot(s, "destination_multistream");
    s.done(QDialog::Rejected);
    ASSERT_TRUE(answered(false));

    QWidget window;
    window.resize(380, 900);
    auto* panel = new OutputSettingsPanel(*output, &window);
    panel->resize(380, 900);
    targets().ytBroadcastId = QStringLiteral("b1");
    targets().onPlatformChanged(QStringLiteral("facebook"));
    panel->rebuild();
    window.show();
    testsupport::spin(100);
    // The sections open as an accordion: one picture per open section.
    auto shootSection = [&](const char* title, const QString& name) {
        // Only a visible section that is still folded is tapped; one that is open already stays as
        // it is and is photographed as it stands.
        for (ZqSection* section : window.findChildren<ZqSection*>())
            if (section->title() == QString::fromLatin1(title) && section->isFolded() && section->isVisible())
                section->tapHeader();
        testsupport::spin(80);
        EXPECT_TRUE(testsupport::saveShot(&window, name)) << title;
    };
    shootSection("Video", QStringLiteral("output_panel_video"));
    shootSection("Destination", QStringLiteral("output_panel_destination"));
    shootSection("PC", QStringLiteral("output_panel_pc"));
    screen->state().onAir = true;
    // onAir is a plain field of the state, so the panel shows its locked form only after a
    // rebuild.
    panel->rebuild();
    shootSection("Destination", QStringLiteral("output_panel_locked_destination"));
    shootSection("Video", QStringLiteral("output_panel_locked_video"));
    screen->state().onAir = false;
    output->setRecordMode(true);
    panel->rebuild();
    shootSection("Output", QStringLiteral("output_panel_record"));
    output->setRecordMode(false);
    targets().keyText = QStringLiteral("demo-key-1234");
    panel->rebuild();
    panel->openStreamKeySheet();
    // Gives the sheet time to come up fully before it is photographed.
    testsupport::spin(300);
    EXPECT_TRUE(testsupport::saveShot(&window, QStringLiteral("output_key_sheet_hidden")));
    auto* eye = window.findChild<QAbstractButton*>(QStringLiteral("sheetEye"));
    ASSERT_NE(eye, nullptr);
    auto* key = window.findChild<QLineEdit*>(QStringLiteral("sheetKey"));
    // The key must be covered when the sheet opens. Only the click on the eye makes it readable,
    // and both states are photographed.
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    eye->click();
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
    testsupport::spin(100);
    EXPECT_TRUE(testsupport::saveShot(&window, QStringLiteral("output_key_sheet_shown")));
    window.findChild<QAbstractButton*>(QStringLiteral("sheetDone"))->click();
    // Lets the closing of the sheet run before the window on the stack is destroyed.
    testsupport::spin(100);
}

} // namespace


// Two stored forms are read: an old one with a single address and key, and a newer one with the
// platform's name and a map per platform. Each row clears the settings, writes one form and loads
// it into the same object.
TEST_F(LiveOutputTest, StoredTargetsLoadIntoThePlatformAndItsFields)
{
    open();
    StreamTargets& t = targets();
    // All four are removed before each row, so that a value of one form cannot mix with the other.
    const QStringList keys = {QStringLiteral("live_platform"), QStringLiteral("live_platform_data"),
                              QStringLiteral("live_rtmp_url"), QStringLiteral("live_stream_key")};
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;
        QString typedUrl;   // in the field before the load ends
        QString platform;
        QString url;        // empty: the platform's default ingest address
        QString key;
    };
    // The old form has no platform name, so it is taken from the address: a YouTube or Facebook
    // address gives that platform, any other the custom server, and none at all YouTube. An
    // unknown stored name also ends as the custom server.
    const std::vector<Row> rows = {
        {"old form, a YouTube address", {{"live_rtmp_url", "rtmp://127.0.0.1:1935/youtube"}, {"live_stream_key", "old-key-77"}},
         {}, QStringLiteral("youtube"), QStringLiteral("rtmp://127.0.0.1:1935/youtube"), QStringLiteral("old-key-77")},
        {"old form, nothing stored", {}, {}, QStringLiteral("youtube"), {}, {}},
        {"old form, a Facebook CDN address", {{"live_rtmp_url", "rtmps://live.fbcdn.example:443/rtmp/"}}, {},
         QStringLiteral("facebook"), QStringLiteral("rtmps://live.fbcdn.example:443/rtmp/"), {}},
        {"old form, another server", {{"live_rtmp_url", "rtmp://127.0.0.1:1935/app"}}, {}, QStringLiteral("custom"),
         QStringLiteral("rtmp://127.0.0.1:1935/app"), {}},
        {"an unknown platform", {{"live_platform", "twitch"}}, {}, QStringLiteral("custom"), QStringLiteral(""), {}},
        {"the map form, a non-object entry skipped",
         {{"live_platform", "facebook"},
          {"live_platform_data", R"({"facebook":{"key":"fb-k"},"custom":"x","youtube":{"url":"rtmp://127.0.0.1:1/y"}})"}},
         {}, QStringLiteral("facebook"), {}, QStringLiteral("fb-k")},
        {"typed text stays", {{"live_platform", "custom"}, {"live_platform_data", R"({"custom":{"url":"rtmp://127.0.0.1:2/c","key":"c-k"}})"}},
         QStringLiteral("rtmp://typed"), QStringLiteral("custom"), QStringLiteral("rtmp://typed"), QStringLiteral("c-k")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        run(SettingsService::removeKeys(keys));
        for (const auto& [key, value] : row.stored)
            run(SettingsService::write(QString::fromLatin1(key), QString::fromUtf8(value)));
        // Stands for text typed while the load was still running. The last row shows that it wins
        // over the stored address, while the empty key field is filled from the store.
        t.urlText = row.typedUrl;
        t.keyText.clear();
        run(t.loadStreamTargets());
        EXPECT_EQ(t.livePlatform, row.platform);
        // Null and empty differ here: the {} in a row is null and means the platform's default
        // address, while QStringLiteral("") is not null and means an empty field. The row with the
        // unknown platform depends on this.
        const QString url = row.url.isNull() ? t.defaultIngestUrl(row.platform) : row.url;
        EXPECT_EQ(t.urlText, url);
        EXPECT_EQ(t.keyText, row.key);
        if (QString(row.name) == QLatin1String("the map form, a non-object entry skipped")) {
            const auto ids = t.platformUrls.ids();
            // The entry "custom":"x" is a string and not an object, so it must not appear in the
            // map even with empty values.
            EXPECT_EQ(std::count(ids.begin(), ids.end(), QStringLiteral("custom")), 0);
        }
    }

    // The old form is written back in the new one, the key sealed, once the load settles.
    run(SettingsService::removeKeys(keys));
    run(SettingsService::write(QStringLiteral("live_rtmp_url"), QStringLiteral("rtmp://127.0.0.1:1935/youtube")));
    run(SettingsService::write(QStringLiteral("live_stream_key"), QStringLiteral("old-key-77")));
    t.urlText.clear();
    t.keyText.clear();
    run(t.loadStreamTargets());
    EXPECT_TRUE(t.saveScheduled());
    // Waits until the scheduled save has run, so the getters below read the new form and not the
    // old keys.
    ASSERT_TRUE(waitUntil([&] { return !t.saveScheduled(); }, 5000));
    EXPECT_EQ(run(SettingsService::getLivePlatform()), QStringLiteral("youtube"));
    EXPECT_EQ(run(SettingsService::getLivePlatformData())["youtube"],
              Json({{"url", "rtmp://127.0.0.1:1935/youtube"}, {"key", "old-key-77"}}));
    EXPECT_FALSE(settingsText().contains(QStringLiteral("old-key-77")));

    // An edited custom address survives a trip to Facebook (its default ingest) and back.
    t.onPlatformChanged(QStringLiteral("custom"));
    // The spaces around the address are dropped, as the text that comes back from Facebook at the
    // end shows.
    t.editUrl(QStringLiteral("  rtmp://127.0.0.1:1936/edited  "));
    t.onPlatformChanged(QStringLiteral("facebook"));
    EXPECT_EQ(t.urlText, t.defaultIngestUrl(QStringLiteral("facebook")));
    t.onPlatformChanged(QStringLiteral("custom"));
    EXPECT_EQ(t.urlText, QStringLiteral("rtmp://127.0.0.1:1936/edited"));
}

TEST_F(LiveOutputTest, StoredLiveDetailsDropAMissingThumbnailAndAnUnknownPrivacy)
{
    open();
    StreamTargets& t = targets();
    // Two values cannot be used as stored: "friends" is no privacy the program knows, and the
    // picture's path leads to no file.
    run(SettingsService::setLiveYtDetails(QStringLiteral("Evening"), QStringLiteral("News at six"),
                                          QStringLiteral("friends"), QStringLiteral("/nowhere/thumb.png")));
    run(SettingsService::write(QStringLiteral("live_yt_route"), QStringLiteral("key")));
    // Set before the load, so the check can tell "left as it was" from a fallback to some fixed
    // default.
    t.ytPrivacy = QStringLiteral("unlisted");
    run(t.loadYoutubeDetails());
    EXPECT_EQ(t.ytTitle, QStringLiteral("Evening"));
    EXPECT_EQ(t.ytDescription, QStringLiteral("News at six"));
    EXPECT_EQ(t.ytPrivacy, QStringLiteral("unlisted"));
    EXPECT_FALSE(t.ytThumb.has_value());
    EXPECT_TRUE(t.ytOwnKey);

    // A stored target of a kind other than "page" is not taken over; the second load below, with a
    // Page, shows the contrast.
    run(SettingsService::setLiveFbTarget(QStringLiteral("profile"), QStringLiteral("me-1"), QStringLiteral("Me")));
    t.fbConnected = true;
    run(t.loadFacebookDetails());
    EXPECT_TRUE(t.fbTargetId.isEmpty());
    EXPECT_FALSE(t.fbOwnKey);   // no stored route: the linked account when connected
    run(SettingsService::setLiveFbTarget(QStringLiteral("page"), QStringLiteral("page-7"), QStringLiteral("Desk")));
    run(t.loadFacebookDetails());
    EXPECT_EQ(t.fbTargetId, QStringLiteral("page-7"));
    EXPECT_EQ(t.fbTargetName, QStringLiteral("Desk"));
}

// ---- The full-screen output settings page ----

namespace {

// isVisibleTo() asks whether a label would show if the page did. That matters because the next
// test does not show its page, where isVisible() would be false for each label.
QStringList pageTexts(QWidget* page)
{
    QStringList out;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisibleTo(page) && !label->text().isEmpty())
            out << label->text();
    return out;
}

} // namespace

TEST_F(LiveOutputTest, TheOutputSettingsPageRowsSubtitlesAndLiveLock)
{
    open();
    StreamTargets& t = targets();
    // The set-up button's five subtitles.
    using P = OutputSettingsPage;
    // The title is trimmed and, for a linked channel, comes before the other texts even when the
    // last flag is off. Without a link the title is ignored and the text asks for the connection
    // instead.
    EXPECT_EQ(P::youtubeSetupSubtitle(true, QStringLiteral(" Evening "), false), QStringLiteral("Evening"));
    EXPECT_EQ(P::youtubeSetupSubtitle(true, {}, true), QStringLiteral("Set title, description and thumbnail"));
    EXPECT_EQ(P::youtubeSetupSubtitle(true, {}, false), QStringLiteral("Channel connected \u2014 your stream key is ready"));
    EXPECT_EQ(P::youtubeSetupSubtitle(false, QStringLiteral("x"), true),
              QStringLiteral("Connect your channel and set title, thumbnail"));
    EXPECT_EQ(P::youtubeSetupSubtitle(false, {}, false), QStringLiteral("Connect your channel to get your stream key"));
    // Camera & Quality.
    output->autoQuality = true;
    // In automatic mode the bitrate follows the output size, 2.5 Mbps at 720 and 3.5 at 1080. In
    // manual mode the two stored numbers count, so 4000 reads as 4 Mbps.
    EXPECT_EQ(output->qualitySubtitle(), QStringLiteral("Automatic \u00b7 30 fps \u00b7 2.5 Mbps"));
    screen->state().outputQuality = 1080;
    EXPECT_EQ(output->qualitySubtitle(), QStringLiteral("Automatic \u00b7 30 fps \u00b7 3.5 Mbps"));
    output->autoQuality = false;
    output->liveFps = 24;
    output->videoBitrate = 4000;
    EXPECT_EQ(output->qualitySubtitle(), QStringLiteral("Manual \u00b7 24 fps \u00b7 4 Mbps"));
    screen->state().outputQuality = 720;

    // The YouTube set-up shows whatever platform is current; Facebook's hint by link.
    t.ytAvailable = true;
    t.onPlatformChanged(QStringLiteral("custom"));
    OutputSettingsPage page(*output);
    auto* setup = page.findChild<ZqTile*>(QStringLiteral("youtubeSetupButton"));
    ASSERT_NE(setup, nullptr);
    // It leads with the YouTube mark, in YouTube red.
    setup->resize(420, setup->sizeHint().height());
    const QImage drawn = setup->grab().toImage();
    bool red = false;
    // Only the first 40 columns are searched, where the row's leading mark is drawn. The mask
    // drops the alpha byte, so the test is for pure red; both loops stop at the first hit.
    for (int x = 0; x < 40 && !red; ++x)
        for (int y = 0; y < drawn.height() && !red; ++y)
            red = (drawn.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
    EXPECT_TRUE(red) << "no YouTube red at the set-up button's start";
    // No earlier live is known yet, so there is nothing to delete. The button must appear once a
    // broadcast id is set further down.
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("deleteLastLiveButton")), nullptr);
    t.onPlatformChanged(QStringLiteral("facebook"));
    t.fbConnected = false;
    // The link flag is a plain field, so the page takes it up only through a rebuild.
    page.rebuild();
    EXPECT_TRUE(pageTexts(&page).join('\n').contains(QStringLiteral("Or do it by hand: open ")));
    t.fbConnected = true;
    t.ytBroadcastId = QStringLiteral("b-1");
    page.rebuild();
    EXPECT_TRUE(pageTexts(&page).contains(
        QStringLiteral("Going live starts the live on your Facebook automatically \u2014 no stream key needed.")));
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("deleteLastLiveButton")), nullptr);

    // Record mode: three rows, the quality button and the note only.
    screen->state().recordMode = true;
    page.rebuild();
    EXPECT_TRUE(pageTexts(&page).contains(QStringLiteral("The recording is saved to your gallery when you stop.")));
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("platformDropdown")), nullptr);
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("urlField")), nullptr);
    screen->state().recordMode = false;

    // Live: all but "Save & Back" off; the delete button gone; a chip tap changes nothing.
    screen->state().onAir = true;
    page.rebuild();
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("deleteLastLiveButton")), nullptr);
    for (const char* name : {"platformDropdown", "urlField", "keyField", "cameraQualityButton", "youtubeSetupButton"}) {
        QWidget* w = page.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->isEnabled()) << name;
    }
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("saveAndBack"))->isEnabled());
    auto* record = page.findChild<QAbstractButton*>(QStringLiteral("chip_Record"));
    ASSERT_NE(record, nullptr);
    // click() on a disabled QAbstractButton does nothing, so the state must stay as it was whether
    // the chip is disabled or ignores the tap.
    record->click();
    EXPECT_FALSE(screen->state().recordMode);
    screen->state().onAir = false;

    // A typed URL is stored at once; the stored audio bitrate out of range goes to the
    // engine as 160000 once the quality page closes.
    page.rebuild();
    auto* url = page.findChild<QLineEdit*>(QStringLiteral("urlField"));
    ASSERT_NE(url, nullptr);
    url->setFocus();
    // With everything selected the first key replaces the old address, so the field ends with
    // exactly the typed text.
    url->selectAll();
    QTest::keyClicks(url, QStringLiteral("rtmp://127.0.0.1:1937/typed"));
    EXPECT_FALSE(t.saveScheduled());
    EXPECT_EQ(run(SettingsService::getLiveUrl()), QStringLiteral("rtmp://127.0.0.1:1937/typed"));
    run(SettingsService::write(QStringLiteral("live_audio_bitrate"), QStringLiteral("500000")));
    int qualityShown = 0;
    // Takes the place of the quality screen and returns at once, which to the caller is a page
    // that was opened and closed again.
    output->openQualityScreen = [&](QWidget*, int) -> QCoro::Task<void> {
        ++qualityShown;
        co_return;
    };
    // Forgets the earlier engine calls, so that a count of one below belongs to this click.
    fake.clear();
    // The signal is sent directly, because the page is not on screen and could not take a real
    // click.
    emit page.findChild<ZqTile*>(QStringLiteral("cameraQualityButton"))->clicked();
    ASSERT_TRUE(waitUntil([&] { return fake.count("setAudioBitrate") == 1; }, 3000));
    EXPECT_EQ(qualityShown, 1);
    EXPECT_EQ(fake.lastArgs("setAudioBitrate"), engine::EncodableValue(engine::EncodableMap{{"bps", int32_t(160000)}}));
}

// The More sheet's "Output" tile is the page's road in the studio: a click opens the
// full-screen page over the studio, and "Save & Back" returns to it.
TEST_F(LiveOutputTest, TheMoreSheetsOutputTileOpensTheFullScreenPage)
{
    // Marked before the screen exists, so that the tip does not lie over the studio the test
    // clicks through.
    run(SettingsService::setLiveMicTipSeen());
    open();
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    auto* nav = new Navigator(window.get());
    nav->resize(window->size());
    // The window's navigator takes the screen over from here. The fixture's pointer is null
    // afterwards, so the screen is not deleted a second time in TearDown.
    nav->push(screen.release());
    window->show();
    // Several widgets may share a name, so the first visible one is taken; null means that none is
    // on screen yet.
    auto shown = [&](const char* name) -> QWidget* {
        for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    QWidget* more = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (more = shown("deskMore")) != nullptr; }, 5000));
    testsupport::drawQueued();
    testsupport::clickThroughWindow(more);
    QWidget* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = shown("deskMoreOutput")) != nullptr; }, 3000));
    auto* button = qobject_cast<QAbstractButton*>(tile);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Output"));
    testsupport::drawQueued();
    testsupport::clickThroughWindow(tile);
    ASSERT_TRUE(waitUntil([&] { return nav->depth() == 2 && shown("outputSettingsPage"); }, 3000))
        << "the tile opens the full-screen page, not the docked panel";
    auto* title = window->findChild<QLabel*>(QStringLiteral("outputSettingsTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Output settings"));
    QWidget* back = shown("saveAndBack");
    ASSERT_NE(back, nullptr);
    testsupport::drawQueued();
    testsupport::clickThroughWindow(back);
    EXPECT_TRUE(waitUntil([&] { return nav->depth() == 1; }, 3000));
    // Destroys the window and the studio inside it while the backend and the services still stand,
    // before TearDown resets them.
    window.reset();
}

TEST_F(LiveOutputShots, TheOutputSettingsPagePerPlatformAndMode)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    open();
    StreamTargets& t = targets();
    t.ytAvailable = true;
    t.ytConnected = true;
    t.ytTitle = QStringLiteral("Evening bulletin");
    backend.on("GET", api("facebook/status"),
               FakeResponse::json({{"status", true}, {"available", true}, {"connected", true}, {"user_name", "Ann Berg"}}));
    backend.on("GET", api("facebook/targets"),
               FakeResponse::json({{"status", true}, {"targets", Json::array({{{"type", "page"}, {"id", "p1"}, {"name", "Harbour TV"}}})}}));
    OutputSettingsPage page(*output);
    page.resize(720, 860);
    page.show();
    auto shot = [&](const char* name) {
        page.rebuild();
        // A Facebook card loads its status and its Pages after each rebuild, and the picture must
        // not catch it half-way. With another platform there is no card, and the wait ends at
        // once.
        testsupport::waitUntil([&] {
            for (FacebookConnectCard* card : page.findChildren<FacebookConnectCard*>())
                if (card->isLoading() || card->isLoadingTargets())
                    return false;
            return true;
        });
        testsupport::spin(120);
        EXPECT_TRUE(testsupport::saveShot(&page, QStringLiteral("output_page_") + QString::fromLatin1(name))) << name;
    };
    t.onPlatformChanged(QStringLiteral("youtube"));
    t.setKeyField(QStringLiteral("yt-key"));
    shot("youtube");
    t.onPlatformChanged(QStringLiteral("facebook"));
    t.fbConnected = false;
    shot("facebook_not_connected");
    t.fbConnected = true;
    shot("facebook_connected");
    // The custom server stays the current platform from here on, so the record and live pictures
    // below are taken with it.
    t.onPlatformChanged(QStringLiteral("custom"));
    t.setUrlField(QStringLiteral("rtmp://127.0.0.1:1935/app"));
    shot("custom");
    screen->state().recordMode = true;
    shot("record");
    screen->state().recordMode = false;
    screen->state().onAir = true;
    shot("live");
    screen->state().onAir = false;
}
