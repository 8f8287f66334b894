// The advertisement panel on a fake studio host: adding from picked images, the preview
// places and countdown, the seconds prompt, the chips' lock on air and in portrait,
// moves and deletes, and the settings dialog. Pictures:
// <build>/screenshots/ads_panel_*.png.

#include "app/models/live/live_scene.h"
#include "app/widgets/desk/live_ads_panel.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/live_dialog.h"

#include "support/event_wait.h"
#include "support/fake_studio_host.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QSlider>

#include <gtest/gtest.h>

using testsupport::run;
using testsupport::spin;

namespace {

// Builds small ad lists in a fake host, opens the panel on them in a plain window, and checks both
// what the panel shows and what it writes back. The tests keep the ads, the scene and the picked
// paths in the fixture and hand them to the panel through open(), so a change made after opening
// reaches the same data. Most steps act through a chip or a panel method, let the event queue
// settle, then compare the stored ads with the host's counters and recorded previews. Steps that
// ask a question hold a pending task until the test closes the dialog.
LBandItem adItem(const char* id, const QString& path, const char* type = "lband", bool enabled = true)
{
    LBandItem a;
    a.id = QString::fromLatin1(id);
    a.filePath = path;
    a.name = QStringLiteral("Ad ") + a.id;
    a.type = QString::fromLatin1(type);
    a.enabled = enabled;
    return a;
}

class AdsPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The dot inside the base name matters later: an added ad must be called "Spring.Sale", so
        // only the last suffix may be cut off.
        picture = home.path("Spring.Sale.png");
        QImage image(320, 90, QImage::Format_RGB32);
        image.fill(QColor(0x1565C0));
        ASSERT_TRUE(image.save(picture));
        scene.id = QStringLiteral("scene1");
        window.resize(420, 720);
        window.show();
    }
    // Can be called again within a test: the old panel is deleted first, while the ads, the scene
    // and the host's counters carry over to the new one.
    void open(bool portrait = false, bool locked = false, bool withScene = true)
    {
        delete panel;
        LiveAdsPanel::Host h;
        h.onChanged = host.onChanged();
        h.onSceneChanged = host.onSceneChanged();
        h.onPreview = host.onPreview();
        // Reads picks when the panel asks for images, not when open() runs, so a test may change
        // the list between two adds.
        h.pickImages = [this](QWidget*) -> QCoro::Task<QStringList> { co_return picks; };
        panel = new LiveAdsPanel(host.ads, LiveAdsPanel::fixedScene(withScene ? &scene : nullptr), portrait, locked,
                                 std::move(h), &window);
        panel->setGeometry(window.rect());
        panel->show();
        settle();
    }
    // processEvents() alone can leave deleteLater() objects alive here, because no outer event
    // loop is running. The deferred deletes are therefore sent by hand, and the last pass handles
    // whatever those deletions queued. Without this, closed dialogs and replaced chips could still
    // be found by the lookups.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Null when no overlay is up and also when the top overlay's card is not a LiveDialog, so
    // tests assert on it before reading a title or closing it.
    LiveDialog* dialog()
    {
        ZqOverlay* overlay = ZqOverlay::topOf(&window);
        return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
    }
    // One ad of each kind: "a" is switched off, "b" is a banner and "c" has an empty type. With
    // "a" left out, "b" has place 0 and "c" place 1 in the engine's list, although their cards are
    // 1 and 2.
    void threeAds()
    {
        host.ads.items = {adItem("a", picture, "lband", false), adItem("b", picture, "banner"), adItem("c", picture, "")};
    }
    // A missing chip is recorded as a failure as well as returning false; otherwise
    // EXPECT_FALSE(usable(...)) would pass for a chip that does not exist.
    bool usable(int place, const char* chip)
    {
        ZqButton* b = panel->chip(place, QString::fromLatin1(chip));
        EXPECT_TRUE(b) << chip << " on card " << place;
        return b && b->isEnabled();
    }

    // Member order matters, since destruction runs backwards: window goes first and takes its
    // child panel with it, while the scene, host and clock the panel works with are still alive.
    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    testsupport::FakeStudioHost host;
    LiveScene scene{QStringLiteral("scene1"), QStringLiteral("Studio")};
    QWidget window;
    LiveAdsPanel* panel = nullptr;
    QString picture;
    QStringList picks;
};

} // namespace

