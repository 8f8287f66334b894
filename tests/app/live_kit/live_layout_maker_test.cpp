// The layout chooser over a temporary data root: its grid columns and tiles, the
// ready-made maps, the popup's direct answers, the frame studio (a fake opener) finished
// or left, the saved frames page it pushes, and answers that come after it closed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "app/models/studio_data.h"
#include "app/screens/live_studio/frames/layout_maker_grid.h"
#include "app/screens/live_studio/frames/layout_maker_tile.h"
#include "app/screens/live_studio/frames/live_layout_maker.h"
#include "app/screens/live_studio/frames/live_templates_screen.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/services/live/live_frame_store.h"
#include "app/services/live_appearance.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/navigator.h"
#include "platform/desktop_color_scheme.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using Maker = LiveLayoutMakerScreen;
using Json = nlohmann::ordered_json;

namespace {

// Keys are listed in the order they were inserted, because Json is ordered_json here; the default
// nlohmann::json would sort them and hide a change of order.
std::vector<std::string> makerKeys(const Json& map)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : map.items())
        keys.push_back(k);
    return keys;
}

// Searches the plain shapes first, then the layouts with text, and returns a reference into those
// lists. An unknown title throws, which GoogleTest reports as a failure of the calling test.
const Maker::Ready& readyNamed(const QString& title)
{
    for (const auto* row : {&Maker::_readyShapes(), &Maker::_readyWithText()})
        for (const Maker::Ready& r : *row)
            if (r.title == title)
                return r;
    throw std::runtime_error("no such layout");
}

// The base that the cases start from and then change: a 1280 x 720 canvas with everything else at
// its default. The lookup is dereferenced unchecked, so the size must be one that
// ProjectTypeConfig knows.
Maker::Options landscape()
{
    Maker::Options o;
    o.canvasSize = *ProjectTypeConfig::lookup(1280, 720);
    return o;
}

// A stored frame for a canvas of w x h (0 x 0: stored without a size).
LiveFrameEntry storeMakerFrame(const QString& name, int w, int h)
{
    // A fresh temporary home need not have the frames folder yet, and the video file is written
    // into it before the entry is saved.
    QDir().mkpath(LiveFrameStore::folder());
    const QString video = LiveFrameStore::folder() + QLatin1Char('/') + name;
    EXPECT_TRUE(testsupport::writeFile(video, QByteArray(2048, 'v')));
    const auto e = testsupport::run(LiveFrameStore::saveEntry(video, 3, Json::object(),
                                                              Json::parse(R"([{"x":0,"y":0,"w":0.5,"h":1}])"),
                                                              Json::array(), std::nullopt, std::nullopt, w, h));
    EXPECT_TRUE(e);
    // A failed save is recorded by the EXPECT above, and the empty entry lets the caller carry on
    // without reading a missing value.
    return e.value_or(LiveFrameEntry{});
}

// Holds one chooser at a time and records each of its answers in closes. The frame studio is
// replaced by a coroutine that notes what it was asked for and returns at once, so a case can
// follow a tap through to the result without the real editor.
class LayoutMaker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener is set for the whole process and captures this fixture, so TearDown has to
        // clear it. It has no co_await and therefore finishes within the call.
        FrameMediaPicker::setStudioOpener([this](QWidget*, std::optional<StudioData> d, int w, int h,
                                                 std::optional<QString> stored) -> QCoro::Task<std::optional<StudioData>> {
            ++studioRuns;
            studioSize = QSize(w, h);
            studioStored = stored;
            seeded = d;
            if (!studioFinishes)
                co_return std::nullopt;
            StudioData back = d.value_or(StudioData{});
            // The seed is handed back with its boxes replaced by a single one at 0.1, so a test
            // can tell the studio's frame from the layout that went in.
            back.rects = Json::parse(R"([{"x":0.1,"y":0.1,"w":0.3,"h":0.3,"kind":"video"}])");
            co_return back;
        });
    }
    void TearDown() override
    {
        FrameMediaPicker::setStudioOpener({});
        // Deletes a null pointer harmlessly when a case never opened a chooser; a case that
        // deletes it itself must set it to null.
        delete maker;
    }
    // Replaces the previous chooser and forgets its answers, so closes counts from this call on.
    // The studio's counters are left alone, and a case that opens several choosers resets them
    // itself.
    Maker* open(Maker::Options options)
    {
        delete maker;
        closes.clear();
        maker = new Maker(std::move(options), &window);
        maker->onClose = [this](std::optional<LayoutMakerResult> r) { closes.push_back(std::move(r)); };
        window.resize(900, 700);
        maker->resize(900, 700);
        window.show();
        return maker;
    }
    void tap(const QString& title)
    {
        // A missing tile ends only this helper, since ASSERT returns from the function it stands
        // in; the calling case goes on and fails at its next check.
        LayoutMakerTile* t = maker->tile(title);
        ASSERT_NE(t, nullptr) << title.toStdString();
        QTest::mouseClick(t, Qt::LeftButton);
    }

    testsupport::IsolatedHome home;
    QWidget window;
    Maker* maker = nullptr;
    // One entry per onClose call. An entry without a value means the chooser closed with no
    // choice, which differs from an empty list, where it has not closed.
    std::vector<std::optional<LayoutMakerResult>> closes;
    // False makes the fake studio return nothing, as if the user had left it; true makes it return
    // a finished frame.
    bool studioFinishes = false;
    int studioRuns = 0;
    QSize studioSize;
    // The path of the stored entry the studio was asked to reopen, if it was given one.
    std::optional<QString> studioStored;
    std::optional<StudioData> seeded;
};

