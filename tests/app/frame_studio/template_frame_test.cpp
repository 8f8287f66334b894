// Catalogue templates turned into live frames: the key colour read the same way as the
// editor and the export, the chroma fallbacks, boxes and texts clamped value by value,
// and the pick flow with its cached file, cancelled download, refused designs and the
// picker shown over a popup.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/models/gfx_chroma_colour.h"
#include "app/models/template_model.h"
#include "app/screens/live_studio/frames/server_template_frame.h"
#include "app/screens/template_picker_screen.h"
#include "app/services/asset_cache_service.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/notice.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;

namespace {

// Checks how a catalogue template in JSON becomes a live frame, starting from small builders that
// nest boxes in a body and the body in a template map. The key colour, the chroma settings, the
// boxes and the texts are tested by calling their functions directly. The pick tests replace the
// picker and the download through hooks, so an offered map ends as a frame from the cache, as a
// silent nothing or as a notice. Those hooks and the asset cache are static, so the fixture resets
// them around each test.
Json tplBody(Json chroma, Json inputs = Json::array(), int w = 1920, int h = 1080)
{
    Json body = {{"width", w}, {"height", h}, {"isvideo", "true"}, {"gfx_mp4", "gfx/frame.mp4"},
                 {"img", "img/frame.jpg"}, {"input", std::move(inputs)}};
    // A null chroma leaves the key out entirely, which is how a template without any key settings
    // is made.
    if (!chroma.is_null())
        body["gfx_chroma"] = std::move(chroma);
    return body;
}

// The paths in the body are relative and are joined to this local base URL.
Json tplMap(Json body) { return {{"id", 7}, {"name", "Frame"}, {"base_url", "http://127.0.0.1:9/"}, {"json", body}}; }

// Goes through the real parser, so the tests also cover how the raw JSON is read.
TemplateModel tpl(Json body) { return TemplateModel::fromJson(tplMap(std::move(body))); }

Json box(const char* type, double x, double y, double w, double h)
{
    // The box values are read from the key spelled "postions", so the spelling has to stay as it
    // is.
    return {{"type", type}, {"postions", {{"x", x}, {"y", y}, {"w", w}, {"h", h}}}};
}

} // namespace