TEST_F(AdsPanelTest, APreviewSendsTheAdsPlaceInTheEngineListAndCountsDown)
{
    threeAds();
    host.ads.staySec = 3;
    open();
    // The first ad is off: the third card is the second place of the engine's list.
    EXPECT_FALSE(usable(0, "preview")) << "a switched-off ad has no preview";
    panel->chip(2, QStringLiteral("preview"))->click();
    ASSERT_EQ(host.previews.size(), 1);
    // Card 2 is sent as place 1, and the shared show time of 3 s becomes 3000 ms.
    EXPECT_EQ(host.previews[0], std::make_pair(1, 3000));
    EXPECT_EQ(panel->chip(2, QStringLiteral("preview"))->text(), "3s");

    // A show time of 0 previews for 5 s and counts down from 5, on the injected clock.
    host.ads.staySec = 0;
    panel->_preview(QStringLiteral("b"));
    EXPECT_EQ(host.previews.last(), std::make_pair(0, 5000));
    EXPECT_EQ(panel->previewing(), QStringLiteral("b")) << "a new preview replaces the running one";
    // The label is checked before each step of the clock, so 5 is seen at once and the fifth step,
    // at 5000 ms, ends the preview. settle() lets the chip's text catch up with the count.
    for (int left : {5, 4, 3, 2, 1}) {
        EXPECT_EQ(panel->secondsLeft(), left);
        EXPECT_EQ(panel->chip(1, QStringLiteral("preview"))->text(), QStringLiteral("%1s").arg(left));
        clock.advance(1000);
        settle();
    }
    EXPECT_FALSE(panel->previewing());
    EXPECT_EQ(panel->chip(1, QStringLiteral("preview"))->text(), "Preview");
    settle();
    // A finished preview must release its ticker on the clock, not just stop showing the count.
    EXPECT_EQ(clock.runningTickers(), 0);

    // Each ad's own show time when they keep their own; hidden here or ads off: nothing.
    host.ads.advanced = true;
    // With advanced on, this value wins over the shared staySec, which is still 0 and would have
    // given 5000 ms. The engine gets the exact 7400 ms; only the countdown is rounded, from 7.4 up
    // to 8.
    host.ads.items[2].stayTimeSec = 7.4;
    panel->_preview(QStringLiteral("c"));
    EXPECT_EQ(host.previews.last(), std::make_pair(1, 7400));
    EXPECT_EQ(panel->secondsLeft(), 8) << "rounded up to whole seconds";
    scene.hiddenAds = {QStringLiteral("c")};
    const auto sent = host.previews.size();
    panel->_preview(QStringLiteral("c"));
    // The two refusals are kept apart: the hidden list is emptied before adsOff is set, so the
    // second preview is stopped by the scene's switch alone.
    scene.hiddenAds.clear();
    scene.adsOff = true;
    panel->_preview(QStringLiteral("b"));
    EXPECT_EQ(host.previews.size(), sent);
}

TEST_F(AdsPanelTest, SecondsTakeFinitePositiveNumbersClampedToTenMinutes)
{
    // Zero and negative numbers are refused, not raised to the minimum, while a positive number
    // below 1 becomes 1. Surrounding spaces are ignored and fractions inside the range are kept,
    // so 12.5 stays 12.5.
    const struct {
        const char* typed;
        std::optional<double> seconds;
    } cases[] = {
        {"0", std::nullopt},  {"-3", std::nullopt}, {"abc", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"", std::nullopt},  {"0.5", 1.0},          {"1000", 600.0},
        {" 7 ", 7.0},          {"12.5", 12.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiveAdsPanel::secondsFrom(QString::fromLatin1(c.typed)), c.seconds) << c.typed;

    // Through the dialog: the field holds the rounded value, all of it selected.
    host.ads.advanced = true;
    host.ads.items = {adItem("a", picture)};
    host.ads.items[0].repeatTimeSec = 4.6;
    open();
    panel->chip(0, QStringLiteral("gap"))->click();
    settle();
    LiveDialog* d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleText(), "Gap Time (seconds)");
    auto* field = d->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "5");
    EXPECT_EQ(field->selectedText(), "5");
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("ads_panel_seconds")));
    field->setText(QStringLiteral("1000"));
    emit field->returnPressed();
    settle();
    EXPECT_EQ(host.ads.items[0].repeatTimeSec, 600);
    EXPECT_EQ(host.changed, 1);
    EXPECT_EQ(panel->chip(0, QStringLiteral("gap"))->text(), "Gap 600s");

    // "nan" through the dialog leaves the ad as it was and tells nobody.
    panel->chip(0, QStringLiteral("show"))->click();
    settle();
    ASSERT_TRUE(dialog());
    // The dialog is looked up afresh because d pointed at the first one, which is closed by now
    // and may be deleted.
    dialog()->findChild<QLineEdit*>()->setText(QStringLiteral("nan"));
    emit dialog()->findChild<QLineEdit*>()->returnPressed();
    settle();
    // adItem() sets no show time, so 3 is the value a new LBandItem starts with.
    EXPECT_EQ(host.ads.items[0].stayTimeSec, 3);
    EXPECT_EQ(host.changed, 1);
}

