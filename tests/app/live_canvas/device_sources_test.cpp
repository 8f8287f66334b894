// Device, capture and 3D studio boxes on the live studio screen against the fake
// engines: the network camera's address dialog, status poll and error dialog (with the
// password never shown), phone cameras and their slots, the capture card's edit, screen
// and window capture, the camera panel, the 3D studio panel, shot bar and picker, and
// pictures of them under Xvfb.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/camera_panel.h"
#include "app/screens/live_studio/sources/device_panels.h"
#include "app/screens/live_studio/sources/device_sources.h"
#include "app/screens/live_studio/sources/network_sources.h"
#include "app/screens/live_studio/sources/screen_sources.h"
#include "app/screens/live_studio/sources/source_panel.h"
#include "app/screens/live_studio/sources/studio3d_sources.h"
#include "app/screens/live_studio/sources/studio_picker.h"
#include "app/screens/live_studio/sources/studio_shot_bar.h"
#include "app/screens/live_studio/sources/studio_shot_row.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_studio_service.h"
#include "app/services/settings_service.h"
#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/live_dialog_field.h"
#include "canvas_fixtures.h"
#include "studio_on_fakes.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using DevAnswer = testsupport::FakeLiveChannel::Answer;
using canvasfixtures::canvasRect;

namespace {

constexpr const char* kSecretAddress = "rtsp://admin:s3cret@192.168.1.10/live";

QStringList& devLog()
{
    static QStringList lines;
    return lines;
}

void devLogHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    devLog() << text;
}

// Four boxes: a network camera, a second network camera, a picture and an empty box;
// a second scene with a network camera in box 0.
SceneBook devicesBook()
{
    LiveScene four(QStringLiteral("four"), QStringLiteral("Four"));
    four.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 0.5), canvasRect(0.5, 0, 0.5, 0.5),
                                              canvasRect(0, 0.5, 0.5, 0.5), canvasRect(0.5, 0.5, 0.5, 0.5)};
    LiveSource cam(LiveSourceType::network, QString::fromLatin1(kSecretAddress));
    cam.netName = QStringLiteral("Door");
    four.windows = {cam, LiveSource(LiveSourceType::network, QStringLiteral("rtmp://studio.example/b")),
                    LiveSource(LiveSourceType::image, QStringLiteral("/pics/a.png")), std::nullopt};
    LiveScene other(QStringLiteral("other"), QStringLiteral("Other"));
    other.customRects = std::vector<SceneRect>{canvasRect(0, 0, 1, 1)};
    other.windows = {LiveSource(LiveSourceType::network, QString::fromLatin1(kSecretAddress))};
    SceneBook book;
    book.landscape = LiveScenes({four, other}, 0);
    return book;
}

engine::EncodableValue statusText(const char* text)
{
    return engine::EncodableValue(std::string(text));
}

template <typename T>
QCoro::Task<void> devAwaitInto(QCoro::Task<T> task, T* out, bool* done)
{
    *out = co_await std::move(task);
    *done = true;
}

