// Call guests on the live studio screen against the fake engines and a fake call room:
// guest boxes following their slots, the box sizes handed to the call, the guest strip
// and its cards, the level bar, links, the video-call page, guest photos with their
// framing and the guest photo panel, and the strip, photo menu and panel as a user sees
// them on a real X server (pictures in <build>/test-output/live_canvas).
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QLabel>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <memory>

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/guests/guest_card.h"
#include "app/screens/live_studio/guests/guest_card_button.h"
#include "app/screens/live_studio/guests/guest_photos.h"
#include "app/screens/live_studio/guests/guest_strip.h"
#include "app/screens/live_studio/guests/live_guests.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_backgrounds.h"
#include "app/screens/live_studio/sources/source_panel.h"
#include "app/services/live/audio_levels.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/video_call_service.h"
#include "app/utils/json_reader.h"
#include "app/widgets/desk/level_bar.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/guest_connecting.h"
#include "canvas_fixtures.h"
#include "studio_on_fakes.h"
#include "engine_call_args.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "support/event_wait.h"
#include "support/fake_guest_calls.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using GuestAnswer = testsupport::FakeLiveChannel::Answer;
using canvasfixtures::canvasRect;
using canvasfixtures::numberArg;

namespace {

// The path may hold a slot id, an invite id, a peer id or an id nobody on the call has. The tests
// use each of these forms, and pushActiveScene() rewrites a known one to the slot id.
LiveSource guestBox(const QString& path)
{
    return LiveSource(LiveSourceType::guest, path);
}

// The program scene "a" holds Ana's box (by her invite id) over the whole canvas and a
// picture; scene "b" holds Ben's box; the portrait list one full-canvas guest box.
SceneBook guestBook()
{
    LiveScene a(QStringLiteral("a"), QStringLiteral("Ana"));
    // Rectangles and windows are paired by index: the full-canvas rectangle belongs to the guest
    // box and the quarter at the lower right to the picture. A window without a rectangle at its
    // index has no size on the canvas.
    a.customRects = std::vector<SceneRect>{canvasRect(0, 0, 1, 1), canvasRect(0.5, 0.5, 0.5, 0.5)};
    a.windows = {guestBox(QStringLiteral("inv1")), LiveSource(LiveSourceType::image, QStringLiteral("/pics/a.png"))};
    LiveScene b(QStringLiteral("b"), QStringLiteral("Ben"));
    b.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 1)};
    b.windows = {guestBox(QStringLiteral("s2"))};
    LiveScene p(QStringLiteral("p"), QStringLiteral("Tall"));
    p.customRects = std::vector<SceneRect>{canvasRect(0, 0, 1, 1)};
    p.windows = {guestBox(QStringLiteral("s1"))};
    SceneBook book;
    // The second argument is the index of the active scene, so scene "a" starts on the program and
    // "b" waits beside it.
    book.landscape = LiveScenes({a, b}, 0);
    book.portrait = LiveScenes({p}, 0);
    return book;
}

// Builds one guest record from plain literals. The parameters are five strings of the same type in
// a row, so the compiler cannot notice two of them swapped. An empty peer leaves peerId at its
// default, which is how a slot without a connected guest looks here.
VcGuest slot(const char* id, const char* invite, const char* peer, const char* name, const char* label)
{
    VcGuest g(QString::fromLatin1(id), QString::fromLatin1(label));
    g.inviteId = QString::fromLatin1(invite);
    if (*peer)
        g.peerId = QString::fromLatin1(peer);
    g.name = QString::fromLatin1(name);
    return g;
}

// Ana live with a picture, Ben connecting, a third slot waiting for its guest.
std::vector<VcGuest> threeGuests()
{
    // Ana's box in guestBook() names her by "inv1" while the expectations read "s1", so these ids
    // have to stay in step with the book.
    VcGuest ana = slot("s1", "inv1", "p1", "Ana Lima", "Guest 1");
    ana.state = QStringLiteral("live");
    ana.iceState = QStringLiteral("connected");
    ana.textureId = 41;
    ana.videoW = 1280;
    ana.videoH = 720;
    VcGuest ben = slot("s2", "inv2", "p2", "Ben", "Guest 2");
    ben.state = QStringLiteral("joined");
    ben.iceState = QStringLiteral("checking");
    VcGuest third = slot("s3", "inv3", "", "", "Guest 3");
    third.state = QStringLiteral("waiting");
    // The one slot whose link is ready from the start; the clipboard check copies exactly this
    // address.
    third.link = QStringLiteral("https://call.example.test/j/s3");
    return {ana, ben, third};
}

// Writes a 160 x 120 image of a single colour and returns its path, creating the folder when
// needed. With one flat colour in a lossless PNG, a single pixel of a grabbed widget is enough to
// tell whether the photo was drawn.
QString writePhoto(const QString& dir, const char* name, QColor color)
{
    QDir().mkpath(dir);
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name);
    image.save(path);
    return path;
}

