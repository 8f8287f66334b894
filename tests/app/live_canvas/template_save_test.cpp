// Saving the edited scene's frame design as a template package: the manifest's keys and
// values, the template's name, one package per scene while its file exists, the folder
// question (asked until confirmed, its drive and cloud notes), the refusals and a failed
// write that keeps the old package.
#include "canvas_editing_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <future>

#include "app/models/studio_data.h"
#include "app/screens/live_studio/canvas/pc_layout_chooser.h"
#include "app/screens/live_studio/frames/pc_mbvt_list_dialog.h"
#include "app/screens/live_studio/frames/pc_mbvt_tile.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/screens/live_studio/frames/template_folder_question.h"
#include "app/screens/live_studio/frames/template_saver.h"
#include "app/services/live/live_frame_store.h"
#include "app/services/live/mbvt_store.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "support/ffmpeg_tool.h"
#include "support/test_files.h"

using namespace canvasfixtures;

namespace {

// The map is walked in its own iteration order, so comparing the result with a literal list checks
// the order of the keys as well as their presence.
QStringList keysOf(const Json& map)
{
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// A file that cannot be opened gives the same empty array as an empty file. A test that compares
// bytes before and after must therefore first assert that the earlier bytes are not empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TemplateManifest, KeysInOrderAndTheValuesTheyHold)
{
    LiveScene scene(QStringLiteral("s"), QStringLiteral("Show"));
    SceneRect pinned = canvasRect(0.1, 0.2, 0.3, 0.4);
    // The pin and the z value are set on this box alone. Compared with the plain box, the expected
    // dumps show that such keys are written when set and left out otherwise.
    pinned.pinned = true;
    pinned.z = 3;
    // Everything but the kind stays at its default, so the dump shows the full-canvas rectangle 0,
    // 0, 1, 1 and no userAdded, pinned or z key.
    SceneRect plain;
    plain.kind = QStringLiteral("sticker");
    scene.customRects = std::vector<SceneRect>{pinned, plain};
    LiveText centre = canvasText(QStringLiteral("a"), 0.1, 0.2);
    // The colour is ARGB and the manifest drops the alpha byte: 0xFF00FF80 becomes "#00ff80". The
    // second text has alpha 0x80 and still gives "#abcdef".
    centre.color = 0xFF00FF80;
    centre.align = 1;
    centre.staySec = 2.5;
    centre.multiline = true;
    LiveText right = canvasText(QStringLiteral("b"), 0.5, 0.6);
    right.align = 2;
    right.color = 0x80ABCDEF;
    scene.texts = {centre, right};
    StudioData data;
    // A real path is set here so that the empty fgPath expected below proves that the local path
    // does not travel with the template.
    data.fgPath = QStringLiteral("/frames/cut.mp4");
    data.fgDurationSec = 4.5;
    // These segments add up to 2 seconds, yet the manifest must report the 4.5 seconds of
    // fgDurationSec and carry no segments.
    data.fgSegments = {{0, 1}, {2, 3}};

    const Json m = TemplateSaver::manifest(scene, data, 1920, 1080);
    EXPECT_EQ(keysOf(m), QStringList({"studio", "durationSec", "canvasW", "canvasH", "rects", "texts"}));
    EXPECT_EQ(m["studio"]["fgPath"], "");
    // Either form is accepted, a missing key or an empty list, because both say that there are no
    // cuts.
    EXPECT_TRUE(!m["studio"].contains("fgSegments") || m["studio"]["fgSegments"].empty());
    EXPECT_DOUBLE_EQ(m["durationSec"].get<double>(), 4.5);
    EXPECT_EQ(m["canvasW"], 1920);
    EXPECT_EQ(m["canvasH"], 1080);

    ASSERT_EQ(m["rects"].size(), 2u);
    // The whole text is compared, so key order and number format count too. The userAdded flag is
    // not set in this test; it comes with the box that canvasRect makes.
    EXPECT_EQ(m["rects"][0].dump(), R"({"x":0.1,"y":0.2,"w":0.3,"h":0.4,"kind":"video","userAdded":true,"pinned":true,"z":3})");
    EXPECT_EQ(m["rects"][1].dump(), R"({"x":0.0,"y":0.0,"w":1.0,"h":1.0,"kind":"sticker"})");

    ASSERT_EQ(m["texts"].size(), 2u);
    const Json& t0 = m["texts"][0];
    EXPECT_EQ(keysOf(t0), QStringList({"items", "fontFamily", "sizeFrac", "textColor", "textAlign", "x", "y", "boxW",
                                       "boxH", "textType", "inTimeMs", "stayMs", "full"}));
    EXPECT_EQ(t0["textColor"], "#00ff80");
    EXPECT_EQ(t0["textAlign"], "center");
    EXPECT_EQ(t0["textType"], "multiline");
    EXPECT_EQ(t0["stayMs"], 2500);
    // The flat keys hold a reduced form, such as a colour without alpha and a stay time in
    // milliseconds. "full" must hold the complete text as its own toJson writes it.
    EXPECT_EQ(t0["full"], centre.toJson());
    EXPECT_EQ(m["texts"][1]["textColor"], "#abcdef");
    EXPECT_EQ(m["texts"][1]["textAlign"], "right");
    EXPECT_EQ(m["texts"][1]["textType"], "single");

    // A preset layout has no own boxes.
    scene.customRects.reset();
    // The key must stay and hold an empty array, not null, when the scene has no list of boxes.
    EXPECT_EQ(TemplateSaver::manifest(scene, data, 1920, 1080)["rects"], Json::array());
}

TEST(TemplateManifest, TheNameIsTheShortSceneNameAndTheMinute)
{
    const QDateTime at(QDate(2025, 3, 3), QTime(7, 5));
    // Names are cut at 18 characters. "Nineteen characters" has 19 and loses its last letter to
    // the ellipsis, while "Eighteen charsXX y" has exactly 18 and stays whole. In the last case
    // the first 18 characters end in three spaces, which are dropped before the ellipsis is added.
    // The time is written with a dot, 07.05.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Morning show"), QStringLiteral("Morning show 2025-03-03 07.05")},
        {QStringLiteral("Nineteen characters"), QStringLiteral("Nineteen character… 2025-03-03 07.05")},
        {QStringLiteral("Eighteen charsXX y"), QStringLiteral("Eighteen charsXX y 2025-03-03 07.05")},
        {QStringLiteral("Seventeen chars   trailing"), QStringLiteral("Seventeen chars… 2025-03-03 07.05")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(TemplateSaver::templateName(name, at), expected) << name.toStdString();
}

TEST(TemplateFolderQuestion, DriveAnswersFromTheBlockFolder)
{
    QTemporaryDir sys;
    // A trailing newline is tolerated. An empty value means that no file is written at all, and
    // "2" is a value with no meaning here; both must give an empty answer rather than a guess.
    const std::vector<std::pair<QByteArray, QString>> cases = {{"1\n", "HDD"}, {"0\n", "SSD"}, {"", ""}, {"2", ""}};
    int n = 0;
    for (const auto& [value, expected] : cases) {
        // The counter gives each case a folder of its own, 8:0 to 8:3, so no case can read the
        // value written by the one before.
        const QString dev = sys.filePath(QStringLiteral("8:%1").arg(n++));
        QDir().mkpath(dev + QStringLiteral("/queue"));
        if (!value.isEmpty()) {
            ASSERT_TRUE(testsupport::writeFile(dev + QStringLiteral("/queue/rotational"), value));
        }
        EXPECT_EQ(MbvtStore::rotationalAt(dev), expected) << value.toStdString();
    }
    // A partition asks its disk.
    const QString disk = sys.filePath(QStringLiteral("sda"));
    QDir().mkpath(disk + QStringLiteral("/queue"));
    QDir().mkpath(disk + QStringLiteral("/sda1"));
    ASSERT_TRUE(testsupport::writeFile(disk + QStringLiteral("/queue/rotational"), "1"));
    // The partition folder has no queue folder of its own, so the answer has to come from its
    // parent. The value is written without a newline this time.
    EXPECT_EQ(MbvtStore::rotationalAt(disk + QStringLiteral("/sda1")), QStringLiteral("HDD"));
    EXPECT_EQ(MbvtStore::rotationalAt(sys.filePath(QStringLiteral("none"))), QString());
}

TEST(TemplateFolderQuestion, NotesFollowTheDriveAndTheFolder)
{
    testsupport::IsolatedHome home;
    QTemporaryDir root;
    const QString plain = root.filePath(QStringLiteral("Templates"));
    const QString cloud = root.filePath(QStringLiteral("Dropbox/Templates"));
    QDir().mkpath(plain);
    QDir().mkpath(cloud);
    // The probe blocks on this promise, which holds the question in its pending state for as long
    // as the test needs. The probe must therefore run off this thread, since set_value is called
    // from here later.
    std::promise<void> release;
    // A shared future can be copied into the probe and stays ready once released, so the later
    // lookups for the other folders do not block.
    std::shared_future<void> released = release.get_future().share();
    TemplateFolderQuestion::setDriveProbeForTesting([released, cloud](const QString& folder) {
        released.wait();
        return folder == cloud ? QStringLiteral("SSD") : folder.endsWith(QLatin1String("slow")) ? QStringLiteral("HDD") : QString();
    });
    int picks = 0;
    // The picker reads this variable by reference when it is called, so changing it between calls
    // chooses the next answer.
    QString next = cloud;
    TemplateFolderQuestion::setFolderPickerForTesting([&](QWidget*, QString title, QString start) -> QCoro::Task<QString> {
        ++picks;
        EXPECT_EQ(title, QStringLiteral("Choose where to save templates"));
        EXPECT_FALSE(start.isEmpty());
        co_return next;
    });

    // Shown as the studio shows it: over a window, sized by the dialog itself.
    QWidget host;
    host.resize(900, 600);
    host.show();
    auto* dialog = new LiveDialog(QStringLiteral("Where should templates be saved?"));
    auto* question = new TemplateFolderQuestion(plain);
    dialog->setContent(question);
    dialog->setMaxWidth(TemplateFolderQuestion::kWidth + 60);
    dialog->setActions({LiveDialog::quietAction(QStringLiteral("Not now"), [dialog] { dialog->close(std::nullopt); }),
                        LiveDialog::primaryAction(QStringLiteral("Save here"), [] {})});
    // The task is kept and awaited at the very end, after the dialog is closed. Waiting for it
    // here would block, as nothing would press a button.
    auto running = LiveDialog::run(&host, dialog);
    // An ASSERT inside this lambda leaves the lambda alone, not the test, so the steps after a
    // failed shot still run.
    const auto shoot = [&](const char* name) {
        QApplication::processEvents();
        QApplication::processEvents();
        saveShot(host, name);
        // The card grows with what the question shows; its body never has to scroll.
        auto* body = dialog->findChild<QScrollArea*>();
        ASSERT_TRUE(body);
        EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << name;
        // The buttons of earlier rows are only hidden until deleted; one shows.
        const QList<QPushButton*> changes = question->findChildren<QPushButton*>(QStringLiteral("templateChangeFolder"));
        EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](QPushButton* b) { return b->isVisible(); })) << name;
    };
    EXPECT_EQ(question->driveNoteState(), QStringLiteral("pending"));
    EXPECT_FALSE(question->cloudNoteShown());
    shoot("template_folder_pending.png");
    release.set_value();
    // An answered lookup that found no drive type is a set but empty value. That is why has_value,
    // not the text, tells "answered" from "still pending".
    ASSERT_TRUE(waitUntil([&] { return question->driveType().has_value(); }));
    EXPECT_EQ(question->driveNoteState(), QString());