TEST(LayoutMakerGridTest, ColumnsFollowTheWidthWithinThreeToSeven)
{
    // The figures fit one column per full 150 of width, held between 3 and 7: 749 gives 4, 100
    // would give 0 and is raised to 3, 1200 would give 8 and is cut to 7.
    const std::vector<std::pair<double, int>> cases = {{100, 3}, {449, 3}, {450, 3}, {600, 4}, {749, 4},
                                                       {1050, 7}, {1200, 7}, {4000, 7}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(LayoutMakerGrid::columnsFor(width), columns) << width;
}

TEST(LayoutMakerMaps, ReadyMadeMapsKeepTheirKeyOrderAndDefaults)
{
    // The vectors are compared element by element, so a key that moves fails just like a key that
    // is missing.
    EXPECT_EQ(makerKeys(Maker::_r(0, 0, 1, 1)), (std::vector<std::string>{"x", "y", "w", "h", "kind"}));
    const Json plain = Maker::_t(QStringLiteral("Headline"), 0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(makerKeys(plain), (std::vector<std::string>{"items", "fontFamily", "sizeFrac", "textColor", "textAlign",
                                                          "x", "y", "boxW", "boxH", "textType", "inTimeMs", "stayMs"}));
    EXPECT_EQ(plain["textAlign"], "center");
    EXPECT_EQ(plain["sizeFrac"], 0.055);
    // Even a single text is stored as a list with one item.
    EXPECT_EQ(plain["items"], Json::array({"Headline"}));
    // The sixth argument picks the alignment: 2 gives right, 0 gives left, and leaving it out
    // gives center.
    EXPECT_EQ(Maker::_t(QStringLiteral("a"), 0, 0, 1, 1, 2)["textAlign"], "right");
    EXPECT_EQ(Maker::_t(QStringLiteral("a"), 0, 0, 1, 1, 0, 0.035)["textAlign"], "left");
    EXPECT_EQ(Maker::_readyShapes().size(), 8u);
    EXPECT_EQ(Maker::_readyWithText().size(), 8u);
    for (const Maker::Ready& r : Maker::_readyShapes())
        EXPECT_TRUE(r.texts.empty()) << r.title.toStdString();

    // The preview reads a text by its box; missing values fall back to 0, 0, 1, 0.1.
    Maker::Ready bare;
    bare.texts = Json::array({Json::object()});
    // Only x is given, so 0.5 is kept and the rest is filled in. A box without a height takes the
    // full 1, while a text without one takes 0.1.
    bare.rects = Json::array({Json{{"x", 0.5}}});
    EXPECT_EQ(bare.textsAsScene().front(), (SceneRect{0, 0, 1, 0.1, QStringLiteral("video"), false, false, {}}));
    EXPECT_EQ(bare.rectsAsScene().front(), (SceneRect{0.5, 0, 1, 1, QStringLiteral("video"), false, false, {}}));
}

TEST_F(LayoutMaker, TheGridOffersWhatTheScreenWasGiven)
{
    // Each case starts from landscape() and changes only what its name says. The titles are
    // compared as a whole list, so the order of the tiles is checked too.
    struct Case {
        const char* name;
        std::function<void(Maker::Options&)> setUp;
        QStringList titles;
    };
    // Its presence alone adds the tile; no case here taps it, so the body is not run.
    const auto pick = [](QWidget*) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    const std::vector<Case> cases = {
        {"a fresh scene", [](Maker::Options&) {}, {"New template", "My saved templates"}},
        {"a template and no boxes", [](Maker::Options& o) { o.hasTemplate = true; },
         {"New template", "My saved templates", "Current template"}},
        {"boxes and no template", [](Maker::Options& o) { o.currentRects = {SceneRect{}}; },
         {"New template", "My saved templates", "Current"}},
        {"the popup's callbacks",
         [&](Maker::Options& o) {
             o.onPickTemplate = pick;
             o.onImportScene = [] {};
         },
         {"New template", "Pick from template", "My saved templates", "Import scene"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Maker::Options o = landscape();
        c.setUp(o);
        EXPECT_EQ(open(std::move(o))->gridTitles(), c.titles);
    }
    // "Last template" comes with a stored frame for this canvas or one stored without a size.
    storeMakerFrame(QStringLiteral("frame_1.mp4"), 720, 1280);
    // The stored frame is 720 x 1280 and the canvas 1280 x 720, so the turned size does not count
    // as a match.
    EXPECT_FALSE(open(landscape())->gridTitles().contains(QStringLiteral("Last template")));
    const LiveFrameEntry unsized = storeMakerFrame(QStringLiteral("frame_2.mp4"), 0, 0);
    EXPECT_EQ(open(landscape())->gridTitles(),
              (QStringList{"New template", "Last template", "My saved templates"}));
    ASSERT_TRUE(maker->lastFrame());
    // The entry behind the tile is the unsized one, which shows that the portrait frame was passed
    // over.
    EXPECT_EQ(maker->lastFrame()->path, unsized.path);
}

TEST_F(LayoutMaker, ThePopupFormAnswersAtOnce)
{
    Maker::Options o = landscape();
    // These two options make a tap the answer itself: a ready-made layout comes back as its map
    // and "New template" as a blank canvas. Without them such tiles go to the frame studio, as the
    // studio case below relies on.
    o.returnPresets = true;
    o.blankAsResult = true;
    open(o);
    tap(QStringLiteral("Text only"));
    ASSERT_EQ(closes.size(), 1u);
    // Two things can be missing here: the answer as a whole, when the chooser closes without a
    // choice, and the map inside it, when the choice is a blank canvas.
    ASSERT_TRUE(closes[0] && closes[0]->frameMap);
    const Json& text = *closes[0]->frameMap;
    EXPECT_EQ(makerKeys(text), (std::vector<std::string>{"path", "srcPath", "studio", "rects", "editableBoxes", "texts"}));
    EXPECT_EQ(text["rects"], Json::array());
    EXPECT_EQ(text["texts"].size(), 2u);
    EXPECT_EQ(text["editableBoxes"], true);
    // The closed chooser still exists until the next open(), so its tiles can be clicked; the
    // second tap must not add another answer.
    tap(QStringLiteral("Four up"));
    EXPECT_EQ(closes.size(), 1u) << "a closed chooser answers once";

    open(o);
    tap(QStringLiteral("Four up"));
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ((*closes[0]->frameMap)["rects"].size(), 4u);
    // A layout without texts reads as null here, whereas one without boxes, such as "Text only"
    // above, has an empty list.
    EXPECT_TRUE((*closes[0]->frameMap)["texts"].is_null());

    open(o);
    tap(QStringLiteral("New template"));
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_TRUE(closes[0]->blankCanvas);
    EXPECT_FALSE(closes[0]->frameMap);
    EXPECT_EQ(closes[0]->toSceneMap(), (Json{{"blankCanvas", true}}));
    // None of the three choices went through the studio.
    EXPECT_EQ(studioRuns, 0);

    // Shown as a card over the window, a choice travels back through the layer.
    auto shown = Maker::popup(&window, o);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ZqOverlay::topOf(&window) != nullptr; }));
    auto* card = qobject_cast<Maker*>(ZqOverlay::topOf(&window)->card());
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->tile(QStringLiteral("Side by side")), Qt::LeftButton);
    // The click only makes the choice; running the task to its end is what brings the answer out
    // of the overlay.
    const std::optional<LayoutMakerResult> answer = testsupport::run(std::move(shown));
    ASSERT_TRUE(answer && answer->frameMap);
    EXPECT_EQ((*answer->frameMap)["rects"], readyNamed(QStringLiteral("Side by side")).rects);
}

