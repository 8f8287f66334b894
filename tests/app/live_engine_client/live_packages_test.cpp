// Scene and project packages from the desk's File menu on a studio opened with the fake
// engines: a scene carried out and back in twice, a project with its channel graphics
// settings, and the files the import refuses without touching the book.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/pc_package.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live_package.h"
#include "app/services/settings_service.h"
#include "app/widgets/navigator.h"
#include "engine_qt/embedding.h"
#include "on_fake_engines.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Fixture that drives package export and import through a real studio screen while file dialogs
// and engine answers are faked. A test calls open() with a book, puts a path in saveAnswer or
// openAnswer, then calls step(), which runs one PcPackage action to its end and returns the toast.
// Results are then read from the screen's own state, from the disk or from the services.
class LivePackages : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        LiveStreamService::forgetLayers();
        fake.clear();
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(7)});
        // Both lambdas capture the fixture and read the answer when a dialog is asked for, so a
        // test can change the path between steps.
        PcPackage::setDialogsForTesting([this](QWidget*, const QString&, const QString&) { return saveAnswer; },
                                        [this](QWidget*, const QString&, const QString&) { return openAnswer; });
    }
    void TearDown() override
    {
        nav.reset();
        // The installed lambdas point into this fixture, so they must be replaced before it is
        // destroyed.
        PcPackage::setDialogsForTesting({}, {});
    }

    void open(SceneBook book)
    {
        // The project is stored first because the screen is given only its id.
        project = run(LiveProjectService::create(QStringLiteral("Evening show"), book.encode()));
        nav = std::make_unique<Navigator>();
        screen = new LiveStreamScreen(project.id, nullptr);
        nav->push(screen);
        // desk() is asked for only once opened() is true, and a build count above zero means the
        // desk has been laid out at least once before a test touches it.
        ASSERT_TRUE(waitUntil([&] { return screen->opened() && screen->desk()->builds() > 0; }));
    }
    // Runs one package step to its toast.
    QString step(QCoro::Task<void> (PcPackage::*member)())
    {
        auto task = (PcPackage::of(screen)->*member)();
        run(std::move(task));
        // This is the latest toast, not necessarily a new one: a step that shows nothing returns
        // the text of the step before. Tests that repeat a step need a second check besides the
        // toast.
        return screen->lastToast();
    }
    // A reference into the screen's current book, so it shows an import's result without
    // reopening.
    LiveScenes& landscape() { return screen->state().book.landscape; }

    QTemporaryDir dir;
    QString saveAnswer;
    QString openAnswer;
    LiveProject project;
    std::unique_ptr<Navigator> nav;
    // Null until open() runs, and not to be used after TearDown resets the navigator.
    LiveStreamScreen* screen = nullptr;
};

// A scene with a picture window, a sound file and a table whose cell points at it.
SceneBook bookWithRichScene(const QString& folder)
{
    const QString picture = folder + QStringLiteral("/studio.png");
    QImage(32, 18, QImage::Format_RGB32).save(picture);
    const QString sound = folder + QStringLiteral("/bed.wav");
    QFile wav(sound);
    wav.open(QIODevice::WriteOnly);
    // Only zero bytes: the tests follow the file's path and never play it.
    wav.write(QByteArray(64, '\0'));
    wav.close();

    // The slash in the name would split a path if it were used raw as a file name; the round trip
    // expects the name back unchanged.
    LiveScene scene(QStringLiteral("s1"), QStringLiteral("Studio / Main"));
    scene.windows[0] = LiveSource(LiveSourceType::image, picture);
    LiveSceneAudio audio;
    audio.id = QStringLiteral("a1");
    audio.path = sound;
    scene.audios.push_back(audio);   // after the microphone a new scene plays
    scene.tables.emplace_back(QStringLiteral("tb1"), true, false);
    LiveText cell(QStringLiteral("t1"), {QStringLiteral("Cell")}, QStringLiteral("none"));
    // The cell finds its table by id alone, so an import that renews table ids has to rewrite this
    // one too.
    cell.tableId = QStringLiteral("tb1");
    scene.texts.push_back(cell);
    SceneBook book;
    book.landscape = LiveScenes({scene}, 0);
    return book;
}

} // namespace