    // Another folder: its own lookup, the cloud note for a synchronised one.
    run(question->changeFolder());
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(question->folder(), cloud);
    EXPECT_TRUE(question->cloudNoteShown());
    ASSERT_TRUE(waitUntil([&] { return question->driveNoteState() == QLatin1String("SSD"); }));
    shoot("template_folder_cloud_ssd.png");

    next = root.filePath(QStringLiteral("slow"));
    QDir().mkpath(next);
    run(question->changeFolder());
    EXPECT_FALSE(question->cloudNoteShown());
    ASSERT_TRUE(waitUntil([&] { return question->driveNoteState() == QLatin1String("HDD"); }));
    shoot("template_folder_hdd.png");

    // A cancelled picker keeps the folder.
    next.clear();
    // An empty path from the picker stands for a cancelled choice.
    run(question->changeFolder());
    EXPECT_TRUE(question->folder().endsWith(QLatin1String("slow")));
    dialog->close(std::nullopt);
    run(std::move(running));

    // Both hooks are static and outlive this test. The picker refers to local variables of this
    // function, so it must be cleared before they go out of scope.
    TemplateFolderQuestion::setDriveProbeForTesting({});
    TemplateFolderQuestion::setFolderPickerForTesting({});
}

namespace {

// The saver, the frame file and the packer are real; the clock, the folder question and the
// thumbnail are replaced. A test steers them through the members clock and answer and reads asked
// afterwards.
class TemplateSave : public CanvasEditing {
protected:
    void SetUp() override
    {
        CanvasEditing::SetUp();
        ASSERT_TRUE(folder.isValid());
    }
    // Scene 2 on the Preview with a stored four-second clip as its frame.
    TemplateSaver& ready()
    {
        open();
        studio(2);
        clip = QDir(LiveFrameStore::folder()).filePath(QStringLiteral("frame_9.mp4"));
        QDir().mkpath(LiveFrameStore::folder());
        // The clip is made for real because the saver packs it and the tests read durations back
        // from the results. Its 4 seconds match the length given to newComposite below.
        EXPECT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=4", "-pix_fmt", "yuv420p", clip}));
        scene(2).framePath = clip;
        scene(2).frameStudio = SceneFrameOverlay::newComposite(clip, false, 4, true).toJson();
        pc().overlay().thumbnail = [](QString, bool) -> QCoro::Task<std::optional<QByteArray>> {
            co_return QByteArray("png bytes");
        };
        TemplateSaver& saver = pc().templates();
        // The member is read at each call, so a test that moves clock changes the next template
        // name without installing the hook again.
        saver.now = [this] { return clock; };
        saver.askFolder = [this](QString) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return answer;
        };
        return saver;
    }

