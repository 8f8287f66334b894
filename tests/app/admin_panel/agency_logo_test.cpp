// The agency logo sheet over the organisation data set, with pictures and clips made at
// test time and the frame extraction of the real export plug-in: the composite each
// kind of file starts the studio editor with, the multipart parts the backend receives
// (with and without a thumbnail), the minimum size on upload and on "Update", the busy
// flag, the preview after a change, a sheet closed while its upload runs, and both
// members (the directory's agency and the distributor's own).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "app/screens/agency_logo_sheet.h"
#include "app/screens/agency_reporters_screen.h"
#include "app/screens/create_agency_sheet.h"
#include "app/screens/my_agencies_screen.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/sub_agency_detail_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "org_screen_test.h"
#include "support/event_wait.h"
#include "support/root_shot.h"
#include "support/pictures_arrived.h"
#include "support/reply_hold.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

// Blocks until ffmpeg ends or 120000 ms have passed. The result is true only for a run that
// finished, did not crash and returned 0; a missing ffmpeg also ends as false, because
// waitForFinished() fails for a process that never started. The -y option lets a call overwrite
// its output, so ffmpeg never waits for an answer on its input.
bool logoFfmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the sheet's upload from the file choice to the backend without a dialog or an editor
// window: both are replaced by hooks that read their answers from the fixture's fields. A test
// sets picked, save, thumb and afterEditor before it calls pickUpload(), then compares picks,
// requests, messages and what the backend recorded.
class AgencyLogoTest : public OrgScreenTest {
protected:
    // The media are made once and shared by the tests of the suite, since encoding them for each
    // test would be slow. A test that deletes or changes a file must work on a copy, as the
    // doomed.png case does.
    static void SetUpTestSuite()
    {
        files_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(logoFfmpeg({"-f", "lavfi", "-i", "color=c=green:size=64x64", "-frames:v", "1", file("logo.png")}));
        // Two seconds at 25 frames a second: this is where the "2000" expected as duration_ms for
        // the clip, its rotated copy and the copy without a suffix comes from.
        ASSERT_TRUE(logoFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                file("clip.mp4")}));
        // The display rotation travels only on a stream copy.
        ASSERT_TRUE(logoFfmpeg({"-i", file("clip.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", file("rot.mp4")}));
        // Ten frames a second for one second give the animation the expected duration_ms of
        // "1000", which tells it apart from the 5000 of a still picture.
        ASSERT_TRUE(logoFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=10", "-t", "1", file("spin.gif")}));
        // The copies hold the same PNG bytes under other names, so a file can count as a still
        // picture here only by its suffix, in whatever case it is written.
        for (const char* name : {"a.PNG", "b.jpg", "c.JPEG", "d.WebP"})
            ASSERT_TRUE(QFile::copy(file("logo.png"), file(name)));
        // A directory whose name ends in .png holds a clip without a suffix. A check that took the
        // last dot of the whole path would read "png/clip" or mistake the clip for a picture.
        ASSERT_TRUE(QDir().mkpath(file("set.png")));
        ASSERT_TRUE(QFile::copy(file("clip.mp4"), file("set.png/clip")));
        ASSERT_TRUE(logoFfmpeg({"-f", "lavfi", "-i", "color=c=blue:size=32x32", "-frames:v", "1", file("thumb_src.png")}));
    }
    // Resetting the static pointer deletes the directory with its files at the end of the suite
    // instead of at program exit.
    static void TearDownTestSuite() { files_.reset(); }
    // Usable only between the suite's set-up and tear-down, when files_ is set. It just builds a
    // path and does not look whether the file exists, which the "gone.png" case relies on.
    static QString file(const char* name) { return files_->filePath(QString::fromUtf8(name)); }

    void SetUp() override
    {
        OrgScreenTest::SetUp();
        // Registers the plug-in with this fixture's own embedding, before any sheet is opened, as
        // the uploads of clips need their duration and rotation read.
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        // The hook counts each call and answers with whatever picked holds at that moment; an
        // empty string plays the cancelled dialog.
        AgencyLogoSheet::setFilePicker([this](QWidget*) {
            ++picks;
            return picked;
        });
        // Stands in for the editor window. The body has no co_await, so it runs from start to end
        // in one go, and the sheet gets its answer without a user.
        StudioEditorScreen::setOpener([this](QWidget*, StudioEditorScreen::Request request) -> QCoro::Task<std::optional<StudioData>> {
            // Recorded before the answer is decided, so a test can also see the request of an
            // editor that is then left without saving.
            requests.push_back(request);
            std::optional<StudioData> answer;
            // Saving hands back the composite the sheet itself proposed, changed only in its
            // thumbnail, so the uploaded studio_json can be compared with the request. With save
            // off the optional stays empty, which is how the editor reports that it was left.
            if (save) {
                answer = request.data;
                answer->thumb = thumb;
            }
            // Runs after the answer is built and before the sheet receives it. That is the moment
            // in which a test can make the picked file disappear between choice and upload.
            if (afterEditor)
                afterEditor();
            co_return answer;
        });
        signIn("agency");
        nav = std::make_unique<Navigator>();
        nav->resize(900, 800);
        nav->show();
        // The sheets are opened from this plain widget, so the tests need no real page behind
        // them. Only the test about closing in mid upload uses a real owner.
        owner = new QWidget();
        nav->push(owner);
    }
    void TearDown() override
    {
        // Both hooks are static and capture this fixture. They have to be cleared before it is
        // destroyed, or a later test would call into a dead object.
        AgencyLogoSheet::setFilePicker({});
        StudioEditorScreen::setOpener({});
        // The widgets go while the base fixture is still set up; only then does the base class
        // take down its own part.
        nav.reset();
        OrgScreenTest::TearDown();
    }
    AgencyLogoSheet* openSheet(Json record, AgencyLogoSheet::Member member = AgencyLogoSheet::subAgencyMember())
    {
        // The opening is started but not awaited, because the test has to go on working with the
        // sheet while it is open. Messages the sheet reports land in messages with their error
        // flag.
        AppErrorHooks::runGuarded(AgencyLogoSheet::open(owner, std::move(record), std::move(member), [this](const QString& text, bool error) {
            messages.push_back({text, error});
        }));
        AgencyLogoSheet* sheet = nullptr;
        // The predicate assigns sheet on each poll, so the pointer is filled once the wait ends.
        // It takes the first sheet found under the navigator, which is why callers wait for an old
        // sheet to disappear before they open the next. If the wait fails the test is marked as
        // failed, but the function still returns, possibly with null.
        EXPECT_TRUE(waitUntil([&] { return (sheet = nav->findChild<AgencyLogoSheet*>()) && sheet->isVisible(); }));
        return sheet;
    }
    // The text parts and the file names of the last upload to `call`.
    std::map<std::string, std::string> partsOf(const std::string& call, bool names = false) const
    {
        std::map<std::string, std::string> out;
        const auto requests = backend.requestsTo(api(call));
        // Without a request the map stays empty, and a caller's at() then throws, which fails the
        // test. If two parts share a name, the later one wins.
        if (!requests.empty())
            for (const testsupport::RecordedPart& p : requests.back().parts)
                out[p.name] = names ? p.filename : p.content;
        return out;
    }
    // Gives an empty text without the error flag when nothing was reported, which equals none of
    // the expected messages, so a missing message fails the comparison instead of reading past the
    // vector.
    std::pair<QString, bool> lastMessage() const { return messages.empty() ? std::pair<QString, bool>() : messages.back(); }

    static inline std::unique_ptr<QTemporaryDir> files_;
    engine_qt::Embedding embedding;
    std::unique_ptr<Navigator> nav;
    QWidget* owner = nullptr;
    QString picked;
    int picks = 0;
    // On by default, so a test that sets only picked goes through to the upload.
    bool save = true;
    // No value means the editor made no thumbnail. A value is only a path, and the file behind it
    // may be missing.
    std::optional<QString> thumb;
    std::function<void()> afterEditor;
    // Grows with each editor opened in a test; a loop that expects exactly one request clears it
    // first.
    std::vector<StudioEditorScreen::Request> requests;
    std::vector<std::pair<QString, bool>> messages;
};

