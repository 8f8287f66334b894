// The administrator's MP4 conversion screen against the fake backend with ffmpeg
// from PATH: download, conversion of a VP8-with-alpha WebM and of an H.264 clip, the
// size line, the upload, a killed encode, and the removal. Pictures of its faces go to
// <build>/screenshots.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include "app/config/env.h"
#include "app/screens/admin_gfx_mp4_convert_screen.h"
#include "app/services/api_service.h"
#include "app/config/app_theme.h"
#include "gfx_test_support.h"
#include "support/reading_contrast.h"

using namespace gfxtest;
using Json = nlohmann::ordered_json;

namespace {

// Ends with a slash, so endpoint names follow without one: kApi + "admin/save_gfx_v3" gives
// "/v19/index.php/admin/save_gfx_v3". Tests build the route and the later lookup of recorded
// requests from it, and the two strings must match.
const std::string kApi = "/v19/index.php/";

// A two-second VP8 WebM with alpha: a yellow box on a transparent ground.
QString makeAlphaWebm(const QString& path)
{
    // The source gives 20 frames (10 a second for 2 s) that are fully transparent. The box covers
    // x 80 to 239 and y 45 to 134. replace=1 makes drawbox overwrite alpha as well as colour;
    // without it the box would stay transparent. libvpx cannot encode alpha together with
    // alternate reference frames, hence -auto-alt-ref 0. If makeMedia fails the result is a null
    // string, which callers catch with isEmpty().
    return makeMedia(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("color=c=black@0.0:s=320x180:r=10:d=2,format=yuva420p,"
                                           "drawbox=x=80:y=45:w=160:h=90:color=yellow@1.0:t=fill:replace=1"),
                            QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-threads"), QStringLiteral("1"),
                            QStringLiteral("-b:v"),
                            QStringLiteral("2M"), QStringLiteral("-auto-alt-ref"), QStringLiteral("0")})
               ? path
               : QString();
}

class ConvertScreen : public ScreenFixture {
protected:

    // The file is read here, so it must exist before the call. A positive pauseMs splits the body
    // into pieces of 4000 bytes with that pause, which stretches the download so that a test can
    // look at the busy state. The content type is video/webm even when the file is an MP4.
    void serve(const std::string& path, const QString& file, int pauseMs = 0)
    {
        FakeResponse r = FakeResponse::bytes(fileBytes(file).toStdString(), "video/webm");
        if (pauseMs > 0) {
            r.chunkBytes = 4000;
            r.chunkPauseMs = pauseMs;
        }
        backend.on("GET", path, r);
    }

    // The template id is fixed at 42, and the expected output name gfxv3_42.mp4 and the ids in the
    // upload and removal requests depend on it. The screen is shown because isVisible() on its
    // buttons is false while the window is hidden. Register the backend routes before calling
    // this.
    std::unique_ptr<AdminGfxMp4ConvertScreen> open(const QString& filePath, bool animation, const QString& existing = {})
    {
        auto screen = std::make_unique<AdminGfxMp4ConvertScreen>(
            AdminGfxMp4ConvertScreen::Args{42, QStringLiteral("Breaking band"), filePath, existing, animation});
        screen->resize(900, 760);
        screen->show();
        return screen;
    }

    // Being idle is not enough, because a failed download also ends the busy state, as the removal
    // test shows. The source path tells that there is a file to convert.
    static bool ready(const AdminGfxMp4ConvertScreen& s) { return !s.busy() && !s.sourcePath().isEmpty(); }
};

TEST(ConvertTexts, SizesAndComparison)
{
    struct Case {
        qint64 source, output;
        const char* text;
    };
    // The percentage is the change relative to the source, rounded: from 300 to 100 the saving is
    // 200 / 300 = 66.7%, shown as 67%. Equal sizes take the "bigger" wording with 0%.
    const Case cases[] = {{100, 50, "50% smaller"}, {100, 100, "0% bigger"}, {100, 150, "50% bigger"}, {300, 100, "67% smaller"}};
    for (const Case& c : cases)
        EXPECT_EQ(AdminGfxMp4ConvertScreen::comparison(c.source, c.output), QString::fromLatin1(c.text)) << c.text;
    // One MB is 1024 * 1024 bytes here, written with two decimals.
    EXPECT_EQ(AdminGfxMp4ConvertScreen::mb(1048576), QStringLiteral("1.00 MB"));
    EXPECT_EQ(AdminGfxMp4ConvertScreen::mb(0), QStringLiteral("0.00 MB"));
}