// The studio opens on fake engines, with a call of three guests already in place. The video call
// service is a singleton, so guests and callbacks placed in it outlive a test unless TearDown()
// removes them.
class LiveGuestsTest : public canvasfixtures::StudioOnFakes {
protected:
    void SetUp() override
    {
        // Clears whatever the singleton still holds before the list is assigned directly. The
        // assignment is a plain write that announces nothing, so tests that replace the list later
        // must emit changed() themselves.
        VideoCallService::instance().reportGuests({});
        VideoCallService::instance().guests = threeGuests();
        // Both engines get their answer before open() runs, because opening the studio starts the
        // previews; the size test expects previewOn to be true straight after it.
        fake.script("startPreview", {GuestAnswer::of(int64_t(7))});
        previewFake.script("startPreview", {GuestAnswer::of(int64_t(11))});
    }
    void TearDown() override
    {
        // The studio closes first, so that emptying the guest list afterwards no longer reaches a
        // live screen. The callback goes as well, since the service would otherwise carry it into
        // the next test.
        closeStudio();
        VideoCallService::instance().onGuestAttached = {};
        VideoCallService::instance().reportGuests({});
    }
    LiveStreamScreen& open(const SceneBook& book = guestBook())
    {
        openStudio(QStringLiteral("Guest show"), book);
        // Edits the scene that is on the program, index 0. Tests about a scene off the program
        // move editIdx afterwards.
        st().editIdx = 0;
        return *screen;
    }
    // Looks the object up through the screen and dereferences it at once, so it may only be used
    // after open().
    LiveGuests& guests() { return *LiveGuests::of(screen.get()); }
    GuestPhotos& photos() { return *GuestPhotos::of(screen.get()); }
    // Gives the service's own record, not a copy, so writing to it changes what the studio sees.
    // The slot must exist, because the result is dereferenced unchecked, and the reference is void
    // once the guest list is replaced.
    VcGuest& call(const char* id) { return *VideoCallService::instance().guestBySlot(QString::fromLatin1(id)); }
    // Reads from the most recent framing update only, so a test first waits with bgSends() and
    // then looks at the values.
    double bgArg(const char* key) { return numberArg(fake.lastArgs("updateWindowBg"), key); }
    // Engine calls arrive a turn later: waits until the program heard `n` framing updates.
    bool bgSends(int n) { return waitUntil([&] { return fake.count("updateWindowBg") >= n; }, 5000) && fake.count("updateWindowBg") == n; }
    // Selects the window and the source inspector before the panel is built, as the panel takes
    // its content from that state. It has no parent, so the caller owns it and its end of scope
    // removes it.
    std::unique_ptr<SourcePanel> panelFor(int win)
    {
        st().selWindow = win;
        st().inspector = StudioInspector::source;
        auto panel = std::make_unique<SourcePanel>(*screen, nullptr);
        panel->resize(340, 900);
        return panel;
    }

    // As a member it is constructed before SetUp() runs, so the fake room is there when the
    // service is first touched, and it lives until after TearDown().
    testsupport::FakeGuestCalls room;
};

} // namespace

// The ids overlap on purpose. "s2" is both Ben's slot and the phone slot's invite id, and "inv1"
// is both Ana's invite and the phone slot's peer id. Searching the phone slots first would answer
// "ip1" for either.
TEST(GuestLookup, SlotIdThenInviteThenPeerAndCallGuestsBeforePhoneSlots)
{
    VideoCallService& svc = VideoCallService::instance();
    svc.reportGuests({});
    svc.guests = {slot("s1", "inv1", "p1", "Ana", "Guest 1"), slot("s2", "", "p2", "Ben", "Guest 2")};
    svc.lanSlots = {slot("ip1", "s2", "inv1", "Phone", "IP camera 1")};
    const struct {
        const char* id;
        const char* slot;
    } cases[] = {{"s1", "s1"}, {"inv1", "s1"}, {"p2", "s2"}, {"s2", "s2"}, {"ip1", "ip1"}, {"", ""}, {"nobody", ""}};
    // Ben has an empty invite id, so the empty search text also checks that blank fields do not
    // count as a match. No match is a null pointer, written as an empty slot in the table.
    for (const auto& c : cases) {
        const VcGuest* g = svc.guestByInvite(QString::fromLatin1(c.id));
        EXPECT_EQ(g ? g->slot : QString(), QString::fromLatin1(c.slot)) << c.id;
    }
    svc.reportGuests({});
}