QCoro::Task<void> devAwaitVoid(QCoro::Task<void> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

QCoro::Task<bool> devStarted(int* count)
{
    ++*count;
    co_return true;
}

QCoro::Task<void> devPageShown(int* count)
{
    ++*count;
    co_return;
}

QCoro::Task<std::optional<Json>> devAnswer(std::optional<Json> answer)
{
    co_return answer;
}

QCoro::Task<std::optional<QString>> devFolder(std::optional<QString> folder)
{
    co_return folder;
}

LiveDialog* devDialog(QWidget* window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(window);
    return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
}

bool devPress(LiveDialog* d, const QString& text)
{
    for (QWidget* w : d->actions())
        if (auto* b = qobject_cast<LiveDialogButton*>(w); b && b->text() == text) {
            b->click();
            return true;
        }
    return false;
}

QString devAllText(const QWidget* w)
{
    QStringList parts;
    for (const QLabel* label : w->findChildren<QLabel*>())
        parts << label->text();
    for (const ZqTile* tile : w->findChildren<ZqTile*>())
        parts << tile->title();
    return parts.join(QLatin1Char('\n'));
}

void devShot(QWidget* w, const char* name)
{
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    testsupport::spin(60);
    w->grab().save(QString::fromStdString((dir / name).string()));
}

// A studio of the library written by the test: views, motions and slots as asked.
QString writeStudio(const QString& library, const QString& name, int views, int motions, int screens)
{
    const QString folder = library + QLatin1Char('/') + name;
    std::filesystem::create_directories(folder.toStdString() + "/views");
    Json doc = {{"schema", 2}, {"name", name.toStdString()}, {"shots", Json::array()}, {"motions", Json::array()},
                {"slots", Json::array()}};
    for (int i = 1; i <= views; ++i)
        doc["shots"].push_back({{"id", "v" + std::to_string(i)}, {"name", "View " + std::to_string(i)}});
    for (int i = 1; i <= motions; ++i)
        doc["motions"].push_back({{"id", "m" + std::to_string(i)}, {"name", "Move " + std::to_string(i)}});
    for (int i = 1; i <= screens; ++i)
        doc["slots"].push_back({{"id", "s" + std::to_string(i)}, {"name", "Screen " + std::to_string(i)}});
    std::ofstream(folder.toStdString() + "/studio.json") << doc.dump();
    return folder;
}

class DeviceSourcesTest : public canvasfixtures::StudioOnFakes {
protected:
    void SetUp() override
    {
        qputenv("HOME", QByteArray::fromStdString(home.dir().path().string()));
        LiveStudioService::clearCacheForTesting();
        // The microphone tip would cover the studio.
        run(SettingsService::setLiveMicTipSeen());
        fake.script("startPreview", {DevAnswer::of(int64_t(7))});
        previewFake.script("startPreview", {DevAnswer::of(int64_t(11))});
    }
    void TearDown() override
    {
        closeStudio();
        qputenv("HOME", oldHome);
        LiveStudioService::clearCacheForTesting();
    }

    LiveStreamScreen& open(const SceneBook& book = devicesBook())
    {
        openStudio(QStringLiteral("Devices show"), book);
        screen->resize(1280, 800);
        screen->show();
        settle();
        return *screen;
    }
    NetworkSources& net() { return *NetworkSources::of(screen.get()); }
    DeviceSources& devices() { return *DeviceSources::of(screen.get()); }
    ScreenSources& screens() { return *ScreenSources::of(screen.get()); }
    Studio3dSources& studios() { return *Studio3dSources::of(screen.get()); }
    // The source panel of box `window` of the edited scene.
    std::unique_ptr<SourcePanel> panelFor(int window)
    {
        st().selWindow = window;
        auto panel = std::make_unique<SourcePanel>(*screen, nullptr);
        panel->resize(320, 720);
        return panel;
    }
    void phones(std::vector<DeviceSources::PhoneSlot> slotList, std::vector<DeviceSources::Phone> phoneList)
    {
        cameraSlots = std::move(slotList);
        phoneStates = std::move(phoneList);
        DeviceSources::PhoneServer& server = devices().phoneServer;
        server.start = [this] { return devStarted(&starts); };
        server.running = [this] { return starts > 0; };
        server.cameraSlots = [this] { return cameraSlots; };
        server.phones = [this] { return phoneStates; };
        server.openPage = [this](QWidget*) { return devPageShown(&pages); };
    }
    // One tick of the network poll, run to its end, with the replies of boxes 0 and 1.
    void tick(const char* first = "live", const char* second = "live")
    {
        fake.script("networkStatus", {DevAnswer::of(statusText(first)), DevAnswer::of(statusText(second))});
        run(net().pollNetworkSources());
        settle();
    }

    QByteArray oldHome = qgetenv("HOME");
    std::vector<DeviceSources::PhoneSlot> cameraSlots;
    std::vector<DeviceSources::Phone> phoneStates;
    int starts = 0;
    int pages = 0;
};

} // namespace

TEST_F(DeviceSourcesTest, TheAddressDialogRefusesWithTheSchemesAndKeepsWhatItAccepts)
{
    open();
    std::optional<NetworkSources::Answer> answer;
    bool done = false;
    auto asking = devAwaitInto(net().askNetworkSource(), &answer, &done);
    LiveDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = devDialog(screen->window())) != nullptr; }));
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Network camera"));
    QLineEdit* address = dialog->findChild<LiveDialogField*>(QStringLiteral("netAddress"))->lineEdit();
    QLabel* error = dialog->findChild<QLabel*>(QStringLiteral("netError"));
    for (const char* refused : {"ftp://cam/x", "rtsp://", "not a url"}) {
        address->setText(QString::fromLatin1(refused));
        ASSERT_TRUE(devPress(dialog, QStringLiteral("Use stream")));
        settle();
        EXPECT_FALSE(done) << refused;
        EXPECT_EQ(error->text(), QStringLiteral("Enter a stream address that starts with rtsp://, rtsps://, rtmp://, "
                                                "rtmps://, http://, https://, udp://, rtp://"));
    }
    devShot(screen->window(), "network_address_dialog.png");
    address->setText(QStringLiteral("  RTSP://admin:p@ss@Cam.Local/x  "));
    ASSERT_TRUE(devPress(dialog, QStringLiteral("Use stream")));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->url, QStringLiteral("RTSP://admin:p@ss@Cam.Local/x"));
    EXPECT_EQ(answer->name, QString()) << "a name left empty is stored empty";
}