// An agency that has no logo yet and no minimum size, so a sheet opened on it starts empty. Its id
// 3101 is the one expected in the calls.
const Json kAbc = {{"id", 3101}, {"name", "Abc News"}, {"agency_logo_min_scale", 0}};

TEST(AgencyLogoRules, StillPicturesByTheFileNamesSuffixOnly)
{
    // The awkward rows: a Windows path with mixed case, a dot that belongs to the directory, a
    // name that is just "png" without a dot, and "a.png.mov", where only the last suffix counts
    // and makes it a clip.
    const std::pair<const char*, bool> cases[] = {
        {"/x/logo.png", true}, {"/x/logo.PNG", true}, {"C:\\logos\\a.JpEg", true}, {"/x/a.webp", true}, {"/x/a.jpg", true},
        {"/x/a.gif", false},   {"/x/a.mp4", false},   {"/x/set.png/clip", false},   {"/x/png", false},     {"/x/a.png.mov", false},
    };
    for (const auto& [path, still] : cases)
        EXPECT_EQ(AgencyLogoSheet::isImageExt(QString::fromUtf8(path)), still) << path;
    // An upload never stops because of the typed size, it settles on a usable number: "12a" is no
    // number and gives 0, "101" is cut to 100, " 7 " loses its spaces and gives 7, "-5" ends at 0.
    const std::pair<const char*, int> scales[] = {{"12a", 0}, {"101", 100}, {"0", 0}, {"25", 25}, {" 7 ", 7}, {"-5", 0}, {"", 0}};
    for (const auto& [text, scale] : scales)
        EXPECT_EQ(AgencyLogoSheet::uploadMinScale(QString::fromUtf8(text)), scale) << text;
}