// A box size is the rectangle's fractions times the output size. At quality 720 in landscape the
// output is 1280 x 720, so the full-canvas box gives 1280 x 720 and the quarter box 640 x 360.
TEST_F(LiveGuestsTest, GuestBoxesHandTheCallTheirSizeInOutputPixels)
{
    open();
    ASSERT_TRUE(st().previewOn);
    ASSERT_FALSE(room.sent.empty());
    // The box in the book says "inv1", yet the call is addressed by the slot id "s1".
    EXPECT_EQ(room.sent.back(), (testsupport::FakeGuestCalls::Box{QStringLiteral("s1"), 1280, 720}));

    // A third box beyond the two rectangles gets no size.
    room.sent.clear();
    room.asked.clear();
    // The scene now has three windows and still two rectangles, so this box has nothing to be
    // measured by.
    st().scenes().scenes[0].windows.push_back(guestBox(QStringLiteral("s3")));
    box(0, 1) = guestBox(QStringLiteral("s2"));
    room.forgets = 0;
    // Changing the scene's id is enough to make it count as another program scene, without moving
    // the active index.
    st().scenes().scenes[0].id = QStringLiteral("a2");
    guests().pushGuestBoxSizes();
    EXPECT_EQ(room.forgets, 1) << "a new program scene forgets the sizes sent";
    // Two requests, for s1 and s2; the box for s3 is skipped and does not borrow another
    // rectangle.
    ASSERT_EQ(room.asked.size(), 2u);
    EXPECT_EQ(room.asked[1], (testsupport::FakeGuestCalls::Box{QStringLiteral("s2"), 640, 360}));

    // The portrait output at 1080p.
    st().orientation = StudioOrientation::portrait;
    // The quality is the short side of the output. In portrait 1080 is the width and 1920 the
    // height, and the book's portrait list holds a single box covering all of it.
    st().outputQuality = 1080;
    room.asked.clear();
    guests().pushGuestBoxSizes();
    ASSERT_EQ(room.asked.size(), 1u);
    EXPECT_EQ(room.asked[0], (testsupport::FakeGuestCalls::Box{QStringLiteral("s1"), 1080, 1920}));

    // A stopped engine sends nothing and forgets the scene, so the next run resends all.
    st().orientation = StudioOrientation::landscape;
    st().outputQuality = 720;
    st().previewOn = false;
    room.asked.clear();
    guests().pushGuestBoxSizes();
    EXPECT_TRUE(room.asked.empty());
}

// A size equal to the last one sent is held back, but a change of program scene drops that memory.
// Ana's box therefore goes out again on return, although its 1280 x 720 is the same as before.
TEST_F(LiveGuestsTest, SwitchingTheProgramAwayAndBackResendsEveryGuestBox)
{
    open();
    room.sent.clear();
    run(screen->pushActiveScene());
    EXPECT_TRUE(room.sent.empty()) << "an unchanged size is not sent twice";
    st().scenes().active = 1;
    run(screen->pushActiveScene());
    st().scenes().active = 0;
    run(screen->pushActiveScene());
    // Ben's box is half the canvas wide and full height, so 0.5 x 1280 = 640 by 720. The order
    // matters too: scene "b" is pushed first, then "a" again.
    const std::vector<testsupport::FakeGuestCalls::Box> want{{QStringLiteral("s2"), 640, 720}, {QStringLiteral("s1"), 1280, 720}};
    EXPECT_EQ(room.sent, want);
}

// Pushing a scene has two effects that are checked apart: the box path in the book is rewritten to
// the slot id, while the guest's photo is added only to the copy sent to the engine.
TEST_F(LiveGuestsTest, BoxesFollowTheirSlotAndTheBookNeverHoldsThePhoto)
{
    open();
    // No such file has to exist, since the fake engine receives the path as text and opens
    // nothing.
    call("s1").photo = QStringLiteral("/pics/ana.jpg");
    call("s1").photoAlways = true;
    const struct {
        const char* path;
        const char* after;
    } cases[] = {{"inv1", "s1"}, {"p2", "s2"}, {"gone", "gone"}};
    // Each pass starts from a different kind of id. An id unknown to the call is kept as it is,
    // both in the book and in what is sent, so the box is not emptied when its guest is missing.
    for (const auto& c : cases) {
        box(0, 0).path = QString::fromLatin1(c.path);
        run(screen->pushActiveScene());
        EXPECT_EQ(box(0, 0).path.value_or(QString()), QString::fromLatin1(c.after)) << c.path;
        EXPECT_EQ(QString::fromStdString(sentWindow(0).value("path", std::string())), QString::fromLatin1(c.after)) << c.path;
    }
    // The loop ended on an unknown id, so the box is pointed at Ana again to have a guest with a
    // photo.
    box(0, 0).path = QStringLiteral("inv1");
    run(screen->pushActiveScene());
    const Json sent = sentWindow(0);
    EXPECT_EQ(sent.value("bgPath", std::string()), "/pics/ana.jpg");
    EXPECT_TRUE(sent.value("bgAlways", false));
    EXPECT_FALSE(box(0, 0).guestPhotoPath.has_value()) << "the photo lives in the engine's copy only";
    EXPECT_FALSE(box(0, 0).guestPhotoAlways);
    // Saving refreshes bookText, which is then searched for the slot id and for traces of the
    // photo. A photo in the saved text would outlast the call it belongs to.
    screen->saveScenes();
    EXPECT_TRUE(st().bookText.contains(QStringLiteral("\"path\":\"s1\""))) << st().bookText.toStdString();
    EXPECT_FALSE(st().bookText.contains(QStringLiteral("ana.jpg")));
    EXPECT_FALSE(st().bookText.contains(QStringLiteral("bgAlways")));
}