TEST_F(LivePackages, ASceneGoesOutAndComesBackTwiceAsTwoNewScenes)
{
    open(bookWithRichScene(dir.path()));
    // Given without a suffix on purpose: the file is expected under this name plus kSceneSuffix.
    saveAnswer = dir.filePath(QStringLiteral("studio"));
    EXPECT_EQ(step(&PcPackage::exportScene), QStringLiteral("Scene exported."));
    const QString file = saveAnswer + QLatin1String(PcPackage::kSceneSuffix);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(LivePackage::peek(file)->kind, LivePackage::kSceneKind);

    openAnswer = file;
    EXPECT_EQ(step(&PcPackage::importScene), QStringLiteral("Scene imported."));
    // The second import of the same file meets ids already used by the original and by the first
    // import. Its toast has the same text as the first, so the scene count below is what proves
    // that it ran.
    EXPECT_EQ(step(&PcPackage::importScene), QStringLiteral("Scene imported."));
    ASSERT_EQ(landscape().scenes.size(), 3u);
    // Sets drop duplicates, so a size equal to the number of items inserted means no id is shared
    // between scenes.
    std::set<QString> sceneIds, textIds, tableIds, audioIds;
    for (const LiveScene& s : landscape().scenes) {
        sceneIds.insert(s.id);
        // These stop the test before the [0] lookups below could read an empty list.
        ASSERT_EQ(s.texts.size(), 1u);
        ASSERT_EQ(s.tables.size(), 1u);
        textIds.insert(s.texts[0].id);
        tableIds.insert(s.tables[0].id);
        for (const LiveSceneAudio& a : s.audios)
            audioIds.insert(a.id);
        EXPECT_EQ(s.texts[0].tableId, s.tables[0].id) << "the cell follows its table";
        EXPECT_EQ(s.name, QStringLiteral("Studio / Main"));
    }
    EXPECT_EQ(sceneIds.size(), 3u);
    EXPECT_EQ(textIds.size(), 3u);
    EXPECT_EQ(tableIds.size(), 3u);
    // Three scenes with two audio entries each give six ids; one entry keeping its old id would
    // give fewer.
    EXPECT_EQ(audioIds.size(), 6u) << "the microphone entry and the sound file of each scene";
    // Starts at 1 because scene 0 is the original, whose files still lie in the test's own folder.
    for (std::size_t i = 1; i < 3; ++i) {
        const LiveScene& imported = landscape().scenes[i];
        const QString picture = imported.windows[0]->path.value_or(QString());
        // The added slash keeps a sibling folder whose name merely begins the same from matching.
        EXPECT_TRUE(picture.startsWith(LivePackage::importRoot() + QLatin1Char('/'))) << picture.toStdString();
        EXPECT_TRUE(QFileInfo::exists(picture));
        const QString sound = imported.audios.back().path;
        EXPECT_TRUE(sound.startsWith(LivePackage::importRoot() + QLatin1Char('/'))) << sound.toStdString();
    }
    // Each import unpacks its own copy of the picture.
    EXPECT_NE(landscape().scenes[1].windows[0]->path, landscape().scenes[2].windows[0]->path);
    // The book with both imports is what the project stores.
    ASSERT_TRUE(waitUntil([&] {
        // Polled from storage, as the toast does not promise that the book has been saved yet.
        const std::optional<LiveProject> stored = run(LiveProjectService::load(project.id));
        return stored && SceneBook::decode(stored->scenes).book.landscape.scenes.size() == 3;
    }));
}