    // Each test gets its own folder, removed together with its packages when the fixture goes.
    QTemporaryDir folder;
    QString clip;
    QDateTime clock{QDate(2025, 3, 3), QTime(7, 5)};
    int asked = 0;
    // Unset by default, which the saver sees as "Not now". A test sets a path to confirm the
    // folder.
    std::optional<QString> answer;
};

} // namespace

TEST_F(TemplateSave, TheFolderIsAskedUntilConfirmedThenOnePackagePerScene)
{
    TemplateSaver& saver = ready();
    // "Not now": nothing saved, no message, and the question comes again.
    for (int round = 1; round <= 2; ++round) {
        // With no answer the round must leave no trace: the chosen flag stays off, so the next
        // round asks again and the counter equals the round number.
        run(saver.saveAsTemplate());
        EXPECT_EQ(asked, round);
        EXPECT_FALSE(MbvtStore::folderChosen());
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }
    answer = folder.path();
    run(saver.saveAsTemplate());
    // Two declined rounds and one confirmed one make three questions.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(MbvtStore::folderChosen());
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Template saved."));
    const QString first = folder.filePath(QStringLiteral("Framed 2025-03-03 07.05.mbvt"));
    ASSERT_TRUE(QFileInfo::exists(first));
    EXPECT_FALSE(pc().overlay().busy());
    const std::optional<MbvtItem> header = MbvtStore::readHeaderSync(first);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->canvasW, st().outW());
    // The tolerance leaves room for one frame at 25 frames a second, which is 0.04 s.
    EXPECT_NEAR(header->durationSec, 4, 0.05);

    // Saved again a minute later: the same package, asked no more.
    clock = clock.addSecs(60);
    // The clock now says 07:06. A name built afresh on each save would leave a second file beside
    // the first.
    run(saver.saveAsTemplate());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({QFileInfo(first).fileName()}));

    // Its file deleted: a new name and path.
    ASSERT_TRUE(QFile::remove(first));
    // The clock still stands at 07:06, so the new package takes that minute into its name.
    run(saver.saveAsTemplate());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"Framed 2025-03-03 07.06.mbvt"}));
}

