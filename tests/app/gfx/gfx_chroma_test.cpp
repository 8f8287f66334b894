// The administrator's colour-clip builder against the fake backend with ffmpeg from
// PATH and a stub studio: quick mode end to end, the full mode's faces (preview,
// building, error), "Open folder", and closing in the middle of a build.
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMediaPlayer>
#include <QPushButton>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/env.h"
#include "app/screens/admin_gfx_chroma_screen.h"
#include "app/screens/studio_editor_screen.h"
#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/notice.h"
#include "gfx_test_support.h"

using namespace gfxtest;
using Json = nlohmann::ordered_json;

namespace {

// The tests use this path both to set the reply and to find the recorded upload, so the two cannot
// drift apart.
const std::string kSave = "/v19/index.php/admin/save_gfx_chroma";

// A VP8 WebM with alpha: a white box on a transparent ground, `seconds` long.
QString makeGraphics(const QString& path, int seconds)
{
    // Without replace=1 drawbox would leave the alpha as it is and the white box would stay
    // transparent. The alternate reference frames are turned off because libvpx's VP8 encoder in
    // ffmpeg does not support them together with alpha.
    return makeMedia(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("color=c=black@0.0:s=320x180:r=10:d=%1,format=yuva420p,"
                                           "drawbox=x=80:y=45:w=160:h=90:color=white@1.0:t=fill:replace=1")
                                .arg(seconds),
                            QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-threads"), QStringLiteral("1"),
                            QStringLiteral("-auto-alt-ref"),
                            QStringLiteral("0"), QStringLiteral("-deadline"), QStringLiteral("realtime")})
               ? path
               : QString();
}

// Limits and the studio opener are static settings of the two screens, so this fixture sets them
// up and puts them back around each test.
class ChromaScreen : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        AdminGfxChromaScreen::Limits limits;
        // Shorter than in use, yet roomy: on a busy machine the probe alone can take seconds.
        limits.downloadMs = 30000;
        limits.giveUpMs = 25000;
        limits.probeMs = 20000;
        AdminGfxChromaScreen::setLimitsForTesting(limits);
    }
    void TearDown() override
    {
        // The openers set by the tests refer to their local variables, which are gone once the
        // test body has ended. An empty opener drops those references before another test can
        // reach them.
        StudioEditorScreen::setOpener({});
        AdminGfxChromaScreen::setLimitsForTesting({});
        ScreenFixture::TearDown();
    }

    void serveGraphics(int seconds = 2)
    {
        // A failed ASSERT here returns from this helper only, which is why it must return void;
        // the test itself goes on. The route matches the relative path that open() passes by
        // default.
        const QString file = makeGraphics(tempPath("gfx.webm"), seconds);
        ASSERT_FALSE(file.isEmpty());
        backend.on("GET", "/files/g/gfx.webm", FakeResponse::bytes(fileBytes(file).toStdString(), "video/webm"));
    }

    std::unique_ptr<AdminGfxChromaScreen> open(std::optional<quint32> quick, const QString& gfxPath = QStringLiteral("files/g/gfx.webm"))
    {
        // A colour selects quick mode, which goes on to the studio and the upload by itself;
        // nullopt selects full mode, which waits for the buttons. No canvas size is set, so the
        // screen has to probe the clip for it.
        AdminGfxChromaScreen::Args args;
        args.templateId = 9;
        args.gfxPath = gfxPath;
        args.templateName = QStringLiteral("Election night");
        args.quickColour = quick;
        auto screen = std::make_unique<AdminGfxChromaScreen>(args);
        screen->resize(820, 900);
        screen->show();
        return screen;
    }

    QStringList builtClips() const
    {
        // A folder that does not exist yet gives an empty list, so this also works before the
        // first build.
        return QDir(AppDirs::files() + QStringLiteral("/gfx_chroma")).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    }
};