TEST_F(DeviceSourcesTest, StreamErrorsAreOfferedOnceAtATimeWithThePasswordHidden)
{
    open();
    ASSERT_TRUE(st().previewOn);
    devLog().clear();
    const QtMessageHandler before = qInstallMessageHandler(devLogHandler);

    // A reply with only a state, and an error that holds "|".
    tick("reconnecting|2|auth failed|401", "live");
    ASSERT_TRUE(net().status(0).has_value());
    EXPECT_EQ(net().status(0)->error, QStringLiteral("auth failed|401"));
    EXPECT_EQ(net().status(0)->retries, 2);
    EXPECT_EQ(net().status(1)->state, QStringLiteral("live"));
    EXPECT_EQ(net().status(1)->retries, 0);
    EXPECT_EQ(net().status(1)->error, QString());
    EXPECT_EQ(NetworkSources::netStateLabel(net().status(0)), QStringLiteral("Reconnecting (try 2)…"));
    EXPECT_EQ(net().status(2), std::nullopt) << "a picture box has no state";

    LiveDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = devDialog(screen->window())) != nullptr; }));
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Network camera not connecting"));
    const QString shown = devAllText(dialog);
    EXPECT_TRUE(shown.contains(QStringLiteral("auth failed|401"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("rtsp://admin:•••@192.168.1.10/live"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("s3cret")));
    devShot(screen->window(), "network_error_dialog.png");

    // Box 1 fails too while the dialog is open: it waits for a later tick.
    const char* bothFailing[] = {"reconnecting|3|auth failed|401", "error|0|connection refused"};
    tick(bothFailing[0], bothFailing[1]);
    EXPECT_TRUE(net().errorOpen());
    ASSERT_TRUE(devPress(dialog, QStringLiteral("Retry now")));
    ASSERT_TRUE(waitUntil([&] { return fake.count("reconnectNetwork") == 1 && !net().errorOpen(); }));
    EXPECT_EQ(fake.lastArgs("reconnectNetwork"), engine::EncodableValue(engine::EncodableMap{
                                                     {engine::EncodableValue("win"), engine::EncodableValue(0)}}));
    tick(bothFailing[0], bothFailing[1]);
    ASSERT_TRUE(waitUntil([&] { return (dialog = devDialog(screen->window())) != nullptr; }));
    EXPECT_TRUE(devAllText(dialog).contains(QStringLiteral("connection refused"))) << "the second box's turn";
    ASSERT_TRUE(devPress(dialog, QStringLiteral("Close")));
    ASSERT_TRUE(waitUntil([&] { return devDialog(screen->window()) == nullptr && !net().errorOpen(); }));

    // The same errors again: offered no more. A new text of box 0 is.
    tick(bothFailing[0], bothFailing[1]);
    EXPECT_EQ(devDialog(screen->window()), nullptr);
    tick("error|0|timed out", "live");
    ASSERT_TRUE(waitUntil([&] { return (dialog = devDialog(screen->window())) != nullptr; }));
    // "Change address" to the same address lets its errors show again.
    ASSERT_TRUE(devPress(dialog, QStringLiteral("Change address")));
    LiveDialog* ask = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ask = devDialog(screen->window());
        return ask && ask->titleText() == QStringLiteral("Network camera");
    }));
    EXPECT_EQ(ask->findChild<LiveDialogField*>(QStringLiteral("netName"))->lineEdit()->text(), QStringLiteral("Door"));
    ASSERT_TRUE(devPress(ask, QStringLiteral("Use stream")));
    ASSERT_TRUE(waitUntil([&] { return devDialog(screen->window()) == nullptr && !net().errorOpen(); }));
    tick("error|0|timed out", "live");
    ASSERT_TRUE(waitUntil([&] { return (dialog = devDialog(screen->window())) != nullptr; }));
    EXPECT_TRUE(devAllText(dialog).contains(QStringLiteral("timed out")));
    ASSERT_TRUE(devPress(dialog, QStringLiteral("Close")));
    ASSERT_TRUE(waitUntil([&] { return !net().errorOpen(); }));

    // A removed box loses its state at the next tick.
    scene(0).windows[1].reset();
    tick("live", "live");
    EXPECT_EQ(net().status(1), std::nullopt);

    qInstallMessageHandler(before);
    const QString logged = devLog().join(QLatin1Char('\n'));
    EXPECT_TRUE(logged.contains(QStringLiteral("admin:•••@"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("s3cret"))) << logged.toStdString();
}

TEST_F(DeviceSourcesTest, ASlowStatusReplyKeepsTheNextTickOutAndTheSectionReadsTheProgramOnly)
{
    open();
    fake.script("networkStatus", {DevAnswer::held()});
    bool first = false;
    auto polling = devAwaitVoid(net().pollNetworkSources(), &first);
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    // The next tick fires while the reply is out: it asks nothing.
    screen->hooks().pollNetworkSources();
    settle();
    EXPECT_EQ(fake.count("networkStatus"), 1);
    fake.script("networkStatus", {DevAnswer::of(statusText("live"))});
    ASSERT_TRUE(fake.release("networkStatus", statusText("live")));
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_EQ(fake.count("networkStatus"), 2) << "box 1 asked after box 0 answered";

    // On the program scene: "Live"; the password is not shown.
    auto panel = panelFor(0);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("mNetState"))->text(), QStringLiteral("Live"));
    EXPECT_FALSE(devAllText(panel.get()).contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(panel->findChild<ZqButton*>(QStringLiteral("mNetReconnect"))->isEnabled());
    devShot(panel.get(), "network_section_live.png");
    panel->findChild<ZqButton*>(QStringLiteral("mNetReconnect"))->click();
    ASSERT_TRUE(waitUntil([&] { return fake.count("reconnectNetwork") == 1; }));

    // Box 0 of another scene is a different stream: nothing is claimed for it.
    run(screen->selectScene(0));
    st().desk.studioMode = true;
    st().editIdx = 1;
    ASSERT_FALSE(st().editingProgram());
    panel = panelFor(0);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("mNetState"))->text(), QStringLiteral("Not on air"));
    EXPECT_FALSE(panel->findChild<ZqButton*>(QStringLiteral("mNetReconnect"))->isEnabled());
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("mNetErrorNotice")), nullptr);
    devShot(panel.get(), "network_section_off_air.png");

    // A stopped engine empties the states.
    st().previewOn = false;
    tick();
    EXPECT_EQ(net().status(0), std::nullopt);
}