TEST(TemplateFrameColour, NumbersAndHexTextKeyTheSameColour)
{
    // 65280 is 0x00FF00, the same green as the hex texts. The result is always opaque, so the 80
    // alpha in "#8000FF00" turns into FF. Colour names, empty text and other JSON types give no
    // colour.
    const struct {
        Json value;
        std::optional<std::uint32_t> want;
    } cases[] = {
        {"#00FF00", 0xFF00FF00u}, {"0x00ff00", 0xFF00FF00u}, {65280, 0xFF00FF00u},
        {"#8000FF00", 0xFF00FF00u}, {"green", std::nullopt}, {"", std::nullopt},
        {Json::array(), std::nullopt}, {true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gfxChromaColour(c.value), c.want) << c.value.dump();
}

TEST(TemplateFrameStudio, KeyFallbacksAndRefusal)
{
    // Only the colour is given, so the three values checked below are the defaults.
    const std::optional<Json> studio =
        ServerTemplateFrame::_studioForTemplateFrame(tpl(tplBody({{"color", 65280}})), "/tmp/play.mp4");
    ASSERT_TRUE(studio);
    const Json& chroma = (*studio)["chroma"];
    EXPECT_EQ((*studio)["fgPath"], "/tmp/play.mp4");
    EXPECT_EQ(chroma["enabled"], true);
    EXPECT_DOUBLE_EQ(chroma["similarity"].get<double>(), 0.3);
    EXPECT_DOUBLE_EQ(chroma["softness"].get<double>(), 0.05);
    EXPECT_DOUBLE_EQ(chroma["spill"].get<double>(), 0.5);

    // The template's "threshold" comes out as "similarity"; the other names stay the same.
    const Json given = {{"color", "#0000ff"}, {"threshold", 0.4}, {"softness", 0.1}, {"spill", 0.2}};
    const Json keyed = (*ServerTemplateFrame::_studioForTemplateFrame(tpl(tplBody(given)), "p"))["chroma"];
    EXPECT_DOUBLE_EQ(keyed["similarity"].get<double>(), 0.4);
    EXPECT_DOUBLE_EQ(keyed["spill"].get<double>(), 0.2);

    // An unreadable colour, a missing colour and missing key settings all refuse the template, as
    // no default colour steps in.
    for (const Json& refused : {Json({{"color", "green"}}), Json({{"threshold", 0.3}}), Json()})
        EXPECT_FALSE(ServerTemplateFrame::_studioForTemplateFrame(tpl(tplBody(refused)), "p")) << refused.dump();
}

TEST(TemplateFrameBoxes, EachValueIsClampedOnItsOwn)
{
    // Font sizes and text items are the inputs' edit state, not template fields.
    TemplateModel t = tpl(tplBody({{"color", "#00ff00"}},
                                  {box("video", 1728, 0, 960, 540), box("audio", 0, 0, 10, 10),
                                   box("sticker", -50, 2000, 192, 108), box("textinput", 960, 540, 10, 1000),
                                   box("textinput", 0, 0, 100, 100)}));
    // Index 3 is the first text box, after the video, audio and sticker boxes.
    TemplateInput& text = t.json.inputs[3];
    // Measured against the height this is 700 / 1080, about 0.65, which the limit brings down to
    // the 0.5 checked below.
    text.fontSize = 700;
    // Of the three items the first is blank, the second has text and the third stays empty, so
    // only "Headline" should be kept.
    text.textItems.resize(3);
    text.textItems[1].text = QStringLiteral("Headline");
    text.textItems[0].text = QStringLiteral("  ");
    t.json.inputs[4].textItems.resize(1);
    t.json.inputs[4].textItems[0].text = QStringLiteral(" ");
    const Json rects = ServerTemplateFrame::_rectsFromTemplate(t);
    // The audio box is dropped, and the two text boxes are returned by the other function.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0]["kind"], "video");
    // 1728 / 1920 is 0.9, so positions are fractions of the template's size.
    EXPECT_DOUBLE_EQ(rects[0]["x"].get<double>(), 0.9);
    EXPECT_DOUBLE_EQ(rects[0]["w"].get<double>(), 0.5); // runs past the edge with x, as kept
    EXPECT_EQ(rects[1]["kind"], "sticker");
    // The left edge at -50 is raised to 0, and the top at 2000 / 1080, about 1.85, is lowered to
    // 1.
    EXPECT_DOUBLE_EQ(rects[1]["x"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(rects[1]["y"].get<double>(), 1.0);

    const Json texts = ServerTemplateFrame::_textsFromTemplate(t);
    ASSERT_EQ(texts.size(), 2u);
    // 10 / 1920 is about 0.005 and is raised to the smallest width of 0.02, while the height of
    // the same box is within range and stays exact.
    EXPECT_DOUBLE_EQ(texts[0]["boxW"].get<double>(), 0.02);
    EXPECT_NEAR(texts[0]["boxH"].get<double>(), 1000.0 / 1080, 1e-9);
    EXPECT_DOUBLE_EQ(texts[0]["sizeFrac"].get<double>(), 0.5);
    EXPECT_EQ(texts[0]["items"], Json::array({"Headline"}));
    // A text box with nothing but blanks is still returned, with an empty list of items.
    EXPECT_EQ(texts[1]["items"], Json::array());

    TemplateModel flat = t;
    // Fractions of a zero width cannot be computed, so both functions give an empty list.
    flat.json.width = 0;
    EXPECT_EQ(ServerTemplateFrame::_rectsFromTemplate(flat), Json::array());
    EXPECT_EQ(ServerTemplateFrame::_textsFromTemplate(flat), Json::array());
}

class TemplateFramePick : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The isolated home is a member and already exists when this runs, so the cache is set up
        // inside it.
        AssetCacheService::resetForTesting();
        run(AssetCacheService::init());
    }
    void TearDown() override
    {
        // The hooks are static and the download one points at this fixture, so they are emptied
        // before it is destroyed.
        ServerTemplateFrame::setPickForTesting({});
        ServerTemplateFrame::setDownloadForTesting({});
        AssetCacheService::resetForTesting();
    }
    void offer(Json map)
    {
        // The map is captured by value, because the hook is called after offer has returned.
        ServerTemplateFrame::setPickForTesting([map](QWidget*, ProjectTypeConfig) -> QCoro::Task<std::optional<Json>> {
            co_return map;
        });
    }
    void answerDownload(std::optional<QString> answer)
    {
        ServerTemplateFrame::setDownloadForTesting(
            [this, answer](QWidget*, Json, QString url) -> QCoro::Task<std::optional<QString>> {
                // Noted before the answer is given, so a cancelled download is counted too.
                downloads << url;
                co_return answer;
            });
    }
    // Puts a file exactly where the cache looks for this template's graphics, using the cache's
    // own naming. It is flushed and closed when f goes out of scope.
    static QString cacheGfx(const TemplateModel& t)
    {
        const QString url = t.gfxFrameUrl();
        const QString path = AppDirs::files() + QStringLiteral("/cache/gfxfolder/") +
                             AssetCacheService::cacheFileName(url, CacheType::gfx);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("frame bytes");
        return path;
    }

    testsupport::IsolatedHome home;
    QWidget context;
    QStringList downloads;
};

TEST_F(TemplateFramePick, CachedGraphicsOpenWithoutTheDialog)
{
    const Json body = tplBody({{"color", "#00ff00"}}, {box("video", 0, 0, 960, 540)});
    const QString cached = cacheGfx(tpl(body));
    offer(tplMap(body));
    // A download would count as cancelled, so a frame can only come from the cached file.
    answerDownload(std::nullopt);
    const std::optional<Json> frame =
        run(ServerTemplateFrame::_pcServerTemplateResult(&context, *ProjectTypeConfig::lookup(1280, 720)));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(downloads.isEmpty());
    std::vector<std::string> keys;
    for (const auto& [k, v] : frame->items())
        keys.push_back(k);
    // This order is not alphabetical, so the comparison also holds the JSON type to keeping keys
    // in the order they were added.
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "srcPath", "studio", "rects", "texts", "thumbUrl",
                                               "editableBoxes"}));
    EXPECT_EQ((*frame)["srcPath"], cached.toStdString());
    EXPECT_EQ((*frame)["studio"]["fgPath"], (*frame)["path"]);
    EXPECT_EQ((*frame)["thumbUrl"], "http://127.0.0.1:9/img/frame.jpg");
    EXPECT_EQ((*frame)["rects"].size(), 1u);
}