TEST(ChromaTexts, PlateColourKeyJsonAndChecker)
{
    // The colour is padded to six digits; without that, green would lose its leading zeros and
    // become another number of digits.
    EXPECT_EQ(AdminGfxChromaScreen::plateColour(0x00FF00), QStringLiteral("0x00FF00"));
    EXPECT_EQ(AdminGfxChromaScreen::plateColour(0xFF00FF), QStringLiteral("0xFF00FF"));
    StudioChroma chroma;
    // The studio's colour carries alpha in its top byte, and the JSON drops it: 0xFF0000FF becomes
    // "#0000ff". The text is compared as a whole, so the order of the keys counts too, and
    // similarity goes out under the name "threshold".
    chroma.color = 0xFF0000FFu;
    chroma.similarity = 0.42;
    chroma.softness = 0.1;
    chroma.spill = 0.25;
    EXPECT_EQ(AdminGfxChromaScreen::chromaJson(chroma),
              QStringLiteral(R"({"color":"#0000ff","threshold":0.42,"softness":0.1,"spill":0.25})"));

    testsupport::IsolatedHome home;
    // The samples fit cells of 28 pixels, light where column plus row is even. (69, 30) is in
    // column 2 and row 1, so dark. A width of 70 leaves 14 pixels for that last column.
    const QImage checker(AdminGfxChromaScreen::makeCheckerboardPng(70, 60, 9));
    ASSERT_EQ(checker.size(), QSize(70, 60));
    EXPECT_EQ(checker.pixelColor(0, 0), QColor(0xB9, 0xBD, 0xC4));
    EXPECT_EQ(checker.pixelColor(28, 0), QColor(0x6E, 0x76, 0x81));
    EXPECT_EQ(checker.pixelColor(28, 28), QColor(0xB9, 0xBD, 0xC4));
    EXPECT_EQ(checker.pixelColor(69, 30), QColor(0x6E, 0x76, 0x81)) << "the last column is cut";
}

// Follows quick mode from the download through the build and the studio to the upload, then checks
// what each stage handed to the next: the request to the studio, the clip on disk and the parts of
// the form.
TEST_F(ChromaScreen, QuickModeBuildsKeysAndSavesWhatTheStudioReturned)
{
    serveGraphics();
    backend.on("POST", kSave, FakeResponse::json(Json{{"status", "success"}}));
    std::optional<StudioEditorScreen::Request> asked;
    // The stub takes the studio's place: it notes the request and answers at once with changed
    // data. It must be set before the screen opens, since quick mode reaches the studio without a
    // click.
    StudioEditorScreen::setOpener([&](QWidget*, StudioEditorScreen::Request request) -> QCoro::Task<std::optional<StudioData>> {
        asked = request;
        // The changes go into a copy, so that `asked` still shows what the screen sent when it is
        // checked below.
        StudioData edited = request.data.copy();
        edited.chroma.color = 0xFF0000FFu; // the administrator picked another colour in the studio
        edited.chroma.similarity = 0.4;
        co_return edited;
    });
    auto screen = open(0x00FF00);
    bool closedWith = false;
    QObject::connect(screen.get(), &AdminGfxChromaScreen::finished, [&](bool r) { closedWith = r; });
    // An error text also ends the wait, so a failed build is reported with its message instead of
    // running into the two-minute limit.
    ASSERT_TRUE(waitUntil([&] { return closedWith || !screen->errorText().isEmpty(); }, 120000));
    ASSERT_TRUE(closedWith) << screen->errorText().toStdString();

    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->canvasWidth, 320) << "no size given: the probed one";
    EXPECT_EQ(asked->canvasHeight, 180);
    // The plain RGB colour given to open() reaches the studio with full alpha added: 0x00FF00
    // becomes 0xFF00FF00.
    EXPECT_EQ(asked->data.chroma.color, 0xFF00FF00u);
    EXPECT_DOUBLE_EQ(asked->data.chroma.similarity, 0.3);
    EXPECT_DOUBLE_EQ(asked->data.chroma.softness, 0.05);
    EXPECT_DOUBLE_EQ(asked->data.chroma.spill, 0.5);
    EXPECT_TRUE(asked->data.bgPath && asked->data.bgPath->startsWith(AppDirs::cache()));
    EXPECT_EQ(asked->data.fgPath, AppDirs::cache() + QStringLiteral("/gfxchroma_studio_9.mp4"));
    // Every permission bit of group and others is gathered here, so a single one set on the folder
    // makes the check below fail.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFileInfo(AppDirs::cache()).permissions() & others) << "work files live in the private temporary folder";

    const QStringList clips = builtClips();
    ASSERT_EQ(clips.size(), 1);
    const QString built = AppDirs::files() + QStringLiteral("/gfx_chroma/") + clips[0];
    EXPECT_TRUE(clips[0].startsWith(QStringLiteral("gfxchroma_9_")));
    EXPECT_EQ(probeEntry(built, QStringLiteral("codec_name")), QStringLiteral("h264"));
    // The box starts at x = 80 and y = 45, so (4, 4) is bare ground and (160, 90) is the middle of
    // the box. The comparison is a loose one because H.264 does not keep colours exactly.
    EXPECT_TRUE(near(pixelAt(built, 4, 4), QColor(0, 255, 0))) << "the transparent area has the plate colour";
    EXPECT_TRUE(near(pixelAt(built, 160, 90), Qt::white)) << "the graphics lie over it";

    const auto saves = backend.requestsTo(kSave);
    ASSERT_EQ(saves.size(), 1u);
    std::map<std::string, testsupport::RecordedPart> parts;
    for (const auto& p : saves[0].parts)
        parts[p.name] = p;
    EXPECT_EQ(parts["template_id"].content, "9");
    // Colour and threshold are the stub's changes; softness and spill are the screen's own
    // starting values, which came back from the studio untouched.
    EXPECT_EQ(parts["chroma_json"].content, R"({"color":"#0000ff","threshold":0.4,"softness":0.05,"spill":0.5})");
    EXPECT_EQ(parts["gfx_file"].filename, "gfxchroma_9.mp4");
    EXPECT_EQ(sha256(QByteArray::fromStdString(parts["gfx_file"].content)), sha256(fileBytes(built)))
        << "the built clip is sent, not the studio copy";
}

// A catalogue clip without alpha (H.264 MP4): its dark parts are what the key colour must
// take the place of, or the colour never reaches the file the backend is sent.
TEST_F(ChromaScreen, ALumaClipWithoutAlphaIsBuiltOverThePlateColour)
{
    // The strip at the bottom has level 13 instead of 0, so a build that replaced pure black alone
    // would be caught. It covers rows 150 to 179, and the sample at y = 165 is in its middle.
    const QString luma = makeMedia(tempPath("luma.mp4"),
                                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("color=c=black:s=320x180:r=10:d=2,"
                                                   "drawbox=x=0:y=150:w=320:h=30:color=0x0d0d0d:t=fill,"
                                                   "drawbox=x=80:y=45:w=160:h=90:color=white:t=fill"),
                                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                    QStringLiteral("yuv420p")})
                             ? tempPath("luma.mp4")
                             : QString();
    ASSERT_FALSE(luma.isEmpty());
    backend.on("GET", "/files/g/luma.mp4", FakeResponse::bytes(fileBytes(luma).toStdString(), "video/mp4"));
    // Here the status is a boolean, in the quick mode test it is the text "success"; the screen
    // has to take both as a good answer.
    backend.on("POST", kSave, FakeResponse::json(Json{{"status", true}}));
    StudioEditorScreen::setOpener([](QWidget*, StudioEditorScreen::Request request) -> QCoro::Task<std::optional<StudioData>> {
        co_return request.data;
    });
    auto screen = open(0x00FF00, QStringLiteral("files/g/luma.mp4"));
    bool closedWith = false;
    QObject::connect(screen.get(), &AdminGfxChromaScreen::finished, [&](bool r) { closedWith = r; });
    ASSERT_TRUE(waitUntil([&] { return closedWith || !screen->errorText().isEmpty(); }, 120000));
    ASSERT_TRUE(closedWith) << screen->errorText().toStdString();

    const auto saves = backend.requestsTo(kSave);
    ASSERT_EQ(saves.size(), 1u);
    QString sent = tempPath("sent.mp4");
    {
        // The block closes the file, and so writes out its buffer, before ffmpeg opens it for the
        // pixel checks.
        QFile out(sent);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (const auto& part : saves[0].parts)
            if (part.name == "gfx_file")
                out.write(QByteArray::fromStdString(part.content));
    }
    EXPECT_TRUE(near(pixelAt(sent, 4, 4), QColor(0, 255, 0))) << "the black ground became the key colour";
    EXPECT_TRUE(near(pixelAt(sent, 20, 165), QColor(0, 255, 0))) << "and so did the near-black strip";
    EXPECT_TRUE(near(pixelAt(sent, 160, 90), Qt::white)) << "the graphics stay as they were";
}

// Walks full mode through its stages on one screen, since each needs the one before: preview,
// build, open folder, second build. A separate screen without a file path then shows the error
// face.
TEST_F(ChromaScreen, FullModePreviewBuildOpenFolderAndError)
{
    serveGraphics();
    auto screen = open(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !screen->fetching(); }, 60000));
    ASSERT_TRUE(screen->errorText().isEmpty()) << screen->errorText().toStdString();
    ASSERT_TRUE(screen->player());
    EXPECT_EQ(screen->player()->loops(), QMediaPlayer::Infinite);
    // The player is asked for again inside each wait, because events handled meanwhile may have
    // taken it away.
    ASSERT_TRUE(waitUntil([&] { return screen->player() && screen->player()->mediaStatus() == QMediaPlayer::BufferedMedia; },
                          30000))
        << "the preview plays";
    EXPECT_EQ(screen->player()->playbackState(), QMediaPlayer::PlayingState);
    // At 10 frames a second, 300 ms is three frames in. The clip lasts 2 s and loops, so the
    // position falls back again and again; the wait needs just one moment past the mark.
    EXPECT_TRUE(waitUntil([&] { return screen->player() && screen->player()->position() > 300; }, 30000))
        << "and goes on past its first frame";
    waitUntil([] { return false; }, 500); // a few frames on screen before the picture
    saveShot(screen.get(), QStringLiteral("gfx_chroma_full_preview"));

    screen->chooseColour(0x0000FF);
    // The click is handled before it returns, so the next two checks see the build already begun
    // and the button locked against a second one.
    screen->buildButton()->click();
    EXPECT_TRUE(screen->building());
    EXPECT_FALSE(screen->buildButton()->isEnabled());
    // The result is not checked on purpose of the picture alone: a quick build may end before any
    // progress is seen, and the second condition lets the test go on then.
    waitUntil([&] { return screen->buildProgress() > 0 || !screen->building(); }, 60000);
    saveShot(screen.get(), QStringLiteral("gfx_chroma_full_building"));
    ASSERT_TRUE(waitUntil([&] { return !screen->building(); }, 120000));
    ASSERT_FALSE(screen->builtFile().isEmpty()) << screen->errorText().toStdString();
    EXPECT_EQ(QImage::fromData(screen->builtThumbnail(), "PNG").size(), QSize(320, 180)) << "a PNG of the first frame";
    EXPECT_TRUE(near(pixelAt(screen->builtFile(), 4, 4), QColor(0, 0, 255)));
    saveShot(screen.get(), QStringLiteral("gfx_chroma_full_built"));

    UrlRecorder recorder;
    // While the recorder handles the "file" scheme, QDesktopServices passes it the address and no
    // file manager opens. The handler is removed before the recorder goes out of scope, as Qt
    // keeps a plain pointer to it.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    screen->openFolderButton()->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(AppDirs::files() + QStringLiteral("/gfx_chroma")));

    // A second build of the same template leaves a second clip.
    screen->buildButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->building(); }, 120000));
    EXPECT_EQ(builtClips().size(), 2);

    // An empty path leaves nothing to fetch, so the screen must leave its fetching state by itself
    // and show the reason.
    auto missing = open(std::nullopt, QString());
    ASSERT_TRUE(waitUntil([&] { return !missing->fetching(); }));
    EXPECT_EQ(missing->errorText(), QStringLiteral("This template has no file to open"));
    saveShot(missing.get(), QStringLiteral("gfx_chroma_full_error"));
}