// Folding by itself happens on the drop below 190 and not again until the height has been back at
// 190 or more. That way a strip the user opened in a small window stays open.
TEST_F(LiveGuestsTest, TheStripShowsOnlyWithARoomAndFoldsBelowTheLimitOnce)
{
    open();
    room.room = false;
    GuestStrip strip(*screen, nullptr);
    EXPECT_EQ(strip.height(), 0);
    EXPECT_TRUE(strip.findChildren<GuestCard*>().isEmpty());
    // A height of 100 is well under the limit, yet nothing folds. The attempt must not use up the
    // single automatic fold either, as the steps below still expect one.
    guests().autoFoldGuestStrip(100);
    settle();
    EXPECT_FALSE(guests().stripFolded()) << "no decision without a room";

    room.room = true;
    strip.refresh();
    EXPECT_EQ(strip.maximumHeight(), GuestStrip::kOpenH);
    EXPECT_EQ(strip.findChildren<GuestCard*>().size(), 3);

    const struct {
        double height;
        bool userToggles;
        bool folded;
    } steps[] = {{190, false, false}, {189.9, false, true}, {150, true, false}, {120, false, false}, {190, false, false},
                 {100, false, true}};
    // 190 is still enough and 189.9 folds. At 150 the user opens the strip, and 120 leaves it open
    // because the fold was already spent. Returning to 190 arms it again, so 100 folds once more.
    for (const auto& s : steps) {
        if (s.userToggles)
            guests().toggleStrip();
        guests().autoFoldGuestStrip(s.height);
        settle();
        EXPECT_EQ(guests().stripFolded(), s.folded) << s.height;
    }
    // A folded strip keeps a low bar but drops its cards, so cards must be looked up afresh after
    // folding or opening.
    strip.refresh();
    EXPECT_EQ(strip.maximumHeight(), GuestStrip::kFoldedH);
    EXPECT_TRUE(strip.findChildren<GuestCard*>().isEmpty());
}

TEST_F(LiveGuestsTest, ATallStudioShowsTheStripUnderThePreview)
{
    open();
    screen->resize(700, 1000);
    screen->show();
    GuestStrip* strip = nullptr;
    // Waits for the final height as well as for visibility, because the position checks below need
    // a finished layout.
    ASSERT_TRUE(waitUntil([&] {
        strip = screen->findChild<GuestStrip*>();
        return strip && strip->isVisible() && strip->height() == GuestStrip::kOpenH;
    }));
    QWidget* preview = nullptr;
    // The preview is found by its "deskSlot" property, and hidden widgets are passed over so that
    // only one actually laid out is measured.
    for (QWidget* w : screen->findChildren<QWidget*>())
        if (w->property("deskSlot").toString() == QLatin1String("portraitPreview") && w->isVisible())
            preview = w;
    ASSERT_NE(preview, nullptr);
    // Both positions are translated into the screen's coordinates, as the two widgets need not
    // share a parent. The strip's top edge must be at or below the preview's bottom edge.
    EXPECT_GE(strip->mapTo(screen.get(), QPoint(0, 0)).y(), preview->mapTo(screen.get(), QPoint(0, preview->height())).y());
    EXPECT_FALSE(guests().stripFolded()) << "a preview of " << preview->height() << " px keeps the strip open";
}