TEST_F(LivePackages, TheImportRefusesWhatIsNotASceneAndTheBookStaysAsItWas)
{
    open(bookWithRichScene(dir.path()));
    saveAnswer = dir.filePath(QStringLiteral("show"));
    ASSERT_EQ(step(&PcPackage::exportProject), QStringLiteral("Project exported."));
    saveAnswer = dir.filePath(QStringLiteral("scene"));
    ASSERT_EQ(step(&PcPackage::exportScene), QStringLiteral("Scene exported."));
    QFile whole(dir.filePath(QStringLiteral("scene.mbscene")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Returns the full path; the file is closed when f goes out of scope, so the content is on
    // disk before an import reads it.
    auto writeFile = [&](const char* name, const QByteArray& content) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    };
    // Two refusals are told apart: a file not recognised as a scene package, and a recognised one
    // that fails while being imported.
    const QString notAScene = QStringLiteral("That file is not a scene this app can open.");
    const QString notImported = QStringLiteral("The scene could not be imported.");
    struct Case {
        QString file;
        QString toast;
    };
    // The project package is intact but of the wrong kind. The cut file loses only its last 40
    // bytes, so it is still recognised as a scene and fails later, hence the other toast.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("show.mbproj")), notAScene},
        {writeFile("notes.mbscene", "Studio notes, not a package\n"), notAScene},
        {writeFile("empty.mbscene", {}), notAScene},
        {writeFile("cut.mbscene", bytes.left(bytes.size() - 40)), notImported},
        {dir.filePath(QStringLiteral("missing.mbscene")), notAScene},
    };
    // Comparing the encoded text catches a change anywhere in the book, not just in the number of
    // scenes.
    const QString bookBefore = screen->state().book.encode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        openAnswer = c.file;
        EXPECT_EQ(step(&PcPackage::importScene), c.toast);
        EXPECT_EQ(screen->state().book.encode(), bookBefore);
    }
    openAnswer = dir.filePath(QStringLiteral("scene.mbscene"));
    EXPECT_EQ(step(&PcPackage::importProject), QStringLiteral("That file is not a project this app can open."));
    // A scene package that unpacks without its scene leaves nothing in the import folder.
    const QString picture = writeFile("still.png", "picture");
    const QString sceneless = dir.filePath(QStringLiteral("sceneless.mbscene"));
    // The kind is right but the content has only an "other" entry, so the file gets past the kind
    // check and fails afterwards.
    ASSERT_TRUE(run(LivePackage::write(Json{{"other", picture.toStdString()}}, LivePackage::kSceneKind,
                                       QStringLiteral("No scene"), sceneless)));
    openAnswer = sceneless;
    EXPECT_EQ(step(&PcPackage::importScene), notImported);
    // Looks at the whole import root, so it also covers leftovers from the cut package above.
    EXPECT_TRUE(QDir(LivePackage::importRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(LivePackages, AFailedExportLeavesNoFileAndSaysSo)
{
    open(bookWithRichScene(dir.path()));
    // The parent folders do not exist, so the file cannot be created.
    saveAnswer = dir.filePath(QStringLiteral("no/such/folder/studio.mbscene"));
    EXPECT_TRUE(step(&PcPackage::exportScene).startsWith(QStringLiteral("The package could not be written to ")));
    EXPECT_FALSE(QFileInfo::exists(saveAnswer));
    EXPECT_FALSE(QFileInfo::exists(saveAnswer + QStringLiteral(".part")));
    // A cancelled dialog writes nothing and says nothing new.
    saveAnswer.clear();
    // Holds the failure toast from the step above; the empty answer stands for a cancelled dialog
    // and must leave it in place.
    const QString before = screen->lastToast();
    step(&PcPackage::exportScene);
    EXPECT_EQ(screen->lastToast(), before);
}

TEST_F(LivePackages, AProjectCarriesItsGraphicsSettingsAndOpensAsANewProject)
{
    const char* keys[] = {"live_logo", "live_scroll", "live_scroll2", "live_stamp", "live_ads"};
    // Each key stores its own name, for example {"from":"live_logo"} under live_logo, so values
    // swapped between keys would show.
    for (const char* key : keys)
        run(SettingsService::write(QString::fromLatin1(key), QStringLiteral(R"({"from":"%1"})").arg(key)));
    open(bookWithRichScene(dir.path()));
    saveAnswer = dir.filePath(QStringLiteral("Evening show.mbproj"));
    ASSERT_EQ(step(&PcPackage::exportProject), QStringLiteral("Project exported."));
    // Overwritten after the export, so the old values can only come back from the package.
    for (const char* key : keys)
        run(SettingsService::write(QString::fromLatin1(key), QStringLiteral(R"({"changed":true})")));

    openAnswer = saveAnswer;
    EXPECT_EQ(step(&PcPackage::importProject), QStringLiteral("Project imported."));
    for (const char* key : keys) {
        const std::optional<QString> stored = run(SettingsService::readRaw(QString::fromLatin1(key)));
        // A missing setting fails here too, since an empty optional never equals a string.
        EXPECT_EQ(stored, QStringLiteral(R"({"from":"%1"})").arg(key)) << key;
    }
    // The screen has moved to the imported project, while the fixture's project still holds the
    // original.
    EXPECT_NE(screen->projectId(), project.id);
    EXPECT_EQ(screen->state().projectName, QStringLiteral("Evening show"));
    ASSERT_EQ(landscape().scenes.size(), 1u);
    EXPECT_TRUE(landscape().scenes[0].windows[0]->path.value_or(QString()).startsWith(LivePackage::importRoot()));
    // The original and the import: importing adds a project and replaces none.
    EXPECT_EQ(run(LiveProjectService::list()).size(), 2u);
}