TEST_F(ChromaScreen, ClosingDuringTheBuildStartsNoLaterStep)
{
    // At 10 frames a second, 20 seconds make 200 frames instead of the usual 20, which gives the
    // test time to close the screen while the build is still running.
    serveGraphics(20);
    int studios = 0;
    StudioEditorScreen::setOpener([&](QWidget*, StudioEditorScreen::Request) -> QCoro::Task<std::optional<StudioData>> {
        ++studios;
        co_return std::nullopt;
    });
    auto screen = open(0xFF00FF);
    ASSERT_TRUE(waitUntil([&] { return screen->building(); }, 60000));
    const QString partial = AppDirs::files() + QStringLiteral("/gfx_chroma");
    // Destroying the screen is the act under test: its pending steps must end with it and must not
    // reach the studio or the upload.
    screen.reset();
    // The killed run leaves no file; nothing after it runs.
    ASSERT_TRUE(waitUntil([&] { return QDir(partial).entryList(QDir::Files).isEmpty(); }, 20000));
    // This is a plain pause of half a second. A later step that was still queued would run in it
    // and show up in the counts below.
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(studios, 0);
    EXPECT_TRUE(builtClips().isEmpty());
    EXPECT_TRUE(backend.requestsTo(kSave).empty());
}

TEST_F(ChromaScreen, ARefusalWithoutMessageNamesTheStatus)
{
    serveGraphics();
    // The reply has a "detail" but no message, and the expected text names only the status, so
    // unknown fields are not shown to the administrator.
    backend.on("POST", kSave, FakeResponse::json(Json{{"status", false}, {"detail", "x"}}));
    StudioEditorScreen::setOpener([](QWidget*, StudioEditorScreen::Request request) -> QCoro::Task<std::optional<StudioData>> {
        co_return request.data;
    });
    auto screen = open(0x00FF00);
    // The upload is waited for first and the notice second, so a timeout tells whether the build
    // or the handling of the refusal got stuck.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(kSave).size() == 1; }, 120000));
    ASSERT_TRUE(waitUntil([&] { return Notice::current(screen.get()) != nullptr; }));
    EXPECT_EQ(Notice::current(screen.get())->text(),
              QStringLiteral("Could not save: the server refused the file (status false)"));
    EXPECT_TRUE(screen->isVisible()) << "the screen stays open";
}

} // namespace