// Covers which of picture, photo, connecting badge and waiting icon a card shows. A photo marked
// as always shown replaces Ana's live picture, while Ben's unmarked photo does not displace the
// badge as he connects.
TEST_F(LiveGuestsTest, CardsShowPictureBadgeOrPhotoByHowTheGuestStands)
{
    open();
    const QString photo = writePhoto(home.path("pics"), "ana.png", QColor(0, 0, 255));
    // These are copies, so the photo settings stay out of the service and Ana's own record still
    // has no photo for the first case.
    VcGuest always = call("s1");
    always.photo = photo;
    always.photoAlways = true;
    VcGuest connecting = call("s2");
    connecting.photo = photo;
    VcGuest nameless = call("s3");
    const struct {
        const VcGuest* guest;
        bool picture;
        bool badge;
        const char* icon;
        const char* name;
    } cases[] = {{&call("s1"), true, false, "", "Ana Lima"},
                 {&always, false, false, "", "Ana Lima"},
                 {&connecting, false, true, "", "Ben"},
                 {&nameless, false, false, "guestWaitingIcon", "Guest 3"}};
    for (const auto& c : cases) {
        GuestCard card(*screen, *c.guest, GuestStrip::kCardW, nullptr);
        EXPECT_EQ(card.findChild<engine_qt::TextureView*>() != nullptr, c.picture) << c.name;
        EXPECT_EQ(card.findChild<GuestConnectingBadge*>() != nullptr, c.badge) << c.name;
        // An empty icon name means the case makes no statement about the icon, not that the icon
        // must be missing.
        if (*c.icon) {
            EXPECT_NE(card.findChild<QWidget*>(QString::fromLatin1(c.icon)), nullptr) << c.name;
        }
        // The third guest has an empty name, so the card falls back to the slot's label "Guest 3".
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("guestName"))->toolTip(), QString::fromLatin1(c.name));
        if (c.guest == &always) {
            const QImage shot = card.grab().toImage();
            EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(0, 0, 255)) << "the photo covers the card";
        }
    }
    // The mute button asks the call for the opposite of the guest's flag.
    GuestCard live(*screen, call("s1"), GuestStrip::kCardW, nullptr);
    auto* mic = live.findChild<GuestCardButton*>(QStringLiteral("guestMic"));
    ASSERT_NE(mic, nullptr);
    EXPECT_EQ(mic->toolTip(), QStringLiteral("Mute guest"));
    mic->click();
    // Ana is not muted at the start, so one click asks for true. The request goes to the room by
    // slot id.
    ASSERT_EQ(room.muted.size(), 1u);
    EXPECT_EQ(room.muted[0], std::make_pair(QStringLiteral("s1"), true));
}

// The limits belong to the lower colour: 0.6 is still green and 0.9 still amber, while 0.61 and
// 0.91 show the next colour.
TEST(GuestLevelBar, ColoursByLevelAndEmptyWhileTheAudioIsOff)
{
    const ZqColors& c = ZqColors::of();
    const struct {
        double level;
        QRgb colour;
    } cases[] = {{0.6, LevelBar::kGreen}, {0.61, c.amber}, {0.9, c.amber}, {0.91, c.red}};
    for (const auto& k : cases)
        EXPECT_EQ(LevelBar::colorFor(k.level).rgba(), k.colour) << k.level;

    // With a virtual clock the poll runs when the test advances it, so no real time has to pass
    // between two readings.
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    // The engine reports levels as text of the form "source=level"; the key must equal the name
    // given to the bar.
    fake.script("sourceLevels", {GuestAnswer::of(std::string("guest:s1=0.95"))});
    LevelBar on(QStringLiteral("guest:s1"), true);
    LevelBar off(QStringLiteral("guest:s1"), false);
    on.show();
    off.show();
    EXPECT_TRUE(on.holdsPoll());
    clock.advance(AudioLevels::kPollMs);
    // The clock only triggers the question. The answer arrives through the event loop, which is
    // why the level is waited for.
    ASSERT_TRUE(waitUntil([&] { return on.level() > 0.9; }));
    EXPECT_EQ(off.level(), 0);
    const QImage lit = on.grab().toImage();
    const QImage dark = off.grab().toImage();
    // 0.95 lies above 0.9, so the centre pixel is red. rgb() gives the colour with full opacity,
    // which matches the opaque pixel of the grab.
    EXPECT_EQ(lit.pixel(LevelBar::kWidth / 2, LevelBar::kHeight / 2), QColor::fromRgba(c.red).rgb());
    EXPECT_NE(QColor(dark.pixel(LevelBar::kWidth / 2, LevelBar::kHeight / 2)).rgb(), QColor::fromRgba(c.red).rgb());
    on.hide();
    // A hidden bar gives up its hold on the poll; without that, bars out of sight would keep the
    // engine being asked.
    EXPECT_FALSE(on.holdsPoll());
}

// Ben's link and invite id are emptied so that no ready link can be copied and the room has to be
// asked. The second try shows that one failure does not block later requests.
TEST_F(LiveGuestsTest, AFailedLinkShowsTheCallsOwnSentence)
{
    open();
    call("s2").link.clear();
    call("s2").inviteId.clear();
    room.linkErrors[QStringLiteral("s2")] = QStringLiteral("The call has not started yet.");
    run(guests().copyGuestBoxLink(QStringLiteral("s2")));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("The call has not started yet."));
    room.linkErrors.clear();
    run(guests().copyGuestBoxLink(QStringLiteral("s2")));
    // One request for the failed try and one for the successful one: the failure was not
    // remembered as an answer.
    EXPECT_EQ(room.linkAsks.size(), 2u);
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Link copied. Paste it wherever you want to send it."));
}