TEST_F(AdsPanelTest, OnAirTheLookTimesOrderAndPreviewAreLockedButNotDeleteAddOrSwitches)
{
    host.ads.advanced = true;
    // Both ads are banners so that the stretch and over chips exist to be tested. The second ad
    // gives card 0 somewhere to move down to, so its "down" chip is disabled by the lock; "up"
    // would be disabled on the first card anyway.
    host.ads.items = {adItem("a", picture, "banner"), adItem("b", picture, "banner")};
    open(false, true);
    for (const char* chip : {"type", "stretch", "over", "gap", "show", "preview", "up", "down"})
        EXPECT_FALSE(usable(0, chip)) << chip;
    for (const char* chip : {"visibility", "delete"})
        EXPECT_TRUE(usable(0, chip)) << chip;
    EXPECT_FALSE(panel->findChild<ZqButton*>("adsSettings")->isEnabled());
    EXPECT_TRUE(panel->findChild<ZqButton*>("adsAdd")->isEnabled());
    EXPECT_EQ(panel->findChild<QWidget*>("adsNotice")->findChild<QLabel*>()->text(),
              "On air: timing, order and preview are locked.");
    // The steps refuse as well, whatever calls them.
    panel->_move(QStringLiteral("a"), +1);
    panel->_preview(QStringLiteral("a"));
    EXPECT_EQ(host.ads.items[0].id, "a");
    EXPECT_EQ(host.changed, 0);
    EXPECT_EQ(panel->findChild<ZqSwitch*>("adSwitch")->isEnabled(), true);
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("ads_panel_locked")));

    // The visibility chip and the ad's switch still work; delete works and leaves the id behind.
    host.ads.overlayIds = {QStringLiteral("a")};
    panel->chip(0, QStringLiteral("visibility"))->click();
    // Hiding belongs to the scene, not to the ad: the id goes into the scene's list and the host
    // hears of it through sceneChanged.
    EXPECT_EQ(scene.hiddenAds, QStringList{QStringLiteral("a")});
    EXPECT_EQ(host.sceneChanged, 1);
    panel->setAdEnabled(QStringLiteral("b"), false);
    EXPECT_FALSE(host.ads.items[1].enabled);
    // The task stops at its question, so it is kept in a variable while settle() brings up the
    // dialog and close() supplies the answer. Only then can run() finish it; running it before the
    // answer would leave it waiting on the dialog.
    auto deleting = panel->_delete(QStringLiteral("a"));
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->titleText(), "Delete this ad?");
    dialog()->close(QVariant(true));
    run(std::move(deleting));
    ASSERT_EQ(host.ads.items.size(), 1u);
    EXPECT_EQ(host.ads.items[0].id, "b");
    EXPECT_EQ(host.ads.overlayIds, QStringList{QStringLiteral("a")});
    EXPECT_EQ(scene.hiddenAds, QStringList{QStringLiteral("a")});
}