TEST_F(TemplateFramePick, CancelledDownloadGivesNothingAndSaysNothing)
{
    offer(tplMap(tplBody({{"color", "#00ff00"}})));
    answerDownload(std::nullopt);
    EXPECT_FALSE(run(ServerTemplateFrame::pickServerTemplateFrame(&context, *ProjectTypeConfig::lookup(1280, 720))));
    // Nothing is cached here, so the pick does ask for the download, exactly once.
    EXPECT_EQ(downloads.size(), 1);
    EXPECT_EQ(Notice::current(&context), nullptr);
}

TEST_F(TemplateFramePick, DesignsThatCannotBeFramesShowTheSnackBar)
{
    Json still = tplBody({{"color", "#00ff00"}});
    still.erase("gfx_mp4");
    still["path"] = "gfx/still.png";
    still["isvideo"] = "false";
    // A still picture, a key colour that cannot be read and a template whose "json" is text.
    const Json cases[] = {still, tplBody({{"color", "green"}}), {{"json", "not a map"}}};
    for (const Json& body : cases) {
        // The last case is already a whole map, while the other two are bodies that still need
        // wrapping.
        const Json map = body.contains("json") ? body : tplMap(body);
        // With the graphics cached no download is needed, so the refusal can only come from the
        // design. The text case has no body to take a URL from.
        if (!map["json"].is_string())
            cacheGfx(tpl(map["json"]));
        offer(map);
        answerDownload(std::nullopt);
        EXPECT_FALSE(run(ServerTemplateFrame::pickServerTemplateFrame(&context, *ProjectTypeConfig::lookup(1280, 720))));
        Notice* notice = Notice::current(&context);
        ASSERT_NE(notice, nullptr) << map.dump();
        EXPECT_TRUE(downloads.isEmpty());
        // Removed so that the next round cannot mistake this notice for its own.
        delete notice;
    }
}

// The layout chooser is a popup, outside the app's page stack: the picker comes up in a
// dialog of its own over it, and closing that dialog ends the pick with nothing.
TEST_F(TemplateFramePick, OverAPopupThePickerOpensInItsOwnDialog)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QDialog popup(&window);
    auto* inside = new QWidget(&popup);
    popup.show();
    // No pick hook is set, so the real picker opens. The task runs at once up to its first wait,
    // which is why the dialog can be looked up on the next line.
    auto picking = ServerTemplateFrame::pickServerTemplateFrame(inside, *ProjectTypeConfig::lookup(1280, 720));
    auto* shown = window.findChild<QDialog*>(QStringLiteral("pickFrameDialog"));
    ASSERT_TRUE(shown) << "the picker did not come up";
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->findChild<TemplatePickerScreen*>());
    // Lets pending events run before the size of the dialog is compared with the window.
    testsupport::spin(20);
    EXPECT_EQ(shown->size(), window.size()) << "the picker lies over the window, no taller";
    shown->reject();
    EXPECT_FALSE(run(std::move(picking)));
}