TEST_F(LiveGuestsTest, LeavingTheVideoCallSwitchesTheCameraOnThenToTheProjectsNeed)
{
    open();
    // The call page is replaced by a task that ends at once, so openVideoCall() goes straight on
    // to what happens after leaving the call.
    guests().openCallPage = [](QWidget*) -> QCoro::Task<void> { co_return; };
    const struct {
        bool lastSent;
        std::vector<bool> want;
    } cases[] = {{false, {true, false}}, {true, {false}}};
    // The book has no camera box, so both cases end with the camera off. If the last state sent
    // was off, it is first switched on, giving true then false; if it was already on, only false
    // is sent.
    for (const auto& c : cases) {
        LiveStreamService::cameraOn = c.lastSent;
        fake.clear();
        run(guests().openVideoCall());
        settle();
        std::vector<bool> sent;
        for (const auto& k : fake.calls)
            if (k.method == "setCameraEnabled")
                sent.push_back(numberArg(k.args, "on") == 1);
        EXPECT_EQ(sent, c.want) << c.lastSent;
    }
}

// Framing temporarily shows the photo at all times without touching the slot's own flag. It can
// end by selecting another box or by removing the photo, and each way must restore what the slot
// says.
TEST_F(LiveGuestsTest, PhotoActionsFrameSendAndEndAsTheSlotSays)
{
    open();
    call("s1").photo = QStringLiteral("/pics/ana.jpg");
    // The box is found by slot or invite id, never by peer id.
    const struct {
        const char* path;
        bool found;
    } finds[] = {{"s1", true}, {"inv1", true}, {"p1", false}};
    // The peer id is refused here although pushing a scene does accept it. That push rewrites the
    // box to its slot id, after which the box is found.
    for (const auto& f : finds) {
        box(0, 0).path = QString::fromLatin1(f.path);
        EXPECT_EQ(photos().guestWindowIndex(QStringLiteral("s1")).has_value(), f.found) << f.path;
    }
    box(0, 0).path = QStringLiteral("s1");

    // Starts the count at zero; the numbers passed to bgSends() below add up from here, so 1 is
    // the start of framing and 2 its end.
    fake.clear();
    run(photos().onGuestPhotoAction(QStringLiteral("s1"), QStringLiteral("adjust")));
    EXPECT_EQ(photos().framingWin(), 0);
    EXPECT_EQ(st().selWindow, 0);
    EXPECT_TRUE(st().canvas.bgTarget);
    ASSERT_TRUE(bgSends(1));
    // Ana's flag for always showing the photo is off, so the 1 for "always" comes from the framing
    // alone.
    for (const auto& [key, want] : {std::pair{"scale", 1.0}, {"offX", 0.0}, {"offY", 0.0}, {"fit", -1.0}, {"always", 1.0}})
        EXPECT_EQ(bgArg(key), want) << key;

    // Another box selected: the framing ends and the slot's own flag goes out.
    st().selWindow = 1;
    // The selection was written straight into the state, so the signal is raised by hand to let
    // the photo code notice it.
    emit screen->studioChanged();
    ASSERT_TRUE(waitUntil([&] { return !photos().framingWin(); }));
    ASSERT_TRUE(bgSends(2));
    EXPECT_EQ(bgArg("always"), 0);

    // "Remove photo" while framing ends the framing first; the next map has no photo.
    run(screen->pushActiveScene());
    ASSERT_EQ(sentWindow(0).value("bgPath", std::string()), "/pics/ana.jpg");
    run(photos().onGuestPhotoAction(QStringLiteral("s1"), QStringLiteral("adjust")));
    run(screen->pushActiveScene());
    ASSERT_EQ(sentWindow(0).value("bgAlways", false), true) << "framing shows the photo at all times";
    run(photos().onGuestPhotoAction(QStringLiteral("s1"), QStringLiteral("remove")));
    EXPECT_FALSE(photos().framingWin());
    EXPECT_FALSE(call("s1").photo.has_value());
    // Removing the photo sends a new scene a little later, so the check waits for one whose first
    // window has no photo path.
    ASSERT_TRUE(waitUntil([&] { return !sentWindow(0).contains("bgPath"); }));

    // An unknown word does nothing.
    settle();
    // The calls left over from the removal have been let through by settle() and are cleared, so
    // the zero below concerns the unknown word only.
    fake.clear();
    run(photos().onGuestPhotoAction(QStringLiteral("s1"), QStringLiteral("crop")));
    settle();
    EXPECT_EQ(fake.count("updateWindowBg") + fake.count("setScene"), 0);
}

TEST_F(LiveGuestsTest, ThePhotoMenuOffersWhatTheSlotHas)
{
    open();
    box(0, 0).path = QStringLiteral("s1");
    // Turns a menu into one line of "name=text" pairs, so that a single comparison covers which
    // entries exist, their order and their wording. The menu is built without a parent and freed
    // on return.
    auto words = [&](const char* id) {
        std::unique_ptr<QMenu> menu(photos().photoMenu(QString::fromLatin1(id), nullptr));
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->objectName() + QLatin1Char('=') + a->text();
        return out.join(QLatin1Char(','));
    };
    // Without a photo there is nothing to fit, keep or remove, so picking one is the only entry.
    // Fitting also needs a box of that guest in the edited scene.
    EXPECT_EQ(words("s1"), QStringLiteral("pick=Add photo"));
    call("s1").photo = QStringLiteral("/pics/ana.jpg");
    call("s2").photo = QStringLiteral("/pics/ben.jpg");
    EXPECT_EQ(words("s1"), QStringLiteral("pick=Change photo,adjust=Fit photo to the box,always=Always show photo,remove=Remove photo"));
    EXPECT_EQ(words("s2"), QStringLiteral("pick=Change photo,always=Always show photo,remove=Remove photo"))
        << "Ben has no box in the edited scene";
}