TEST_F(DeviceSourcesTest, PhoneBoxesTakeTheRightSlotAndTheHeadersPageChangesNoBox)
{
    open();
    phones({{QStringLiteral("ip1"), QStringLiteral("Desk")}, {QStringLiteral("ip2"), QString()}},
           {{QStringLiteral("ip1"), QStringLiteral("failed")}});
    const std::string before = scene(0).toJson().dump();
    screen->hooks().desk.openPhoneCameraPage();
    ASSERT_TRUE(waitUntil([&] { return pages == 1; }));
    settle();
    EXPECT_EQ(scene(0).toJson().dump(), before) << "the header's page";
    run(devices().openPhoneCameraPage(3));
    EXPECT_FALSE(scene(0).windows[3].has_value()) << "the only phone failed";
    EXPECT_EQ(starts, 2);

    // The first phone that arrived and has not failed wins, shown elsewhere or not.
    phoneStates = {{QStringLiteral("ip1"), QStringLiteral("failed")}, {QStringLiteral("ip2"), QStringLiteral("new")},
                   {QStringLiteral("ip1"), QStringLiteral("connected")}};
    scene(0).windows[2] = DeviceSources::ipCamSource(QStringLiteral("ip2"));
    run(devices().openPhoneCameraPage(3));
    ASSERT_TRUE(scene(0).windows[3].has_value());
    EXPECT_EQ(scene(0).windows[3]->type, LiveSourceType::ipcam);
    EXPECT_EQ(scene(0).windows[3]->path, QStringLiteral("ip2"));
    EXPECT_TRUE(scene(0).windows[3]->audioOn);

    // A free slot for a new phone box.
    struct Row {
        const char* what;
        std::vector<DeviceSources::Phone> phones;
        std::vector<QString> shownOnStage;
        std::optional<QString> expected;
        bool pageOpened;
    };
    const Row rows[] = {
        {"two connected phones, one shown", {{QStringLiteral("ip1"), QStringLiteral("connected")}, {QStringLiteral("ip2"), QStringLiteral("connected")}},
         {QStringLiteral("ip1")}, QStringLiteral("ip2"), false},
        {"no phone, every slot shown", {}, {QStringLiteral("ip1"), QStringLiteral("ip2")}, QStringLiteral("ip1"), false},
        {"no phone, a slot free", {}, {QStringLiteral("ip1")}, QStringLiteral("ip2"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        phoneStates = row.phones;
        scene(0).windows = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        for (std::size_t i = 0; i < row.shownOnStage.size(); ++i)
            scene(0).windows[i] = DeviceSources::ipCamSource(row.shownOnStage[i]);
        run(devices().pcIpCamInto(3));
        ASSERT_TRUE(scene(0).windows[3].has_value());
        EXPECT_EQ(scene(0).windows[3]->path, row.expected);
    }
    // No slot at all: the page opens for the box.
    cameraSlots.clear();
    phoneStates.clear();
    scene(0).windows[3].reset();
    const int pagesBefore = pages;
    run(devices().pcIpCamInto(3));
    EXPECT_EQ(pages, pagesBefore + 1);
    EXPECT_FALSE(scene(0).windows[3].has_value());

    // Slot names, and the slot sheet of a phone box.
    cameraSlots = {{QStringLiteral("ip3"), QStringLiteral("Desk")}, {QStringLiteral("ip4"), QStringLiteral("Street")}};
    EXPECT_EQ(devices().slotDisplayName(QStringLiteral("ip7")), QStringLiteral("IP camera 7"));
    EXPECT_EQ(devices().slotDisplayName(QStringLiteral("ip3")), QStringLiteral("IP camera 3 · Desk"));
    EXPECT_EQ(devices().slotDisplayName(QStringLiteral("ip")), QStringLiteral("IP camera "));
    scene(0).windows[3] = DeviceSources::ipCamSource(QStringLiteral("ip3"));
    // Through the desk's own properties panel.
    st().selWindow = 3;
    st().inspector = StudioInspector::source;
    screen->pcLayout().rebuild();
    ZqTile* slotTile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ZqTile* t : screen->findChildren<ZqTile*>(QStringLiteral("mIpCamTile")))
            if (t->isVisible())
                slotTile = t;
        return slotTile != nullptr;
    }));
    EXPECT_EQ(slotTile->title(), QStringLiteral("IP camera 3 · Desk"));
    EXPECT_EQ(slotTile->icon().glyph(), ZqIcon::Glyph::phone);
    slotTile->clicked();
    ZqSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ZqOverlay* top = ZqOverlay::topOf(screen->window());
        return top && (sheet = qobject_cast<ZqSheet*>(top->card())) != nullptr;
    }));
    std::vector<ZqTile*> choices;
    for (ZqTile* t : sheet->findChildren<ZqTile*>(QStringLiteral("sheetChoice")))
        choices.push_back(t);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_TRUE(choices[0]->isSelected());
    EXPECT_EQ(choices[1]->title(), QStringLiteral("IP camera 4 · Street"));
    testsupport::spin(400);   // the sheet slides in
    devShot(screen->window(), "ipcam_slot_sheet.png");
    fake.clear();
    choices[1]->clicked();
    ASSERT_TRUE(waitUntil([&] { return scene(0).windows[3]->path == QStringLiteral("ip4"); }));
    ASSERT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes[0].windows[3] && book.landscape.scenes[0].windows[3]->path == QStringLiteral("ip4");
    }));
    // The box's clip list follows the slot, so no stale "ip3" is kept beside the new path.
    EXPECT_EQ(stored().landscape.scenes[0].windows[3]->currentClip(), QStringLiteral("ip4"));
}