TEST_F(TemplateSave, RefusalsAndAFailedWriteKeepTheOldPackage)
{
    TemplateSaver& saver = ready();
    answer = folder.path();
    run(saver.saveAsTemplate());
    const QString saved = folder.filePath(QStringLiteral("Framed 2025-03-03 07.05.mbvt"));
    const QByteArray before = fileBytes(saved);
    // Without this check, the later comparisons would also hold for a package that was never
    // written, since fileBytes gives empty bytes for a missing file.
    ASSERT_FALSE(before.isEmpty());

    // The packer cannot read the frame: the old package stays as it was.
    const QString unreadable = QDir(LiveFrameStore::folder()).filePath(QStringLiteral("frame_10.mp4"));
    // A folder carries the clip's name: the path exists, so the save gets past the check for a
    // missing frame and fails later, in the packing.
    ASSERT_TRUE(QDir().mkpath(unreadable));
    scene(2).framePath = unreadable;
    run(saver.saveTemplate(scene(2).id));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("The template could not be saved. Check the folder in Template settings."));
    EXPECT_EQ(fileBytes(saved), before);
    // A failed save must release the busy state as a successful one does.
    EXPECT_FALSE(pc().overlay().busy());

    scene(2).framePath = QDir(LiveFrameStore::folder()).filePath(QStringLiteral("gone.mp4"));
    run(saver.saveTemplate(scene(2).id));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("The frame video could not be found, so the template was not saved."));

    // The good clip is put back so that the refusal can come from frameSrcPath alone.
    scene(2).framePath = clip;
    scene(2).frameSrcPath = QStringLiteral("https://designs.example/frame.mbv");
    run(saver.saveAsTemplate());
    EXPECT_EQ(screen->lastToast(), QStringLiteral("This design comes from a ready-made template. It cannot be saved as your own."));

    // frameSrcPath is still set, yet the message must be the one about the missing frame, so that
    // check comes before the ready-made one.
    scene(2).framePath.reset();
    run(saver.saveAsTemplate());
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Add a frame to this scene first. A template is built on it."));
    EXPECT_EQ(fileBytes(saved), before);
}