TEST_F(LiveGuestsTest, ThePhotoPanelSendsWhileOnTheProgramAndSavesOnRelease)
{
    open();
    call("s1").photo = writePhoto(home.path("pics"), "ana.png", QColor(0, 90, 200));
    box(0, 0).path = QStringLiteral("s1");
    // ZqSection keeps state beyond a single panel, so it is reset to keep earlier tests from
    // deciding how the sections are built here.
    ZqSection::resetForTesting();

    // Not on the call: only the notice.
    {
        box(0, 0).path = QStringLiteral("gone");
        auto panel = panelFor(0);
        EXPECT_NE(panel->findChild<ZqNotice*>(QStringLiteral("mGuestNotOnCall")), nullptr);
        EXPECT_EQ(panel->findChild<ZqSection*>(QStringLiteral("mGuestPhoto")), nullptr);
        box(0, 0).path = QStringLiteral("s1");
    }
    auto panel = panelFor(0);
    auto* now = panel->findChild<ZqSwitchRow*>(QStringLiteral("mGuestPhotoShowNow"));
    ASSERT_NE(now, nullptr);
    fake.clear();
    // The rows' signals are emitted directly, which exercises the panel's handling without
    // depending on where a click would land.
    emit now->toggled(true);
    EXPECT_EQ(photos().framingWin(), 0);
    ASSERT_TRUE(bgSends(1));
    EXPECT_EQ(bgArg("always"), 1);

    // "Always show photo" off while framing still keeps the photo on.
    panel->refresh();
    // The rows are looked up again after each refresh(), because pointers from before it may
    // belong to rows that were replaced.
    auto* always = panel->findChild<ZqSwitchRow*>(QStringLiteral("mGuestPhotoAlways"));
    ASSERT_NE(always, nullptr);
    emit always->toggled(false);
    ASSERT_TRUE(bgSends(2));
    // The switch changes the slot's flag, but what is sent is that flag or the framing, and
    // framing is still on.
    EXPECT_EQ(bgArg("always"), 1);
    panel->refresh();
    now = panel->findChild<ZqSwitchRow*>(QStringLiteral("mGuestPhotoShowNow"));
    emit now->toggled(false);
    ASSERT_TRUE(bgSends(3));
    EXPECT_EQ(bgArg("always"), 0) << "the slot's own flag once the framing ends";

    // Zoom: a send per move, one save on release.
    panel->refresh();
    auto* zoom = panel->findChild<ZqSliderRow*>(QStringLiteral("mGuestPhotoZoom"));
    ASSERT_NE(zoom, nullptr);
    fake.clear();
    // The saved text is compared before and after: moves must leave it alone and only the release
    // may write it, so that a long drag does not save at every step.
    const QString savedBefore = st().bookText;
    emit zoom->changed(1.5);
    emit zoom->changed(2.0);
    ASSERT_TRUE(bgSends(2));
    EXPECT_EQ(bgArg("scale"), 2.0);
    EXPECT_EQ(st().bookText, savedBefore);
    emit zoom->changeEnd(2.0);
    EXPECT_NE(st().bookText, savedBefore);
    EXPECT_TRUE(st().bookText.contains(QStringLiteral("\"bgScale\":2")));
}