TEST_F(DeviceSourcesTest, TheCaptureCardStartsFromItsBoxAndACancelledEditPutsBackWhatItHad)
{
    open();
    Json started;
    int changesSentWhileOpen = -1;
    bool expectPush = false;
    std::optional<Json> dialogAnswer;
    devices().askDeckLink = [&](QWidget*, Json settings, std::function<void(const Json&)> onChange) {
        started = settings;
        if (onChange) {
            Json changed = settings;
            changed["dlMode"] = 3;
            fake.clear();
            onChange(changed);
            if (expectPush)
                waitUntil([&] { return fake.count("setScene") > 0; });
            settle();
            changesSentWhileOpen = fake.count("setScene");
        }
        return devAnswer(dialogAnswer);
    };
    // From another source the defaults; from a capture card its own map.
    dialogAnswer = Json{{"dlDevice", "0"}, {"dlDeviceName", "Card A"}};
    const std::optional<LiveSource> made = run(devices().newDeckLinkSource(LiveSource(LiveSourceType::camera)));
    EXPECT_EQ(started.value("dlChannels", 0), 2);
    EXPECT_EQ(started.value("dlDeviceName", std::string("x")), "");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->type, LiveSourceType::decklink);
    EXPECT_TRUE(made->audioOn);
    EXPECT_FALSE(made->monitorOn);
    run(devices().newDeckLinkSource(*made));
    EXPECT_EQ(started, made->deckLink);

    // Editing an empty map of a scene off air and cancelling: nothing sent meanwhile, no key stored.
    scene(1).windows[0] = LiveSource(LiveSourceType::decklink);
    run(screen->selectScene(0));
    st().editIdx = 1;
    ASSERT_FALSE(st().editingProgram());
    dialogAnswer.reset();
    run(devices().editDeckLink(0, st().editingProgram()));
    EXPECT_EQ(changesSentWhileOpen, 0);
    EXPECT_TRUE(scene(1).windows[0]->deckLink.empty());
    ASSERT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes[1].windows[0] && book.landscape.scenes[1].windows[0]->type == LiveSourceType::decklink;
    }));
    EXPECT_FALSE(stored().landscape.scenes[1].windows[0]->toJson().contains("deckLink"));

    // The panel's device line.
    auto panel = panelFor(0);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("mDeckLinkName"))->text(), QStringLiteral("Blackmagic device"));
    devShot(panel.get(), "capture_card_section.png");
    // On the program scene every change is pushed while the dialog is open.
    st().editIdx = 0;
    scene(0).windows[3] = *made;
    dialogAnswer = made->deckLink;
    expectPush = true;
    run(devices().editDeckLink(3, st().editingProgram()));
    EXPECT_GE(changesSentWhileOpen, 1);
}

TEST_F(DeviceSourcesTest, ScreenCapturesStartFromTheirKindAndACancelKeepsAnEmptyMapEmpty)
{
    open();
    Json started;
    std::optional<Json> dialogAnswer;
    screens().askCapture = [&](QWidget*, Json settings, std::function<void(const Json&)>) {
        started = settings;
        return devAnswer(dialogAnswer);
    };
    LiveSource whole(LiveSourceType::screen);
    whole.screen = Json{{"scMode", 0}, {"scMonitorId", "HDMI-1"}, {"scMonitor", 1}, {"scName", "Big"}};
    dialogAnswer = Json{{"scMode", 1}, {"scWinTitle", "Notes"}};
    const std::optional<LiveSource> window = run(screens().pcNewScreenSource(true, whole));
    EXPECT_EQ(started, ScreenSources::defaults(true)) << "a window capture from a whole-screen box";
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(window->isWindowCapture());
    EXPECT_FALSE(window->audioOn);
    run(screens().pcNewScreenSource(false, whole));
    EXPECT_EQ(started, whole.screen) << "same kind: a copy of its settings";

    // A missing "scMode" is an entire screen; a cancel leaves the empty map empty.
    scene(0).windows[3] = LiveSource(LiveSourceType::screen);
    auto panel = panelFor(3);
    auto* section = panel->findChild<ZqSection*>(QStringLiteral("pcScreenSection"));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->title(), QStringLiteral("Entire screen"));
    devShot(panel.get(), "screen_section.png");
    dialogAnswer.reset();
    st().desk.studioMode = false;
    run(screens().pcEditScreen(3, true));
    EXPECT_EQ(started, ScreenSources::defaults(false));
    EXPECT_TRUE(scene(0).windows[3]->screen.empty());
    ASSERT_TRUE(waitUntil([&] { return stored().landscape.scenes[0].windows[3].has_value(); }));
    EXPECT_FALSE(stored().landscape.scenes[0].windows[3]->toJson().contains("screen"));
}