TEST_F(AgencyLogoTest, EachKindOfFileSeedsTheStudioAndUploadsItsParts)
{
    struct Case {
        const char* name;
        bool still;
        // Kept as text because multipart parts arrive as text.
        std::string durationMs;
        bool rotated;
    };
    // Stills are expected with 5000 ms whatever their suffix, as they have no length of their own.
    // The last row has no suffix at all and must be treated as a clip.
    const Case cases[] = {
        {"a.PNG", true, "5000", false},   {"b.jpg", true, "5000", false}, {"c.JPEG", true, "5000", false},
        {"d.WebP", true, "5000", false},  {"spin.gif", false, "1000", false}, {"clip.mp4", false, "2000", false},
        {"rot.mp4", false, "2000", true}, {"set.png/clip", false, "2000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picked = file(c.name);
        AgencyLogoSheet* sheet = openSheet(kAbc);
        // Opening a sheet is not what is measured. Both records start empty here, so the single
        // editor request and the last upload belong to this file.
        requests.clear();
        backend.clearRequests();
        testsupport::run(sheet->pickUpload());
        ASSERT_EQ(requests.size(), 1u);
        const StudioEditorScreen::Request& r = requests.front();
        EXPECT_TRUE(r.logoMode);
        EXPECT_FALSE(r.frameMode || r.imageMode || r.wipeMode || r.clipMode);
        EXPECT_EQ(r.canvasWidth, 500);
        EXPECT_EQ(r.canvasHeight, 500);
        EXPECT_EQ(r.data.fgIsImage, c.still);
        // Keying is switched on for moving files and off for stills, while the key colour in the
        // next check is the same for both.
        EXPECT_EQ(r.data.chroma.enabled, !c.still);
        EXPECT_EQ(r.data.chroma.color, 0xFF00FF00u);
        EXPECT_EQ(r.data.fgTransform, (StudioTransform{0.5, 0.5, 1.0, 0.0}));
        // Only zero or not zero is asked, since the sign and form of the angle depend on how the
        // file is read. The failure text prints the value, and the studio JSON further down must
        // carry the very same number.
        EXPECT_EQ(r.data.fgRotationMeta != 0, c.rotated) << r.data.fgRotationMeta;

        const auto parts = partsOf("agency/sub_agency_logo");
        EXPECT_EQ(parts.at("sub_agency_id"), "3101");
        EXPECT_EQ(parts.at("is_image"), c.still ? "1" : "0");
        EXPECT_EQ(parts.at("duration_ms"), c.durationMs);
        EXPECT_EQ(parts.at("min_scale"), "0");
        // The hook returned no thumbnail here, so the part has to be absent rather than sent
        // empty.
        EXPECT_FALSE(parts.count("thumb")) << "no thumbnail attached";
        QFile original(picked);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // Compared byte by byte with the picked file: the sheet sends the original, not a picture
        // rendered by the editor. For the rotated clip this means the rotation stays in the file
        // and travels in studio_json as well.
        EXPECT_EQ(parts.at("image"), original.readAll().toStdString()) << "the whole file";
        EXPECT_EQ(partsOf("agency/sub_agency_logo", true).at("image"), QFileInfo(picked).fileName().toStdString());
        const Json studio = Json::parse(parts.at("studio_json"));
        EXPECT_EQ(studio.at("chroma").at("enabled"), !c.still);
        EXPECT_EQ(studio.at("fgRotationMeta"), r.data.fgRotationMeta);
        EXPECT_EQ(lastMessage(), std::make_pair(QStringLiteral("Logo updated"), false));
        sheet->finish(-1);
        // The next round looks up its sheet by type under the same navigator. Without this wait it
        // could be handed the one that is just closing.
        ASSERT_TRUE(waitUntil([&] { return !nav->findChild<AgencyLogoSheet*>(); }));
    }
}

TEST_F(AgencyLogoTest, ShortClipsStartWithFiveSecondsAndTheThumbnailGoesOnlyWhenItExists)
{
    // Neither file exists: seedComposite works only on the values it is given. A measured length
    // of 0.05 s is too short to use and becomes 5.0, while 2.4 s stays 2.4.
    const StudioData seeded = AgencyLogoSheet::seedComposite(QStringLiteral("/x/short.mp4"), false, 0, 0.05);
    EXPECT_DOUBLE_EQ(seeded.fgDurationSec, 5.0);
    EXPECT_DOUBLE_EQ(AgencyLogoSheet::seedComposite(QStringLiteral("/x/long.mp4"), false, 90, 2.4).fgDurationSec, 2.4);

    picked = file("logo.png");
    // A thumbnail that exists, a path with no file behind it, and no path at all. The last two
    // must not stop the upload, they only leave out the thumb part.
    const std::pair<std::optional<QString>, bool> thumbs[] = {
        {file("thumb_src.png"), true}, {file("gone.png"), false}, {std::nullopt, false}};
    for (const auto& [path, sent] : thumbs) {
        thumb = path;
        AgencyLogoSheet* sheet = openSheet(kAbc);
        backend.clearRequests();
        testsupport::run(sheet->pickUpload());
        const auto names = partsOf("agency/sub_agency_logo", true);
        ASSERT_TRUE(names.count("image"));
        EXPECT_EQ(names.count("thumb") == 1, sent) << path.value_or("none").toStdString();
        if (sent) {
            // The part has a fixed file name; the source is called thumb_src.png, so passing on
            // the local name would show up here.
            EXPECT_EQ(names.at("thumb"), "thumb.png");
        }
        sheet->finish(-1);
        ASSERT_TRUE(waitUntil([&] { return !nav->findChild<AgencyLogoSheet*>(); }));
    }
}

TEST_F(AgencyLogoTest, NothingGoesWhenTheEditorIsLeftOrTheFileIsGone)
{
    AgencyLogoSheet* sheet = openSheet(kAbc);
    // An empty path from the picker is the cancelled dialog, and the sheet has to return before it
    // asks for an editor.
    picked.clear();
    testsupport::run(sheet->pickUpload());
    EXPECT_TRUE(requests.empty()) << "a cancelled picker opens no editor";

    picked = file("logo.png");
    save = false;
    testsupport::run(sheet->pickUpload());
    // The count is one for the whole test so far, which also confirms that the cancelled picker
    // added nothing.
    EXPECT_EQ(requests.size(), 1u);
    // Leaving the editor must release the busy flag and restore the button's label, otherwise the
    // sheet could not be used again.
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_EQ(sheet->uploadButton()->text(), "⬆  Upload logo");

    save = true;
    // A copy is made because the next step deletes it, and logo.png is shared with the other
    // tests.
    ASSERT_TRUE(QFile::copy(file("logo.png"), file("doomed.png")));
    picked = file("doomed.png");
    // The file is still there when the sheet reads it for the editor and gone when the upload
    // wants it, so the sheet has to check again after the editor.
    afterEditor = [] { QFile::remove(file("doomed.png")); };
    testsupport::run(sheet->pickUpload());
    EXPECT_EQ(lastMessage(), std::make_pair(QStringLiteral("Logo file not found"), true));
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_EQ(sent("agency/sub_agency_logo"), 0u);
    sheet->finish(-1);
    ASSERT_TRUE(waitUntil([&] { return !nav->findChild<AgencyLogoSheet*>(); }));

    // A record without a usable id sends nothing at all.
    afterEditor = {};
    picked = file("logo.png");
    // Zero, a text that is no number, a negative number and null. The record has a logo path, so
    // remove() is not held back by an empty logo but by the id alone.
    for (const Json& id : {Json(0), Json("abc"), Json(-4), Json()}) {
        sheet = openSheet(Json{{"id", id}, {"name", "Broken"}, {"agency_logo_path", "uploads/x.png"}});
        testsupport::run(sheet->pickUpload());
        testsupport::run(sheet->remove());
        testsupport::run(sheet->saveMinScale());
        sheet->finish(-1);
        ASSERT_TRUE(waitUntil([&] { return !nav->findChild<AgencyLogoSheet*>(); }));
    }
    // The request log is not cleared anywhere in this test, so the zero covers the earlier steps
    // too.
    EXPECT_EQ(sent("agency/sub_agency_logo") + sent("agency/sub_agency_logo_delete") + sent("agency/sub_agency_logo_min_scale"), 0u);
}

TEST_F(AgencyLogoTest, MinimumSizeOnUploadAndOnUpdate)
{
    picked = file("logo.png");
    AgencyLogoSheet* sheet = openSheet(kAbc);
    struct Case {
        // The text as typed. The same text is used for both operations, which treat bad input
        // differently.
        QString field;
        std::string uploaded;
        QString update;
        bool refused;
    };
    // Upload corrects silently and Update refuses: "101" is sent as 100 with the logo, but
    // "Update" answers with the range message. Zero is valid and has a wording of its own, as it
    // removes the limit.
    const Case cases[] = {
        {QStringLiteral("12a"), "0", QStringLiteral("Enter a size between 0 and 100."), true},
        {QStringLiteral("101"), "100", QStringLiteral("Enter a size between 0 and 100."), true},
        {QStringLiteral("0"), "0", QStringLiteral("Minimum size removed"), false},
        {QStringLiteral("25"), "25", QStringLiteral("Minimum size set to 25%"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        sheet->minScaleField()->setText(c.field);
        backend.clearRequests();
        testsupport::run(sheet->pickUpload());
        EXPECT_EQ(partsOf("agency/sub_agency_logo").at("min_scale"), c.uploaded);
        // After the upload the sheet's own record must hold the number that was sent, not the text
        // in the field.
        EXPECT_EQ(sheet->record().value("agency_logo_min_scale", -1), std::stoi(c.uploaded));
        // Works on the text still standing in the field. If the upload rewrote "12a" to 0, this
        // call would be accepted and the expected refusal would not come.
        testsupport::run(sheet->saveMinScale());
        EXPECT_EQ(lastMessage(), std::make_pair(c.update, c.refused));
        // A refusal is decided in the sheet, so no request may leave; an accepted size sends
        // exactly one.
        EXPECT_EQ(sent("agency/sub_agency_logo_min_scale"), c.refused ? 0u : 1u);
        if (!c.refused) {
            // Here the id and the size are JSON numbers, unlike the text parts of the upload.
            EXPECT_EQ(lastBody("agency/sub_agency_logo_min_scale"), Json({{"sub_agency_id", 3101}, {"min_scale", c.field.toInt()}}));
        }
    }
    // The last case left 25 behind, which shows that the value reached the data set and not only
    // the sheet.
    EXPECT_EQ(org->subAgencies().front().value("agency_logo_min_scale", -1), 25);
}

TEST_F(AgencyLogoTest, PreviewFollowsUploadAndRemovalWhileTheSheetStaysOpen)
{
    // The id is a numeric string on purpose: the sheet has to accept it as well as a number. Both
    // picture paths are set, so the choice between them can be seen.
    const Json valley = {{"id", "3102"},
                         {"name", "Valley Wire"},
                         {"agency_logo_path", "uploads/agency_logos/3102_logo.png"},
                         {"agency_logo_thumb_path", "uploads/agency_logos/3102_thumb.png"},
                         {"agency_logo_min_scale", 20}};
    AgencyLogoSheet* sheet = openSheet(valley);
    const QString base = QString::fromStdString(backend.baseUrl());
    EXPECT_EQ(sheet->previewUrl(), base + "/uploads/agency_logos/3102_thumb.png") << "the thumbnail first";
    EXPECT_EQ(sheet->minScaleField()->text(), "20");
    EXPECT_EQ(sheet->uploadButton()->text(), "⬆  Replace logo");
    EXPECT_TRUE(sheet->removeButton()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("logoTitle"))->text(), "Valley Wire — Logo");

    picked = file("b.jpg");
    testsupport::run(sheet->pickUpload());
    EXPECT_EQ(sheet->previewUrl(), base + "/uploads/agency_logos/3102_b.jpg") << "the new logo, not the old thumbnail";
    EXPECT_EQ(sheet->record().value("agency_logo_path", ""), "uploads/agency_logos/3102_b.jpg");

    testsupport::run(sheet->remove());
    EXPECT_EQ(lastMessage(), std::make_pair(QStringLiteral("Logo removed"), false));
    // An empty address is the sign for "no logo"; the label, the button text and the hidden remove
    // button all have to follow it.
    EXPECT_EQ(sheet->previewUrl(), QString());
    auto* none = sheet->findChild<QLabel*>(QStringLiteral("logoNoPicture"));
    EXPECT_TRUE(none->isVisibleTo(sheet));
    {
        // The sign is drawn, in a muted grey rather than a warning red.
        const QImage sign = none->grab().toImage();
        int inked = 0;
        int red = 0;
        for (int y = 0; y < sign.height(); ++y)
            for (int x = 0; x < sign.width(); ++x) {
                // Two rough tests per pixel. Mid grey (128, 128, 128) has lightness 128 and counts
                // as ink only; a red of (220, 40, 40) has lightness 130 and also counts as red,
                // since 220 is more than 40 + 60.
                const QColor c = sign.pixelColor(x, y);
                inked += c.lightness() < 200 ? 1 : 0;
                red += c.red() > c.green() + 60 ? 1 : 0;
            }
        // A lower bound instead of an exact picture, so that smoothing and small drawing
        // differences do not break the test.
        EXPECT_GT(inked, 40) << "the sign shows";
        EXPECT_EQ(red, 0) << "no warning red";
    }
    EXPECT_FALSE(sheet->removeButton()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->uploadButton()->text(), "⬆  Upload logo");
    // The key stays in the record with the value null; at() would throw if removal had erased it.
    EXPECT_TRUE(sheet->record().at("agency_logo_path").is_null());

    // The refusal carries no message, so the sheet has to fall back on its own wording. The call
    // goes out even though the logo is already removed, which is what lets the refusal be tried
    // here.
    org->setFault("agency/sub_agency_logo_delete", {OrgDataSet::Fault::Kind::refuse, 0, Json{{"status", false}}, 1});
    testsupport::run(sheet->remove());
    EXPECT_EQ(lastMessage(), std::make_pair(QStringLiteral("Failed"), true));
    org->setFault("agency/sub_agency_logo", {OrgDataSet::Fault::Kind::refuse, 0, Json{{"status", false}}, 1});
    testsupport::run(sheet->pickUpload());
    EXPECT_EQ(lastMessage(), std::make_pair(QStringLiteral("Upload failed"), true));
    EXPECT_EQ(sheet->previewUrl(), QString()) << "a failure keeps what the sheet showed";
}

TEST_F(AgencyLogoTest, ASecondOperationIsRefusedWhileOneRuns)
{
    picked = file("logo.png");
    AgencyLogoSheet* sheet = openSheet(kAbc);
    // The upload is answered once the other operations were tried.
    auto held = std::make_shared<testsupport::ReplyHold>();
    org->setFault("agency/sub_agency_logo", {OrgDataSet::Fault::Kind::delay, 0, {}, 1, 200, [held] { held->waitForRelease(); }});
    // Started without waiting: the reply is held back until release(), so run() would wait here
    // for something that happens only further down.
    AppErrorHooks::runGuarded(sheet->pickUpload());
    ASSERT_TRUE(waitUntil([&] { return sheet->isBusy(); }));
    EXPECT_FALSE(sheet->updateButton()->isEnabled());
    EXPECT_FALSE(sheet->uploadButton()->isVisibleTo(sheet));
    // Taken after the first picker ran, so any later increase comes from the second attempt.
    const int before = picks;
    // These three calls must return at once. If the sheet queued them behind the upload instead of
    // refusing them, they could not finish, as the upload's reply is still held.
    testsupport::run(sheet->pickUpload());
    testsupport::run(sheet->saveMinScale());
    testsupport::run(sheet->remove());
    EXPECT_EQ(picks, before) << "no second picker";
    held->release();
    // The counts are read only after the first upload has ended, so that an operation sent late
    // would be seen as well.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    EXPECT_EQ(sent("agency/sub_agency_logo"), 1u);
    EXPECT_EQ(sent("agency/sub_agency_logo_min_scale") + sent("agency/sub_agency_logo_delete"), 0u);
}

TEST_F(AgencyLogoTest, ClosedMidUploadTheOwnerReloadsAndShowsTheMessage)
{
    auto* detail = new SubAgencyDetailScreen(3101);
    nav->push(detail);
    ASSERT_TRUE(waitUntil([&] { return !detail->isLoading(); }));
    picked = file("logo.png");
    // The upload is answered once the owner has reloaded.
    auto held = std::make_shared<testsupport::ReplyHold>();
    org->setFault("agency/sub_agency_logo", {OrgDataSet::Fault::Kind::delay, 0, {}, 1, 200, [held] { held->waitForRelease(); }});
    // Goes through the page's own way of opening the sheet, because the reload and the message
    // under test are the page's work and not the sheet's.
    AppErrorHooks::runGuarded(detail->openLogo());
    AgencyLogoSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = nav->findChild<AgencyLogoSheet*>()) && sheet->isVisible(); }));
    AppErrorHooks::runGuarded(sheet->pickUpload());
    ASSERT_TRUE(waitUntil([&] { return sheet->isBusy(); }));
    // The page already asked for its agency when it opened. Clearing the log here makes the count
    // of one below mean the reload alone.
    backend.clearRequests();
    sheet->finish(-1);
    ASSERT_TRUE(waitUntil([&] { return sent("agency/sub_agencies") == 1; })) << "the owner reloads as soon as the sheet closes";
    // Released only after the reload was seen, which proves that the page did not wait for the
    // upload.
    held->release();
    ASSERT_TRUE(waitUntil([&] {
        // The sheet is gone by now, so the message can show only on the page behind it. The notice
        // may not exist yet while polling, hence the null check.
        Notice* n = Notice::current(detail);
        return n && n->text() == QLatin1String("Logo updated") && !n->isError();
    })) << "the upload still finishes and tells the owner";
    EXPECT_EQ(sent("agency/sub_agency_logo"), 1u);
}