TEST_F(TemplateSave, ARoundTripThroughMySavedTemplatesBringsTheFrameBackPinned)
{
    TemplateSaver& saver = ready();
    answer = folder.path();
    // A cut frame: 0–1 s and 2–3.5 s of the four-second clip are kept.
    StudioData cut = SceneFrameOverlay::newComposite(clip, false, 4, true);
    // The kept parts last 1 + 1.5 = 2.5 seconds, the length expected of the restored frame below.
    cut.fgSegments = {{0, 1}, {2, 3.5}};
    scene(2).frameStudio = cut.toJson();
    scene(2).customRects = std::vector<SceneRect>{canvasRect(0.05, 0.1, 0.4, 0.5), canvasRect(0.55, 0.1, 0.4, 0.5)};
    // The scene now has two boxes of its own, so its window list is brought to the same length.
    scene(2).windows.resize(2);
    LiveText headline = canvasText(QStringLiteral("h"), 0.1, 0.75);
    headline.items = {QStringLiteral("Tonight")};
    headline.staySec = 2.5;
    LiveText name = canvasText(QStringLiteral("n"), 0.55, 0.75);
    name.items = {QStringLiteral("Our guest")};
    scene(2).texts = {headline, name};
    run(saver.saveAsTemplate());
    ASSERT_EQ(screen->lastToast(), QStringLiteral("Template saved."));

    // The frame and the texts are removed first, so whatever is found in the scene later has come
    // from the package.
    pc().overlay().removeFrame();
    scene(2).texts.clear();
    ASSERT_FALSE(scene(2).framePath);

    // The layout chooser's "My saved templates": the real dialog lists the package and a click
    // on its tile answers the chooser.
    const QList<MbvtItem> saved = run(MbvtStore::list());
    ASSERT_EQ(saved.size(), 1);
    pc().chooser().answer = [&](QDialog* chooser, LiveLayoutMakerScreen::Options options)
        -> QCoro::Task<std::optional<LayoutMakerResult>> {
        EXPECT_TRUE(options.onPickTemplate && options.onSavedTemplates);
        // The listing is started but not yet awaited, because it finishes after a tile is clicked
        // and that click is made further down.
        auto listing = options.onSavedTemplates(chooser);
        PcMbvtListDialog* list = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            auto* shown = chooser->window()->findChild<QDialog*>(QStringLiteral("mbvtListDialog"));
            list = shown ? shown->findChild<PcMbvtListDialog*>() : nullptr;
            return list && list->tiles().size() == 1;
        }));
        // A failed EXPECT does not stop the coroutine, so the pointer is tested before it is used.
        if (list)
            QTest::mouseClick(list->tiles()[0], Qt::LeftButton, {}, list->tiles()[0]->rect().center());
        const std::optional<Json> frame = co_await std::move(listing);
        co_return frame ? std::optional<LayoutMakerResult>(LayoutMakerResult{*frame, false}) : std::nullopt;
    };
    run(pc().chooser().changeLayout());
    ASSERT_TRUE(scene(2).framePath);
    // The length is read from the restored file itself, which shows that the cut of the
    // four-second clip went into the packed video.
    EXPECT_NEAR(testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", *scene(2).framePath}).toDouble(),
                2.5, 0.15);
    ASSERT_TRUE(scene(2).customRects);
    ASSERT_EQ(scene(2).customRects->size(), 2u);
    for (const SceneRect& r : *scene(2).customRects)
        EXPECT_TRUE(r.pinned);
    EXPECT_NEAR((*scene(2).customRects)[1].x, 0.55, 1e-9);
    QStringList lines;
    for (const LiveText& t : scene(2).texts) {
        EXPECT_TRUE(t.pinned);
        lines << t.items;
    }
    EXPECT_EQ(lines, (QStringList{"Tonight", "Our guest"}));
    EXPECT_NEAR(scene(2).texts.front().staySec, 2.5, 1e-9);
}