TEST_F(ConvertScreen, AlphaWebmConvertsAndUploadsAsMultipart)
{
    const QString webm = makeAlphaWebm(tempPath("anim.webm"));
    ASSERT_FALSE(webm.isEmpty());
    // The pause of 150 ms after each piece keeps the download running while the busy checks and
    // the first picture are made.
    serve("/files/g/anim.webm", webm, 150);
    backend.on("POST", kApi + "admin/save_gfx_v3", FakeResponse::json(Json{{"status", true}}));
    auto screen = open(QStringLiteral("files/g/anim.webm"), true);
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(screen->convertButton()->isEnabled());
    saveShot(screen.get(), QStringLiteral("gfx_convert_downloading"));
    ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
    EXPECT_TRUE(screen->errorText().isEmpty());
    EXPECT_TRUE(screen->sizeLineText().startsWith(QStringLiteral("Current size ")));
    saveShot(screen.get(), QStringLiteral("gfx_convert_ready"));

    screen->convertButton()->click();
    // A real encode runs here, so the wait allows two minutes.
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }, 120000));
    const QString out = screen->outputPath();
    ASSERT_FALSE(out.isEmpty()) << screen->errorText().toStdString();
    // The file name is built from the template id, and the upload below is expected to carry the
    // same name.
    EXPECT_EQ(out, AdminGfxMp4ConvertScreen::workFolder() + QStringLiteral("/gfxv3_42.mp4"));
    EXPECT_EQ(probeEntry(out, QStringLiteral("codec_name")), QStringLiteral("h264"));
    EXPECT_EQ(probeEntry(out, QStringLiteral("pix_fmt")), QStringLiteral("yuv420p"));
    const QByteArray bytes = fileBytes(out);
    // A player can start an MP4 before the whole file has arrived when moov stands ahead of mdat.
    // The search looks for the first place of both box names in the raw bytes.
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat")) << "the index comes before the media data";
    // The point (4, 4) lies outside the yellow box, while (160, 90) is the centre of the 320x180
    // picture and of the box.
    EXPECT_TRUE(near(pixelAt(out, 4, 4), Qt::black)) << "transparent parts become black";
    EXPECT_TRUE(near(pixelAt(out, 160, 90), QColor(253, 253, 0))) << "the graphics stay";
    // The expected share is worked out from the real sizes of both files, because the encoded size
    // is not known beforehand.
    EXPECT_TRUE(screen->sizeLineText().contains(
        AdminGfxMp4ConvertScreen::comparison(QFileInfo(screen->sourcePath()).size(), bytes.size())));
    EXPECT_EQ(screen->convertButton()->text(), QStringLiteral("Convert again"));
    EXPECT_EQ(QDir(AdminGfxMp4ConvertScreen::workFolder()).entryList({QStringLiteral("*.part")}, QDir::Files),
              QStringList());
    saveShot(screen.get(), QStringLiteral("gfx_convert_converted"));

    // Starts as false, so the last check of this test passes only if finished was emitted with
    // true.
    bool closedWith = false;
    QObject::connect(screen.get(), &AdminGfxMp4ConvertScreen::finished, [&](bool r) { closedWith = r; });
    screen->uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->saved(); }));
    const auto uploads = backend.requestsTo(kApi + "admin/save_gfx_v3");
    ASSERT_EQ(uploads.size(), 1u);
    // This reference points into the local copy in uploads, which must outlive it.
    const auto& parts = uploads[0].parts;
    // Returns a copy of the first part with that name, or an empty part when there is none, so a
    // missing field shows up as a failed comparison.
    auto part = [&](const std::string& name) {
        for (const auto& p : parts)
            if (p.name == name)
                return p;
        return testsupport::RecordedPart{};
    };
    EXPECT_EQ(part("gfx_file").filename, "gfxv3_42.mp4");
    // Comparing digests proves that the file was sent byte for byte and keeps the video's bytes
    // out of a failure message.
    EXPECT_EQ(sha256(QByteArray::fromStdString(part("gfx_file").content)), sha256(bytes));
    EXPECT_EQ(part("template_id").content, "42");
    EXPECT_EQ(screen->uploadButton()->text(), QStringLiteral("Saved"));
    EXPECT_FALSE(screen->uploadButton()->isEnabled());
    EXPECT_TRUE(screen->doneButton()->isVisible());
    saveShot(screen.get(), QStringLiteral("gfx_convert_saved"));
    screen->doneButton()->click();
    EXPECT_TRUE(closedWith);
}