TEST_F(AdsPanelTest, OrderTypeAndLookChips)
{
    host.ads.items = {adItem("a", picture, ""), adItem("b", picture, "banner")};
    open();
    // With two ads, the first cannot go up and the second cannot go down.
    EXPECT_FALSE(usable(0, "up"));
    EXPECT_TRUE(usable(0, "down"));
    EXPECT_TRUE(usable(1, "up"));
    EXPECT_FALSE(usable(1, "down"));
    // An empty type is an L-band: no banner chips; changing it makes a banner.
    EXPECT_EQ(panel->chip(0, QStringLiteral("type"))->text(), "L-Band");
    EXPECT_FALSE(panel->chip(0, QStringLiteral("stretch")));
    auto changing = panel->_changeType(QStringLiteral("a"));
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->titleText(), "Change to Bottom Banner?");
    dialog()->close(QVariant(true));
    run(std::move(changing));
    EXPECT_EQ(host.ads.items[0].type, "banner");
    // These two chips exist only because the ad has just become a banner. The first puts its id in
    // overlayIds; the second turns off stretchWidth.
    panel->chip(0, QStringLiteral("over"))->click();
    panel->chip(0, QStringLiteral("stretch"))->click();
    EXPECT_EQ(host.ads.overlayIds, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(host.ads.items[0].stretchWidth);
    panel->chip(1, QStringLiteral("up"))->click();
    EXPECT_EQ(host.ads.items[0].id, "b");
    // One notice for each edit: the type change, over, stretch and the move.
    EXPECT_EQ(host.changed, 4);
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("ads_panel_landscape")));
}

TEST_F(AdsPanelTest, TimeAndVisibilityChipsCarryTheirOwnIcons)
{
    // The chips differ by icon at a glance: an hourglass for the gap, a timer for the
    // show time, an open or crossed eye for the scene's visibility.
    host.ads.items = {adItem("a", picture, ""), adItem("b", picture, "")};
    host.ads.advanced = true;
    // One ad hidden and one not, so both eye icons are on screen at once.
    scene.hiddenAds = {QStringLiteral("b")};
    open();
    const struct {
        int place;
        const char* chip;
        ZqIcon::Glyph glyph;
    } cases[] = {
        {0, "gap", ZqIcon::Glyph::hourglass},
        {0, "show", ZqIcon::Glyph::timer},
        {0, "visibility", ZqIcon::Glyph::eye},
        {1, "visibility", ZqIcon::Glyph::eyeOff},
    };
    for (const auto& c : cases) {
        ZqButton* b = panel->chip(c.place, QString::fromLatin1(c.chip));
        ASSERT_TRUE(b) << c.chip;
        EXPECT_EQ(b->zqIcon().glyph(), c.glyph) << c.chip << " on card " << c.place;
    }
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("ads_panel_time_chips")));
}

TEST_F(AdsPanelTest, AddingAsksTheTypeUnlessPortraitAndSkipsPathsThatAreNotFiles)
{
    const QString dotted = home.path(".hidden");
    QFile::copy(picture, dotted);
    // Four picks but two usable files: the empty path and the missing file are dropped without
    // stopping the rest. The dotted file must keep its whole name, since cutting from its only dot
    // would leave nothing.
    picks = {QString(), home.path("gone.png"), picture, dotted};
    open();
    auto adding = panel->_add();
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->titleText(), "Choose ad type");
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("ads_panel_type_choice")));
    dialog()->findChild<QAbstractButton*>("type_banner")->click();
    run(std::move(adding));
    ASSERT_EQ(host.ads.items.size(), 2u);
    EXPECT_EQ(host.ads.defaultType, "banner");
    EXPECT_EQ(host.ads.items[0].name, "Spring.Sale");
    EXPECT_EQ(host.ads.items[1].name, ".hidden");
    EXPECT_TRUE(host.ads.items[0].id.startsWith("ad_"));
    // The number at the end counts the ads added, not the picks: the picture is third in the list
    // yet ends in _0.
    EXPECT_TRUE(host.ads.items[0].id.endsWith("_0"));
    EXPECT_TRUE(host.ads.items[1].id.endsWith("_1"));
    EXPECT_EQ(host.ads.items[1].type, "banner");
    // The whole batch is reported as one change, not one for each ad.
    EXPECT_EQ(host.changed, 1);

    // Cancelling the type question picks nothing.
    auto cancelled = panel->_add();
    settle();
    ASSERT_TRUE(dialog());
    dialog()->close(std::nullopt);
    run(std::move(cancelled));
    EXPECT_EQ(host.ads.items.size(), 2u);

    // Portrait: no question, banners, no type chip, the banner chips on every card.
    host.ads.items.clear();
    // Stored as an L-band on purpose: in portrait even this card must show the banner chips and no
    // type chip.
    host.ads.items.push_back(adItem("old", picture, "lband"));
    picks = {picture};
    open(true);
    // The task can go straight to run() because portrait puts up no dialog that needs an answer.
    run(panel->_add());
    ASSERT_EQ(host.ads.items.size(), 2u);
    EXPECT_EQ(host.ads.items[1].type, "banner");
    for (int place : {0, 1}) {
        EXPECT_FALSE(panel->chip(place, QStringLiteral("type")));
        EXPECT_TRUE(panel->chip(place, QStringLiteral("stretch")));
        EXPECT_TRUE(panel->chip(place, QStringLiteral("over")));
    }
    window.resize(380, 720);
    panel->setGeometry(window.rect());
    settle();
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("ads_panel_portrait")));
}