TEST_F(LayoutMaker, TheFrameStudioLeftWithoutAFrameKeepsTheChooserOpen)
{
    // Without a stored frame for this canvas there would be no "Last template" tile to tap.
    const LiveFrameEntry stored = storeMakerFrame(QStringLiteral("frame_5.mp4"), 1280, 720);
    for (const char* title : {"New template", "Last template", "Big + two + title"}) {
        SCOPED_TRACE(title);
        // The same chooser is used twice: the studio is first left empty-handed, then finished.
        // The second tap shows that the chooser not only stayed open but still takes a choice.
        studioFinishes = false;
        open(landscape());
        tap(QString::fromUtf8(title));
        ASSERT_TRUE(testsupport::waitUntil([&] { return studioRuns > 0; }));
        // Lets anything queued by the studio's return run first, so that a late close would be
        // seen by the checks that follow.
        QCoreApplication::processEvents();
        EXPECT_TRUE(closes.empty());
        EXPECT_FALSE(maker->isClosed());
        EXPECT_EQ(studioSize, QSize(1280, 720));

        studioFinishes = true;
        tap(QString::fromUtf8(title));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !closes.empty(); }));
        ASSERT_TRUE(closes[0] && closes[0]->frameMap);
        EXPECT_EQ((*closes[0]->frameMap)["rects"][0]["x"], 0.1) << "the studio's finished frame";
        if (QLatin1String(title) == QLatin1String("Last template")) {
            EXPECT_EQ(studioStored, std::optional<QString>(stored.path)) << "it reopens its own entry";
        }
        // open() does not reset this counter. Left above zero, it would let the next round's wait
        // pass before its studio had run.
        studioRuns = 0;
    }
    // Holds the seed of the last round, so "Big + two + title" has to stay last in the list of
    // titles.
    ASSERT_TRUE(seeded);
    EXPECT_EQ(seeded->texts, readyNamed(QStringLiteral("Big + two + title")).texts);
}