// The input is already H.264 in yuv420p, the very format the first test expects as output, yet it
// still has to go through the conversion and get an output path of its own.
TEST_F(ConvertScreen, AnH264ColourFileConvertsToo)
{
    const QString clip = tempPath("colour.mp4");
    ASSERT_TRUE(makeMedia(clip, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc=size=160x90:rate=10:duration=1"), QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}));
    serve("/files/g/colour.mp4", clip);
    auto screen = open(QStringLiteral("files/g/colour.mp4"), false);
    ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
    screen->convertButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }, 120000));
    ASSERT_FALSE(screen->outputPath().isEmpty()) << screen->errorText().toStdString();
    EXPECT_EQ(probeEntry(screen->outputPath(), QStringLiteral("codec_name")), QStringLiteral("h264"));

    // Both cards show their frame in a 16:9 box, side by side at one height.
    const QList<QLabel*> boxes = screen->findChildren<QLabel*>(QStringLiteral("gfxPictureBox"));
    // Stops the test here, since the first two entries are read by index at the end.
    ASSERT_EQ(boxes.size(), 2);
    for (QLabel* box : boxes) {
        // A box 400 wide should be 225 high; the tolerance of 1.5 absorbs rounding to whole
        // pixels.
        EXPECT_NEAR(box->height(), box->width() * 9.0 / 16.0, 1.5) << box->width() << "x" << box->height();
        ASSERT_FALSE(box->pixmap().isNull());
        // A frame fitted with its proportions kept touches the box in at least one direction, so
        // one equal side is enough.
        EXPECT_TRUE(box->pixmap().width() == box->width() || box->pixmap().height() == box->height())
            << "the frame is scaled to fit the box";
    }
    // Both corners are mapped to the screen's coordinates, because y() is relative to a widget's
    // own parent and the two boxes need not share one.
    EXPECT_EQ(boxes[0]->mapTo(screen.get(), QPoint()).y(), boxes[1]->mapTo(screen.get(), QPoint()).y());
}

// The size line reads in both appearances, for a file that gets smaller (words on the
// light green ground) and for one that gets bigger (the orange share on the page).
TEST_F(ConvertScreen, TheSizeLineReadsInBothAppearances)
{
    struct Case {
        const char* name;
        const char* crf; // of the current file: lossless gets smaller, the coarsest bigger
        const char* share;
    };
    const Case cases[] = {{"smaller.mp4", "0", "smaller"}, {"bigger.mp4", "51", "bigger"}};
    // The theme is shared by the whole process, so the one in force is kept and put back after the
    // loop for the tests that follow.
    const ThemeData before = AppTheme::current();
    for (const Case& c : cases) {
        const QString clip = tempPath(c.name);
        ASSERT_TRUE(makeMedia(clip, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc=size=160x90:rate=10:duration=1"), QStringLiteral("-c:v"),
                                     QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                     QStringLiteral("-crf"), QString::fromLatin1(c.crf)}));
        serve("/files/g/" + std::string(c.name), clip);
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            // Applied before the screen is opened, so that its widgets are built under the theme
            // being judged.
            AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
            auto screen = open(QStringLiteral("files/g/") + QString::fromLatin1(c.name), false);
            ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
            screen->convertButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }, 120000));
            // Settles which wording is on show first; otherwise the contrast check could pass on
            // the look of the other case.
            ASSERT_TRUE(screen->sizeLineText().contains(QString::fromLatin1(c.share)))
                << screen->sizeLineText().toStdString();
            auto* line = screen->findChild<QLabel*>(QStringLiteral("gfxSizeLine"));
            ASSERT_TRUE(line);
            // The faults come back as text, and an empty text means there were none. Comparing
            // strings prints the faults when the check fails.
            EXPECT_EQ(testsupport::readingFaultsOf(line).toStdString(), "");
        }
    }
    AppTheme::apply(before);
}