// The panel is built for Ben's scene while Ana's is on the program. It has to learn about the take
// by itself, without refresh() being called, and then start sending.
TEST_F(LiveGuestsTest, ATakeWithThePanelOpenLetsTheNextZoomReachTheProgram)
{
    open();
    call("s2").photo = writePhoto(home.path("pics"), "ben.png", QColor(200, 90, 0));
    st().editIdx = 1;
    auto panel = panelFor(0);
    EXPECT_EQ(panel->findChild<ZqSwitchRow*>(QStringLiteral("mGuestPhotoShowNow")), nullptr);
    EXPECT_NE(panel->findChild<ZqNotice*>(QStringLiteral("mGuestPhotoOffAir")), nullptr);
    fake.clear();
    emit panel->findChild<ZqSliderRow*>(QStringLiteral("mGuestPhotoZoom"))->changed(1.2);
    // Gives a wrongly sent update time to arrive; checking at once would pass even if one were on
    // its way.
    settle();
    EXPECT_EQ(fake.count("updateWindowBg"), 0) << "off the program nothing is sent";

    // TAKE: the edited scene becomes the program scene; the panel is built again.
    st().scenes().active = 1;
    emit screen->studioChanged();
    // studioChanged() rebuilt the rows, so the slider from before the take is not reused. Its
    // earlier move to 1.2 was not sent, hence exactly one update, with 1.4.
    auto* zoom = panel->findChild<ZqSliderRow*>(QStringLiteral("mGuestPhotoZoom"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_NE(panel->findChild<ZqSwitchRow*>(QStringLiteral("mGuestPhotoShowNow")), nullptr);
    emit zoom->changed(1.4);
    ASSERT_TRUE(bgSends(1));
    EXPECT_EQ(bgArg("scale"), 1.4);
}

TEST_F(LiveGuestsTest, TheStripMenuAndPanelOnAVirtualScreen)
{
    open();
    const QString photo = writePhoto(home.path("pics"), "ana.png", QColor(40, 110, 170));
    call("s1").photo = photo;
    box(0, 0).path = QStringLiteral("s1");
    QWidget frame;
    frame.setStyleSheet(QStringLiteral("background:%1;").arg(QColor::fromRgba(ZqColors::of().bg).name()));
    auto* column = new QVBoxLayout(&frame);
    column->setContentsMargins(0, 0, 0, 0);
    // The strip belongs to the frame and is not deleted here.
    auto* strip = new GuestStrip(*screen, &frame);
    column->addWidget(strip);
    frame.resize(520, GuestStrip::kOpenH);
    frame.show();
    ASSERT_TRUE(waitUntil([&] { return strip->isVisible() && strip->findChildren<GuestCard*>().size() == 3; }));
    // Lets pending layout and painting finish, so the picture shows the finished cards.
    settle();
    canvasfixtures::saveCanvasShot(frame, "guest_strip.png");

    // A link lands on the clipboard.
    run(guests().copyGuestBoxLink(QStringLiteral("s3")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://call.example.test/j/s3"));

    // The menu has the frame as parent and a unique_ptr as owner. That works because it is
    // declared after the frame: it is destroyed first and leaves the frame's child list on the
    // way.
    std::unique_ptr<QMenu> menu(photos().photoMenu(QStringLiteral("s1"), &frame));
    // popup() returns at once, whereas exec() would hold the test until the menu closed.
    menu->popup(frame.mapToGlobal(QPoint(8, 30)));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    settle();
    canvasfixtures::saveCanvasShot(*menu, "guest_photo_menu.png");
    menu->close();

    ZqSection::resetForTesting();
    auto panel = panelFor(0);
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    emit panel->findChild<ZqSwitchRow*>(QStringLiteral("mGuestPhotoShowNow"))->toggled(true);
    settle();
    canvasfixtures::saveCanvasShot(*panel, "guest_photo_panel.png");
}

// A lower third linked to the guest box says who the call has in it: the name once known,
// a designation typed on the card, another guest on the slot, nobody once the slot goes.
TEST_F(LiveGuestsTest, TextsLinkedToAGuestBoxFollowTheCallsGuest)
{
    open();
    st().desk.studioMode = true;
    LiveText name(QStringLiteral("lower-name"), {QStringLiteral("typed")}, QStringLiteral("none"));
    // The link is the index of a box in the same scene, not a guest id, so the text follows
    // whoever is put into box 0.
    name.linkWin = 0;
    LiveText title(QStringLiteral("lower-title"), {QString()}, QStringLiteral("none"));
    title.linkWin = 0;
    title.linkField = QStringLiteral("designation");
    // Written straight into the scene, so both texts keep their old content until the call next
    // reports a change.
    st().scenes().scenes[0].texts = {name, title};
    auto shown = [&](int i) { return st().scenes().scenes[0].texts[size_t(i)].items.join(QLatin1Char('\n')); };
    VideoCallService& calls = VideoCallService::instance();

    calls.setDesignation(QStringLiteral("s1"), QStringLiteral("Political analyst"));
    EXPECT_EQ(shown(0), QStringLiteral("Ana Lima")) << "box 1 names Ana's invite";
    EXPECT_EQ(shown(1), QStringLiteral("Political analyst"));

    std::vector<VcGuest> next = threeGuests();
    next[0].name = QStringLiteral("Ana Lima-Sousa");
    // Assigning the list announces nothing, so changed() follows by hand. setDesignation() above
    // and reportGuests() below need no such help.
    calls.guests = next;
    emit calls.changed();
    EXPECT_EQ(shown(0), QStringLiteral("Ana Lima-Sousa")) << "a renamed guest";
    EXPECT_EQ(shown(1), QString()) << "a new guest record starts without a designation";

    box(0, 0).path = QStringLiteral("s2");
    // Changing the box path alone does not update the text here; the call's next change makes the
    // linked texts look up their guest again.
    emit calls.changed();
    EXPECT_EQ(shown(0), QStringLiteral("Ben")) << "another guest in the box";

    calls.reportGuests({});
    EXPECT_EQ(shown(0), QString()) << "no guest: no name left behind";
}