TEST_F(AgencyLogoTest, BothMembersSendTheirOwnCallsAndIds)
{
    struct Case {
        const char* role;
        AgencyLogoSheet::Member member;
        Json record;
        // The three calls of a member and the field that carries the agency's id in them.
        const char *upload, *remove, *minScale, *key;
    };
    const Case cases[] = {
        {"admin", AgencyLogoSheet::directoryMember(), Json{{"id", 5001}, {"name", "Northline Media"}}, "admin/agency_logo",
         "admin/agency_logo_delete", "admin/agency_logo_min_scale", "agency_id"},
        {"agency", AgencyLogoSheet::subAgencyMember(), kAbc, "agency/sub_agency_logo", "agency/sub_agency_logo_delete",
         "agency/sub_agency_logo_min_scale", "sub_agency_id"},
    };
    picked = file("logo.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        // Replaces the sign-in made by the fixture, since the two members belong to different
        // roles.
        signIn(c.role);
        AgencyLogoSheet* sheet = openSheet(c.record, c.member);
        testsupport::run(sheet->pickUpload());
        // The upload sends the id as text, the two calls below send it as a number.
        EXPECT_EQ(partsOf(c.upload).at(c.key), std::to_string(c.record.value("id", 0)));
        sheet->minScaleField()->setText(QStringLiteral("30"));
        testsupport::run(sheet->saveMinScale());
        EXPECT_EQ(lastBody(c.minScale), Json({{c.key, c.record.value("id", 0)}, {"min_scale", 30}}));
        testsupport::run(sheet->remove());
        // The whole body is compared, so a field beyond the id would fail the test.
        EXPECT_EQ(lastBody(c.remove), Json({{c.key, c.record.value("id", 0)}}));
        EXPECT_EQ(lastMessage(), std::make_pair(QStringLiteral("Logo removed"), false));
        sheet->finish(-1);
        ASSERT_TRUE(waitUntil([&] { return !nav->findChild<AgencyLogoSheet*>(); }));
    }
    // Another distributor's agency is refused with the backend's message.
    signIn("agency");
    // The id is well formed, so the sheet cannot know better and sends the call. The text comes
    // from the reply, in contrast to the "Failed" used when a refusal has no message.
    AgencyLogoSheet* sheet = openSheet(Json{{"id", 5003}, {"name", "Riverside Reporters"}});
    testsupport::run(sheet->remove());
    EXPECT_EQ(lastMessage(), std::make_pair(QStringLiteral("This agency is not one of yours"), true));
}

} // namespace