TEST_F(AdsPanelTest, TheHeaderTakesTwoRowsBelow320PixelsAndTheEmptyStateTellsWhatToDo)
{
    open();
    EXPECT_TRUE(panel->oneRowHeader());
    EXPECT_TRUE(panel->findChild<QWidget*>("adsEmpty"));
    // The ads are written directly into the shared data after opening, with no call to the panel.
    // The new size and the settling are all that bring the list and the notice on screen.
    host.ads.items = {adItem("a", picture, "banner"), adItem("b", picture)};
    host.ads.items[0].name = QStringLiteral("A very long advertisement name that cannot fit on one line");
    host.ads.enabled = false;
    window.resize(300, 640);
    panel->setGeometry(window.rect());
    settle();
    settle();
    EXPECT_FALSE(panel->oneRowHeader());
    EXPECT_EQ(panel->findChild<QWidget*>("adsNotice")->findChild<QLabel*>()->text(),
              "Ads are off. Turn on to show them again.");
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("ads_panel_narrow")));
}

TEST_F(AdsPanelTest, SettingsDialogEditsTheSharedTimesAndTheScenesSwitch)
{
    host.ads.gapSec = 120;
    host.ads.items = {adItem("a", picture)};
    window.resize(900, 760);
    open();
    // Stays pending for as long as the dialog is open and is finished at the end of the test,
    // after close().
    auto opening = panel->_openSettings();
    settle();
    LiveDialog* d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleText(), "Ad settings");
    auto* gap = d->findChild<ZqSliderRow*>("gapSlider");
    ASSERT_TRUE(gap);
    // A stored gap of 120 s: the slider stands at its end, the label keeps the value.
    EXPECT_EQ(gap->shownValue(), 60);
    EXPECT_EQ(gap->slider()->value(), gap->slider()->maximum());
    EXPECT_EQ(gap->valueText(), "120s");
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("ads_panel_settings")));
    // Dragging stores at once and tells the host once, when it ends.
    emit gap->changed(12.4);
    emit gap->changed(14.6);
    EXPECT_EQ(host.ads.gapSec, 15);
    EXPECT_EQ(gap->valueText(), "15s");
    EXPECT_EQ(host.changed, 0);
    emit gap->changeEnd(14.6);
    settle();
    EXPECT_EQ(host.changed, 1);

    d->findChild<QWidget*>("sceneAds")->findChild<ZqSwitch*>()->setValue(false);
    emit d->findChild<QWidget*>("sceneAds")->findChild<ZqSwitch*>()->toggled(false);
    settle();
    EXPECT_TRUE(scene.adsOff);
    // The scene's switch is reported as a scene change only, so the count of ad changes stays at 1
    // from the slider.
    EXPECT_EQ(host.sceneChanged, 1);
    EXPECT_EQ(host.changed, 1);
    EXPECT_EQ(panel->findChild<QWidget*>("adsNotice")->findChild<QLabel*>()->text(),
              "Ads are off for this scene. Turn on in Ad settings to show them.");

    auto* position = d->findChild<ZqSegmented*>("bannerPos");
    ASSERT_TRUE(position);
    emit position->tapped(QStringLiteral("top"));
    settle();
    EXPECT_EQ(host.ads.bannerPos, "top");
    EXPECT_EQ(host.changed, 2);
    // Each ad keeps its own times: the shared sliders go.
    emit d->findChild<QWidget*>("advanced")->findChild<ZqSwitch*>()->toggled(true);
    settle();
    EXPECT_TRUE(host.ads.advanced);
    // The slider is really gone from the dialog, so gap must not be used from here on.
    EXPECT_FALSE(d->findChild<ZqSliderRow*>("gapSlider"));
    d->close(QVariant());
    run(std::move(opening));
    EXPECT_FALSE(panel->settingsDialog());
}