TEST_F(LayoutMaker, AnAnswerAfterTheChooserClosedIsDropped)
{
    // Holds the picker back: its coroutine stays suspended until this timer fires, which lets the
    // case close the chooser while an answer is still on its way.
    QTimer gate;
    gate.setSingleShot(true);
    int asked = 0;
    Maker::Options o = landscape();
    o.onPickTemplate = [&](QWidget*) -> QCoro::Task<std::optional<Json>> {
        ++asked;
        co_await qCoro(&gate, &QTimer::timeout);
        co_return Json{{"path", "/frames/t.mp4"}, {"studio", Json::object()}};
    };
    open(o);
    tap(QStringLiteral("Pick from template"));
    // The picker is called within the click, so it is already waiting on the gate when the chooser
    // is closed.
    ASSERT_EQ(asked, 1);
    QTest::mouseClick(maker->findChild<QWidget*>(QStringLiteral("layoutMakerClose")), Qt::LeftButton);
    // Starts the timer at zero, so the picker resumes as soon as the event loop runs, now with its
    // chooser closed.
    gate.start(0);
    QTest::qWait(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !gate.isActive(); }));
    QCoreApplication::processEvents();
    // One entry proves that the late template was dropped, and its missing value that the entry
    // came from the close button.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_FALSE(closes[0]) << "the close button's nothing, not the late template";

    // A picked template arriving while it is open is the result.
    open(o);
    tap(QStringLiteral("Pick from template"));
    gate.start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !closes.empty(); }));
    EXPECT_EQ((*closes[0]->frameMap)["path"], "/frames/t.mp4");
}