TEST_F(ConvertScreen, AKilledEncodeIsAFailureAndNothingIsUploaded)
{
    const QString webm = makeAlphaWebm(tempPath("anim.webm"));
    ASSERT_FALSE(webm.isEmpty());
    serve("/files/g/anim.webm", webm);
    // This route would accept an upload, so the empty request list at the end shows that the
    // screen held it back.
    backend.on("POST", kApi + "admin/save_gfx_v3", FakeResponse::json(Json{{"status", true}}));
    auto screen = open(QStringLiteral("files/g/anim.webm"), true);
    ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));

    // An ffmpeg that writes part of its output and is then killed.
    const QString bin = tempPath("bin");
    QDir().mkpath(bin);
    QFile fake(bin + QStringLiteral("/ffmpeg"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The loop leaves the last argument in $last, which is where ffmpeg takes its output file. The
    // script writes a few bytes there and then kills its own shell with SIGKILL, so the process
    // ends by a signal and not with an exit code.
    fake.write("#!/bin/sh\nfor last; do :; done\nprintf 'partial mp4 bytes' > \"$last\"\nkill -KILL $$\n");
    fake.close();
    // Without the execute permission the PATH lookup would pass over this file and find the real
    // ffmpeg.
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The new folder goes in front so that its ffmpeg is found first. This has to come after
    // makeAlphaWebm, which needs the real encoder.
    qputenv("PATH", bin.toUtf8() + ':' + path);
    screen->convertButton()->click();
    // The result is kept and checked only after PATH is restored: a failing ASSERT returns at once
    // and would leave the fake encoder in place for later tests.
    const bool ended = waitUntil([&] { return !screen->busy(); }, 60000);
    qputenv("PATH", path);
    ASSERT_TRUE(ended);
    EXPECT_EQ(screen->errorText(), QStringLiteral("Could not convert this file. Please try again."));
    EXPECT_TRUE(screen->outputPath().isEmpty());
    EXPECT_FALSE(screen->uploadButton()->isEnabled());
    // The pattern matches the final name gfxv3_42.mp4 as well as a temporary name that starts the
    // same way.
    EXPECT_EQ(QDir(AdminGfxMp4ConvertScreen::workFolder()).entryList({QStringLiteral("gfxv3_*")}, QDir::Files),
              QStringList())
        << "no partial file stays under either name";
    // click() does nothing on a disabled button. Running the event loop afterwards gives a request
    // that was queued by mistake the chance to go out.
    screen->uploadButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(backend.requestsTo(kApi + "admin/save_gfx_v3").empty());
}

TEST_F(ConvertScreen, RemovingAsksFirstThenClosesWithTrue)
{
    backend.on("GET", "/files/g/none.webm", FakeResponse::text("gone", 404));
    // Replies are handed out in the order of the requests: the first removal is refused, the
    // second succeeds. A request sent on Cancel would use up the refusal.
    backend.onSequence("POST", kApi + "admin/delete_gfx_v3",
                       {FakeResponse::json(Json{{"status", false}, {"message", "Template is locked"}}),
                        FakeResponse::json(Json{{"status", true}})});
    // The existing converted file is what there is to remove, so the button has to be offered even
    // though the download of the source fails with 404.
    auto screen = open(QStringLiteral("files/g/none.webm"), true, QStringLiteral("gfx/gfxv3_42.mp4"));
    ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Could not download this file. Please try again."));
    EXPECT_TRUE(screen->removeButton()->isVisible());
    EXPECT_FALSE(screen->convertButton()->isEnabled());

    // Runs after click() has returned, so the screen must open its question without a blocking
    // exec(). The choice is matched with the exact button text.
    auto answer = [&](const QString& choice) {
        QMessageBox* box = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (box = visibleTopLevel<QMessageBox>()) != nullptr; }));
        if (!box)
            return;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == choice)
                b->click();
    };
    screen->removeButton()->click();
    answer(QStringLiteral("Cancel"));
    QApplication::processEvents();
    EXPECT_TRUE(backend.requestsTo(kApi + "admin/delete_gfx_v3").empty()) << "Cancel sends nothing";

    screen->removeButton()->click();
    answer(QStringLiteral("Remove"));
    // A refusal shows the server's own message, and the screen stays usable for the second
    // attempt.
    ASSERT_TRUE(waitUntil([&] { return screen->errorText() == QStringLiteral("Template is locked"); }));

    bool closedWith = false;
    QObject::connect(screen.get(), &AdminGfxMp4ConvertScreen::finished, [&](bool r) { closedWith = r; });
    screen->removeButton()->click();
    answer(QStringLiteral("Remove"));
    ASSERT_TRUE(waitUntil([&] { return closedWith; }));
    const auto removals = backend.requestsTo(kApi + "admin/delete_gfx_v3");
    // The refused and the accepted removal make two; the cancelled one adds none.
    ASSERT_EQ(removals.size(), 2u);
    // The id goes out as a JSON number here, whereas the multipart upload carries it as the text
    // "42".
    EXPECT_EQ(removals[1].json(), (Json{{"template_id", 42}}));
}

} // namespace