TEST(TemplateParts, AppliedBoxesAndTextsArePinnedButATableCellStaysMovable)
{
    LiveScene scene(QStringLiteral("s"), QStringLiteral("Show"));
    SceneRect sticker = canvasRect(0.5, 0.5, 0.2, 0.2);
    sticker.kind = QStringLiteral("sticker");
    sticker.z = 4;
    scene.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 0.5), sticker};
    LiveText cell = canvasText(QStringLiteral("cell"), 0.1, 0.1);
    // The table id marks this text as a table cell, the one kind of part that must stay unpinned.
    cell.tableId = QStringLiteral("table1");
    scene.texts = {canvasText(QStringLiteral("title"), 0.1, 0.8), cell};
    PcLayoutChooser::lockTemplateParts(scene);
    for (const SceneRect& r : *scene.customRects)
        EXPECT_TRUE(r.pinned);
    // Pinning may change nothing else: the kind, the z value and the userAdded flag are as they
    // were.
    EXPECT_EQ((*scene.customRects)[1].kind, QStringLiteral("sticker"));
    EXPECT_EQ((*scene.customRects)[1].z, 4);
    EXPECT_TRUE((*scene.customRects)[1].userAdded);
    EXPECT_TRUE(scene.texts[0].pinned);
    EXPECT_FALSE(scene.texts[1].pinned);

    // A preset layout has no customRects. The call must leave them unset rather than create an
    // empty list, which would turn the preset into a layout with own boxes.
    LiveScene preset(QStringLiteral("p"), QStringLiteral("Preset"), SceneLayout::dual);
    PcLayoutChooser::lockTemplateParts(preset);
    EXPECT_FALSE(preset.customRects) << "a scene without own boxes is left as it is";
}