TEST_F(LayoutMaker, SavedTemplatesOpenTheSavedFramesPageAndItsChoiceIsTheResult)
{
    const LiveFrameEntry stored = storeMakerFrame(QStringLiteral("frame_7.mp4"), 1280, 720);
    // Has the right folder but the wrong shape for this canvas, so the page has to leave it out.
    storeMakerFrame(QStringLiteral("frame_8.mp4"), 720, 1280);
    auto* nav = new Navigator(&window);
    window.resize(900, 700);
    nav->resize(900, 700);
    window.show();
    auto* root = new QWidget;
    nav->push(root);
    // This chooser belongs to the navigator and not to the fixture: maker stays null, and the
    // answer comes from the task instead of closes.
    auto pushed = Maker::push(root, landscape());
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<Maker*>(nav->currentPage()) != nullptr; }));
    auto* page = qobject_cast<Maker*>(nav->currentPage());
    QTest::mouseClick(page->tile(QStringLiteral("My saved templates")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<LiveTemplatesScreen*>(nav->currentPage()) != nullptr; }));
    auto* saved = qobject_cast<LiveTemplatesScreen*>(nav->currentPage());
    EXPECT_EQ(Navigator::routeNameOf(saved), QStringLiteral("liveCustomFrame"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !saved->frames().empty(); }));
    ASSERT_EQ(saved->frames().size(), 1u) << "only the frame made for this canvas";
    EXPECT_FALSE(saved->emptyShown());
    // The choice passes through two pages: the saved frames page hands it to the chooser, which
    // ends with it as its own result.
    saved->choose(saved->frames().front());
    const std::optional<LayoutMakerResult> answer = testsupport::run(std::move(pushed));
    ASSERT_TRUE(answer && answer->frameMap);
    // The map names the entry's video file, which is a different field from the entry's own path.
    EXPECT_EQ((*answer->frameMap)["path"], stored.video.toStdString());
    // Both pages have left the stack by the time the answer is out.
    EXPECT_EQ(nav->currentPage(), root);
    delete nav;
}

TEST(LiveTemplatesStart, AFreshPageIsEmptyUntilItIsFirstShown)
{
    testsupport::IsolatedHome home;
    storeMakerFrame(QStringLiteral("frame_9.mp4"), 1280, 720);
    LiveTemplatesScreen page(*ProjectTypeConfig::lookup(1280, 720));
    // The frame was stored before the page was built, so an empty list here means that
    // construction does not read the store.
    EXPECT_TRUE(page.frames().empty());
    EXPECT_EQ(page.projectType().width, 1280);
    page.show();
    // No event loop turn lies between show() and this line, so the list has to be filled within
    // the show itself.
    EXPECT_EQ(page.frames().size(), 1u) << "the store is read as the page is shown, without a wait";
}

TEST_F(LayoutMaker, ShotOfThePageAndThePopup)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on Xvfb (app_live_layout_maker_xvfb)";
    platform::DesktopColorScheme::instance().overrideForTesting(platform::DesktopColorScheme::Scheme::unknown);
    LiveAppearance::instance().resetForTesting();
    testsupport::run(LiveAppearance::instance().setMode(ThemeMode::dark));
    storeMakerFrame(QStringLiteral("frame_3.mp4"), 1280, 720);
    Maker::Options o = landscape();
    // Boxes without a template add the "Current" tile to the picture.
    o.currentRects = readyNamed(QStringLiteral("Big + two")).rectsAsScene();
    open(o);
    EXPECT_TRUE(testsupport::saveShot(&window, QStringLiteral("live_layout_maker_page_xvfb")));
    // The page is removed so that it does not show behind the popup, and the pointer is cleared
    // because TearDown deletes it again.
    delete maker;
    maker = nullptr;

    Maker::Options popup = landscape();
    popup.isPortrait = true;
    popup.canvasSize = *ProjectTypeConfig::lookup(720, 1280);
    popup.returnPresets = true;
    popup.blankAsResult = true;
    popup.onPickTemplate = [](QWidget*) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    popup.onImportScene = [] {};
    window.resize(1100, 760);
    auto shown = Maker::popup(&window, popup);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ZqOverlay::topOf(&window) != nullptr; }));
    EXPECT_TRUE(testsupport::saveShot(&window, QStringLiteral("live_layout_maker_popup_xvfb")));
    // Closes the popup without a choice, so the task below ends with no answer.
    ZqOverlay::topOf(&window)->finish(std::nullopt);
    EXPECT_FALSE(testsupport::run(std::move(shown)));
    // The fixture's TearDown does not touch the appearance, so the dark mode set above is undone
    // here.
    LiveAppearance::instance().resetForTesting();
}

} // namespace