TEST_F(DeviceSourcesTest, TheCameraPanelKeepsLookingAndShowsBrightnessByTheEngine)
{
    open();
    st().previewOn = false;
    st().brightness = -0.35;
    CameraPanel panel(*screen, nullptr);
    panel.resize(320, 600);
    auto* slider = panel.findChild<ZqSliderRow*>(QStringLiteral("mCameraBrightness"));
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isEnabled()) << "the engine is stopped";
    EXPECT_EQ(slider->valueText(), QStringLiteral("-35"));
    EXPECT_NE(panel.findChild<QLabel*>(QStringLiteral("mCameraLooking")), nullptr);
    auto* again = panel.findChild<QWidget*>(QStringLiteral("mCameraFindAgain"));
    ASSERT_NE(again, nullptr);
    EXPECT_LE(QFontMetrics(again->font()).capHeight(), QFontMetrics(ZqText::font(11.5, 700)).capHeight())
        << "the header's link is drawn larger than the desk's 11.5 px bold";
    devShot(&panel, "camera_panel_looking.png");
    const std::pair<double, const char*> readouts[] = {{0.0, "0"}, {0.355, "36"}, {-0.005, "-1"}, {1.0, "100"}};
    for (const auto& [value, text] : readouts)
        EXPECT_EQ(DevicePanels::brightnessText(value), QString::fromLatin1(text)) << value;
}

// Without a camera the panel asks the engine again and again. Each ask is an enumeration the
// engine logs; a panel out of sight asks nothing, and one in sight waits between asks.
TEST_F(DeviceSourcesTest, AnEmptyCameraListIsAskedAgainOnlyInSightAndNotBackToBack)
{
    open();
    fake.clear();
    CameraPanel hidden(*screen, nullptr);
    testsupport::spin(400);
    EXPECT_EQ(fake.count("availableCamerasAsync"), 0) << "a hidden panel asks";

    CameraPanel shown(*screen, nullptr);
    shown.resize(320, 600);
    shown.show();
    shown.refresh();
    ASSERT_TRUE(waitUntil([&] { return fake.count("availableCamerasAsync") >= 1; }));
    testsupport::spin(1500);
    const int asked = fake.count("availableCamerasAsync");
    EXPECT_GE(asked, 2) << "it keeps looking";
    EXPECT_LE(asked, 4) << "asked back to back";
}

