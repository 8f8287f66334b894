/*
 * Gives each test a scratch home with one studio on disk, fake engine channels and a shown
 * navigator, then opens the workspace in it. The constructor writes the files and scripts the
 * preview's answers; open() has to run before ws() has a workspace to return. It starts a
 * coroutine, kept in task_, that stores the result and sets closed once the workspace is left.
 * Tests act through ws() and can check the file on disk or the last scene sent to the preview.
 */
#pragma once
// A studio library in a scratch home with one studio, the fake engines on a virtual
// clock, and a navigator the workspace opens in.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/services/live/live_studio_service.h"
#include "app/utils/json_reader.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/navigator.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/virtual_poll_clock.h"



// The camera keys are stored out of order, 4 before 0, while tests that index them expect them
// sorted by time. Many checks rely on the ids, positions and order written here.
inline constexpr const char* kStudio = R"({"schema":2,"name":"News Set","model":"model.glb",
  "bounds":{"min":[-3,0,-2],"max":[3,3,2]},
  "slots":[{"id":"anchor_1","type":"anchor","name":"Presenter 1","pos":[0,0,0]},
           {"id":"screen_1","type":"screen","name":"Wall"},{"id":"screen_2","type":"screen","name":"Side"}],
  "lights":[{"id":"light_1","name":"Key","pos":[1,2,1]}],
  "motions":[{"id":"motion_1","name":"Push in","length":4,"end":1,
              "cam":[{"t":4,"pos":[0,1.5,4],"target":[0,1,0]},{"t":0,"pos":[0,2,8],"target":[0,1,0]}]}],
  "startShot":"wide",
  "shots":[{"id":"wide","name":"Wide","pos":[0,2,8],"target":[0,1,0],"fov":45},
           {"id":"close","name":"Close","pos":[0,1.6,3],"target":[0,1.4,0],"fov":40},
           {"id":"side","name":"Side","pos":[5,2,0],"target":[0,1,0],"fov":45}]})";

class StudioWorkspaceFixture : public ::testing::Test {
public:
    using Json = nlohmann::ordered_json;
    using Answer = testsupport::FakeLiveChannel::Answer;
    using LSS = LiveStudioService;

    StudioWorkspaceFixture() : oldHome_(qgetenv("HOME"))
    {
        // HOME is switched and the cache cleared before the library folder is asked for, so the
        // path falls inside the scratch home and nothing from an earlier test is reused.
        qputenv("HOME", home_.path().toUtf8());
        LSS::clearCacheForTesting();
        folder = QDir(LSS::libraryFolder()).filePath(QStringLiteral("News Set"));
        QDir().mkpath(folder);
        writeFile(folder + "/studio.json", kStudio);
        writeFile(folder + "/model.glb", "glb");
        previewFake.script("startPreview", {Answer::of(int64_t(11))});
        previewFake.script("studioStatus", {Answer::of(std::string(R"({"state":"ready","floor":"Floor","floorY":0})"))});
        root = new QWidget;
        nav.push(root);
        nav.resize(1280, 800);
        nav.show();
    }
    // This runs before the members are destroyed, so HOME is restored while the scratch folder
    // still exists. The cache and the rename hook outlive the fixture and would otherwise reach
    // the next test.
    ~StudioWorkspaceFixture() override
    {
        nav.hide();
        qputenv("HOME", oldHome_);
        LSS::clearCacheForTesting();
        LSS::setRenameForTesting({});
    }
    // ASSERT_TRUE needs a function returning void. A failure leaves only this helper; the caller
    // carries on.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray stored() const
    {
        QFile f(folder + "/studio.json");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opens the workspace with a box bound to two slots; the task runs until it closes.
    void open(Json settings = {{"slots", {{"screen_1", 2}, {"screen_2", 2}, {"anchor_1", 5}}}, {"quality", 1}})
    {
        std::vector<StudioBoxChoice> choices = {{2, "Camera 1", {{"win", 2}, {"type", "camera"}}},
                                                {5, "Guest", {{"win", 5}, {"type", "guest"}}}};
        // Counted before opening, so that when a test opens a second time the wait below needs a
        // new scene and is not met by an old one.
        const int scenes = previewFake.count("setScene");
        // The lambda captures nothing and takes all it needs as parameters. The coroutine copies
        // those into its own frame, while captures would die with the temporary lambda as soon as
        // this statement ends.
        task_ = [](StudioWorkspaceFixture* t, std::vector<StudioBoxChoice> c, Json s) -> QCoro::Task<void> {
            t->result = co_await LiveStudioWorkspace::open(t->root, std::move(c), 1920, 1080, t->folder, s);
            t->closed = true;
        }(this, std::move(choices), std::move(settings));
        ASSERT_TRUE(testsupport::waitUntil([&] { return ws() && previewFake.count("setScene") > scenes; }));
    }
    // Null while another page is on top, for example once the workspace has closed.
    LiveStudioWorkspace* ws() const { return dynamic_cast<LiveStudioWorkspace*>(nav.currentPage()); }
    Json lastScene() const
    {
        const engine::EncodableValue args = previewFake.lastArgs("setScene");
        const auto* map = args.getIf<engine::EncodableMap>();
        // Each step may fail: no argument map, no "scene" entry, not a string, or unreadable JSON.
        // All of these give a null Json.
        const auto it = map ? map->find(engine::EncodableValue(std::string("scene"))) : decltype(map->end()){};
        const auto* text = map && it != map->end() ? it->second.getIf<std::string>() : nullptr;
        return text ? readJson(*text, kJsonFileCap).value_or(Json()) : Json();
    }
    // The control in the first row with this label that has one (the nth such row).
    template <typename T>
    T* inRow(const QString& label, int nth = 0)
    {
        // nth is lowered only for rows that match the label and hold a T, because && stops earlier
        // for the others. So nth = 1 gives the second such row.
        for (auto* l : ws()->findChildren<QLabel*>())
            if (l->text() == label && l->parentWidget()->findChild<T*>() && nth-- == 0)
                return l->parentWidget()->findChild<T*>();
        return nullptr;
    }
    QPushButton* buttonNamed(const QString& text)
    {
        for (auto* b : ws()->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // The Advanced segment of the mode switch, clicked.
    void advanced()
    {
        auto* modes = ws()->findChild<ZqSegmented*>();
        QTest::mouseClick(modes, Qt::LeftButton, Qt::NoModifier, modes->segmentRect(1).center());
    }
    void moveName(double x)
    {
        // It is the first light that moves, along x, under an edit key of its own.
        ws()->edit([this, x] { ws()->asset()["lights"][0]["pos"][0] = x; }, QStringLiteral("light_1.x"));
    }

    // The order of members matters, as they are destroyed from last to first: the coroutine goes
    // before the navigator and engines it uses, the fakes before the embedding they refer to, and
    // the folder last.
    QTemporaryDir home_;
    QByteArray oldHome_;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    Navigator nav;
    QWidget* root = nullptr;
    QString folder;
    std::optional<Json> result;
    bool closed = false;
    std::optional<QCoro::Task<void>> task_;
};