namespace {

// The distributor's pages, both reporters pages and the logo sheet as a user sees them,
// and the real studio editor opened from the sheet in logo mode.
TEST_F(AgencyLogoTest, ShotsOnXvfbDistributorPages)
{
    auto* list = new MyAgenciesScreen();
    nav->push(list);
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }));
    list->searchField()->setText(QStringLiteral("ab"));
    // Pictures load after the page itself; a shot taken earlier could show empty places.
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("my_agencies_search")));
    AppErrorHooks::runGuarded(list->openCreate());
    CreateAgencySheet* create = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (create = nav->findChild<CreateAgencySheet*>()) && create->isVisible(); }));
    create->nameField()->setText(QStringLiteral("Delta Desk"));
    create->loginField()->setText(QStringLiteral("ab"));
    create->passwordField()->setText(QStringLiteral("pass1"));
    // Waits until send() has ended, so the shot shows how the sheet answers this input.
    testsupport::run(create->send());
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("my_agencies_create_sheet")));
    create->finish(-1);

    auto* detail = new SubAgencyDetailScreen(3101);
    nav->push(detail);
    ASSERT_TRUE(waitUntil([&] { return !detail->isLoading(); }));
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("sub_agency_detail")));

    // The record is dereferenced, so this may only run after the page has finished loading.
    auto* reporters = AgencyReportersScreen::forSubAgency(*detail->record());
    nav->push(reporters);
    ASSERT_TRUE(waitUntil([&] { return !reporters->isLoading(); }));
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("sub_agency_reporters")));

    AgencyLogoSheet* sheet = openSheet(kAbc);
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("agency_logo_sheet_empty")));
    sheet->finish(-1);
    ASSERT_TRUE(waitUntil([&] { return !nav->findChild<AgencyLogoSheet*>(); }));
    sheet = openSheet(Json{{"id", "3102"}, {"name", "Valley Wire"}, {"agency_logo_path", "uploads/agency_logos/3102_logo.png"},
                           {"agency_logo_thumb_path", "uploads/agency_logos/3102_thumb.png"}, {"agency_logo_min_scale", 20}});
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("agency_logo_sheet_with_logo")));

    // The real editor, in a window of its own.
    StudioEditorScreen::setOpener({});
    picked = file("logo.png");
    // Not awaited, because the operation stays open for as long as the editor window does.
    AppErrorHooks::runGuarded(sheet->pickUpload());
    StudioEditorScreen* studio = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The editor is a top-level window and no child of the navigator, so findChild() as used
        // for the sheets would not find it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<StudioEditorScreen*>(w); s && s->isVisible())
                studio = s;
        return studio != nullptr;
    }));
    // The editor shows the logo once its start ended and the engine's frame holds the
    // picture (its first frames are still black).
    ASSERT_TRUE(waitUntil([&] {
        // The null check comes before the pixel is read. The logo is ffmpeg's green, about (0,
        // 128, 0), whose qGray is 128 * 16 / 32 = 64 and so well over 20, while a black frame
        // gives 0. Starting the engine takes time, hence the 30000 ms.
        const QImage& f = studio->textureView()->lastFrame();
        return studio->startupFinished() && !f.isNull() && qGray(f.pixel(f.width() / 2, f.height() / 2)) > 20;
    }, 30000)) << "the editor never showed the logo";
    EXPECT_TRUE(testsupport::saveShot(studio, QStringLiteral("agency_logo_studio_editor")));
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("agency_logo_studio_editor")));
    studio->closeWithoutResult();
    // The upload would start after the editor closed, so the count is read only once the sheet is
    // idle again.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    EXPECT_EQ(sent("agency/sub_agency_logo"), 0u) << "closed without saving";
    sheet->finish(-1);

    // The last page is the administrators' variant and needs their sign-in before it loads.
    signIn("admin");
    auto* admin = new AgencyReportersScreen(5001, QStringLiteral("Northline Media"));
    nav->push(admin);
    ASSERT_TRUE(waitUntil([&] { return !admin->isLoading(); }));
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("agency_reporters_admin")));
}

} // namespace