TEST_F(DeviceSourcesTest, AStudioBoxSetsItsSlotsAndStartsAndRefusesAFolderOutsideTheLibrary)
{
    open();
    const QString library = LiveStudioService::libraryFolder();
    const QString news = writeStudio(library, QStringLiteral("News"), 2, 1, 2);
    EXPECT_EQ(Studio3dSources::studioNameOf(QStringLiteral("/m/news.set.glb")), QStringLiteral("news.set"));
    EXPECT_EQ(Studio3dSources::studioNameOf(QStringLiteral("C:\\m\\..glb")), QStringLiteral("Studio"));

    // A new source through the picker seam.
    studios().pickStudio = [&](QWidget*) { return devFolder(news); };
    const std::optional<LiveSource> made = run(studios().pcNewStudioSource());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->vstudio.value("name", std::string()), "News");
    EXPECT_EQ(made->vstudio.value("quality", 0), 1);
    scene(0).windows[3] = *made;

    auto panel = panelFor(3);
    auto dropdown = [&](const char* section, int index) {
        auto* s = panel->findChild<ZqSection*>(QString::fromLatin1(section));
        return s->findChildren<QComboBox*>(QStringLiteral("studioDropdownBox")).value(index);
    };
    QComboBox* slot1 = dropdown("studioSlots", 0);
    ASSERT_NE(slot1, nullptr);
    EXPECT_EQ(slot1->currentIndex(), 0) << "None";
    ASSERT_EQ(slot1->count(), 4) << "None and the three other filled boxes";
    EXPECT_TRUE(slot1->itemText(3).startsWith(QStringLiteral("Box 3 · ")));
    devShot(panel.get(), "studio_panel.png");
    emit slot1->activated(3);
    EXPECT_EQ(scene(0).windows[3]->vstudio["slots"].value("s1", -1), 2);
    panel = panelFor(3);
    emit dropdown("studioSlots", 0)->activated(0);
    EXPECT_FALSE(scene(0).windows[3]->vstudio["slots"].contains("s1")) << "None removes the entry";
    // The same start view twice restarts twice.
    for (int i = 0; i < 2; ++i) {
        panel = panelFor(3);
        emit dropdown("studioCamera", 0)->activated(1);
    }
    EXPECT_EQ(scene(0).windows[3]->vstudio.value("startShot", std::string()), "v2");
    EXPECT_EQ(scene(0).windows[3]->vstudio.value("restart", 0), 2);
    EXPECT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes[0].windows[3] && book.landscape.scenes[0].windows[3]->vstudio.value("restart", 0) == 2;
    }));

    // Missing, and outside the library: the warning alone.
    for (const char* dir : {"/nowhere/Gone", "../x"}) {
        SCOPED_TRACE(dir);
        scene(0).windows[3]->vstudio["dir"] = dir;
        panel = panelFor(3);
        EXPECT_NE(panel->findChild<QLabel*>(QStringLiteral("studioMissing")), nullptr);
        EXPECT_EQ(panel->findChild<ZqSection*>(QStringLiteral("studioSlots")), nullptr);
    }
    std::filesystem::create_directories(library.toStdString() + "/../x");
    std::filesystem::copy_file(news.toStdString() + "/studio.json", library.toStdString() + "/../x/studio.json");
    EXPECT_FALSE(LiveStudioService::load(QStringLiteral("../x")).has_value());

    // The workspace gets the other boxes and gives the settings back.
    scene(0).windows[3]->vstudio["dir"] = news.toStdString();
    std::vector<StudioBoxChoice> offered;
    bool openWhileShown = false;
    studios().openWorkspace = [&](QWidget*, std::vector<StudioBoxChoice> choices, int, int, QString, Json settings) {
        offered = choices;
        openWhileShown = st().desk.studioWorkspaceOpen;
        settings["quality"] = 2;
        return devAnswer(settings);
    };
    run(studios().pcOpenStudioWorkspace(3));
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(st().desk.studioWorkspaceOpen);
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].win, 0);
    EXPECT_TRUE(offered[0].label.startsWith(QStringLiteral("Box 1 · ")));
    EXPECT_EQ(scene(0).windows[3]->vstudio.value("quality", 0), 2);
}

// The workspace saves its look into the studio's own file: the box's settings may come back
// unchanged, yet the program engine must still be sent the studio when its scene is on program.
TEST_F(DeviceSourcesTest, ALookSavedInTheWorkspaceReachesTheProgramWhenItsSceneIsOnProgram)
{
    open();
    const QString news = writeStudio(LiveStudioService::libraryFolder(), QStringLiteral("News"), 2, 1, 1);
    LiveSource studio(LiveSourceType::studio);
    studio.vstudio = Json{{"dir", news.toStdString()}, {"quality", 1}};
    scene(0).windows[3] = studio;
    st().desk.studioMode = true;
    struct Case {
        const char* name;
        int program;
        bool sent;
    };
    for (const Case& c : {Case{"the scene is on program", 0, true}, Case{"another scene is on program", 1, false}}) {
        SCOPED_TRACE(c.name);
        st().scenes().active = c.program;
        st().editIdx = 0;
        run(screen->pushActiveScene());
        screen->pcLayout().undoScope();   // the desk has taken the stage's history already
        const std::string look = std::string("look-") + c.name;
        studios().openWorkspace = [&](QWidget*, std::vector<StudioBoxChoice>, int, int, QString folder, Json settings) {
            Json doc = *LiveStudioService::load(folder);
            doc["look"] = Json{{"theme", look}};
            LiveStudioService::save(folder, doc);
            return devAnswer(settings);
        };
        fake.clear();
        run(studios().pcOpenStudioWorkspace(3));
        settle();
        const auto sentLook = [&] {
            const Json sent = Json::parse(sentWindow(3).value("studioJson", std::string("{}")));
            return sent.value("look", Json::object()).value("theme", std::string());
        };
        if (c.sent)
            EXPECT_TRUE(waitUntil([&] { return sentLook() == look; })) << "program still has " << sentLook();
        else
            EXPECT_EQ(fake.count("setScene"), 0) << "the program scene did not change";
    }
}

TEST_F(DeviceSourcesTest, TheShotBarNumbersTheFirstNineViewsAndDrivesTheRowsEngine)
{
    open();
    const QString library = LiveStudioService::libraryFolder();
    const QString big = writeStudio(library, QStringLiteral("Big"), 12, 2, 0);
    LiveSource studio(LiveSourceType::studio);
    studio.vstudio = Json{{"dir", big.toStdString()}};
    scene(0).windows[3] = studio;
    scene(1).windows[0] = studio;

    // Program only outside studio mode; in studio mode the stage's scene adds a PREVIEW row.
    EXPECT_EQ(studios().shotRows().size(), 1u);
    st().desk.studioMode = true;
    st().editIdx = 0;
    std::vector<Studio3dSources::ShotRow> rows = studios().shotRows();
    ASSERT_EQ(rows.size(), 1u) << "same scene on Preview and Program: ON AIR only";
    EXPECT_FALSE(rows[0].preview);
    st().editIdx = 1;
    rows = studios().shotRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1].preview);
    ASSERT_EQ(rows[1].items.size(), 14u);

    std::vector<QString> texts;
    for (std::size_t i = 0; i < rows[1].items.size(); ++i)
        texts.push_back(StudioShotRow::chipText(rows[1].items[i], int(i) + 1));
    EXPECT_EQ(texts[0], QStringLiteral("1 · View 1"));
    EXPECT_EQ(texts[8], QStringLiteral("9 · View 9"));
    EXPECT_EQ(texts[9], QStringLiteral("View 10"));
    EXPECT_EQ(texts[12], QStringLiteral("Move 1"));

    // A view thumbnail shows when its file exists; an id that is not one plain name has none.
    EXPECT_EQ(rows[1].items[0].thumbPath, std::nullopt);
    EXPECT_EQ(studios().viewThumb(big, QStringLiteral("../v1")), std::nullopt);

    // A motion tapped on the PREVIEW row plays on the preview engine only.
    fake.clear();
    previewFake.clear();
    StudioShotRow row(ZqColors::dark(), QStringLiteral("PREVIEW"), ZqColors::dark().green, rows[1].items,
                      [&](const QString& id, bool isMotion) { studios().pickShot(rows[1], id, isMotion); });
    row.tap(QStringLiteral("m1"));
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("studioMotion") == 1; }));
    settle();
    EXPECT_EQ(fake.count("studioMotion"), 0);
    EXPECT_EQ(row.selected(), QStringLiteral("m1"));
    row.tap(QStringLiteral("v2"));
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("studioShot") == 1; }));
    EXPECT_EQ(fake.count("studioShot"), 0);

    // The bar under the stage: two rows, nothing when no studio box is in sight.
    StudioShotBar bar(*screen, nullptr);
    bar.resize(900, bar.height());
    EXPECT_EQ(bar.height(), 2 * StudioShotRow::kHeight);
    devShot(&bar, "studio_shot_bar.png");
    scene(0).windows[3].reset();
    scene(1).windows[0].reset();
    StudioShotBar empty(*screen, nullptr);
    EXPECT_EQ(empty.height(), 0);
}

TEST_F(DeviceSourcesTest, ThePickerListsTheLibraryAndAnImportClosesItWithTheNewStudio)
{
    open();
    const QString library = LiveStudioService::libraryFolder();
    studios().pickModelFile = [&](QWidget*) { return devFolder(QStringLiteral("/no/such/model.glb")); };
    // A file that cannot be opened is reported.
    EXPECT_EQ(run(studios().pcImportStudio()), std::nullopt);
    EXPECT_EQ(screen->lastToast(), QStringLiteral("This file could not be opened as a 3D studio."));

    // A minimal glTF (one triangle, its buffer embedded) becomes a studio named after the file.
    const QString model = QString::fromStdString((home.dir() / "news.set.gltf").string());
    std::ofstream(model.toStdString())
        << R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
           R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],)"
           R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}]})";
    fake.script("studioInspect", {DevAnswer::of(std::string(
                                      R"({"ok":true,"triangles":1,"draws":1,"materials":0,"images":0,"min":[0,0,0],)"
                                      R"("max":[1,1,0],"objects":[],"materialNames":[],"objectMats":{},"cameras":[],"markers":[]})"))});
    studios().pickModelFile = [&](QWidget*) { return devFolder(model); };
    const std::optional<QString> imported = run(studios().pcImportStudio());
    ASSERT_TRUE(imported.has_value()) << screen->lastToast().toStdString();
    EXPECT_TRUE(imported->endsWith(QStringLiteral("/news.set")));
    EXPECT_TRUE(LiveStudioService::load(*imported).has_value());
    std::filesystem::remove_all(imported->toStdString());

    writeStudio(library, QStringLiteral("Morning desk"), 1, 0, 1);
    writeStudio(library, QStringLiteral("Election night"), 3, 1, 0);
    std::optional<QString> chosen;
    bool done = false;
    int imports = 0;
    auto picking = devAwaitInto(StudioPicker::open(screen->window(), [&] {
                                    ++imports;
                                    return devFolder(library + QStringLiteral("/Morning desk"));
                                }),
                                &chosen, &done);
    StudioPicker* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ZqOverlay* top = ZqOverlay::topOf(screen->window());
        return top && (picker = qobject_cast<StudioPicker*>(top->card())) != nullptr;
    }));
    EXPECT_EQ(picker->findChildren<QAbstractButton*>(QStringLiteral("studioCard")).size(), 2);
    EXPECT_EQ(picker->size(), QSize(StudioPicker::kWidth, StudioPicker::kHeight));
    screen->show();
    devShot(screen->window(), "studio_picker.png");
    picker->importButton()->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(chosen, library + QStringLiteral("/Morning desk"));
}
