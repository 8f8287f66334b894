// The hardware page over a fake detection: adapter rows, the Export GPU card, the
// fall-back of an encoder that is not here.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/hardware_settings_screen.h"
#include "app/services/settings_service.h"
#include "devices_test_support.h"
#include "support/run_task.h"

using namespace devicetest;

namespace {

// Feeds the page a made-up detection reply and reads the result back from its widgets, found by
// object name or label text. The detector has to be installed before the page is opened, because
// opening starts the detection. The navigator that hosts the page belongs to the fixture, while
// settings and notices reach beyond one page, so the test that opens several pages in turn clears
// up between them.
Json adapter(const char* name, const char* vendor, int vram)
{
    return Json{{"name", name}, {"vendor", vendor}, {"vramMB", vram}};
}

class HardwarePage : public startuptest::AppFixture {
protected:
    // Loading and detection are separate states, and the cards can be trusted to be final once
    // both are over. The wait uses EXPECT because ASSERT can't be used in a function that returns
    // a value; after a timeout the page is still returned, with the failure recorded.
    HardwareSettingsScreen* open()
    {
        auto* page = host.push(new HardwareSettingsScreen);
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading() && !page->detecting(); }));
        return page;
    }
    // Index of the card with `name` in the page's column, -1 when absent.
    static int cardIndex(HardwareSettingsScreen* page, const char* name)
    {
        for (int i = 0; i < page->column()->count(); ++i) {
            // A layout item that is a spacer or a nested layout has no widget, hence the null
            // check before the name is read.
            QWidget* w = page->column()->itemAt(i)->widget();
            if (w && w->objectName() == QLatin1String(name))
                return i;
        }
        return -1;
    }
    Hosted host;
};

TEST_F(HardwarePage, AdapterRowsAndTheExportGpuCard)
{
    installFakeDetector(Json{{"encoders", Json::array({"h264_nvenc"})},
                             {"adapters", Json::array({adapter("Card A", "NVIDIA", 8192), adapter("Card B", "Intel", 0)})}});
    auto* page = open();
    QStringList rows;
    for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("adapterRow")))
        rows << l->text();
    ASSERT_EQ(rows.size(), 2);
    // Just the end of the row is compared, so text in front of the adapter's name does not matter
    // here.
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("Card A  ·  8 GB")));
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("Card B"))) << rows[1].toStdString(); // no size, no dot
    // The three cards must stand directly below one another, in this order. A missing card gives
    // -1 and fails the check too.
    const int zero = cardIndex(page, "zeroCopyCard"), gpu = cardIndex(page, "exportGpuCard"),
              enc = cardIndex(page, "exportEncoderCard");
    EXPECT_TRUE(zero >= 0 && gpu == zero + 1 && enc == gpu + 1) << zero << " " << gpu << " " << enc;
    // A tile exists for an encoder the detection did not report, but it is disabled. The reply
    // names h264_nvenc alone, so the AMF tile must be there and refuse clicks.
    auto* nvenc = page->findChild<QPushButton*>(QStringLiteral("encoderTile_h264_nvenc"));
    auto* amf = page->findChild<QPushButton*>(QStringLiteral("encoderTile_h264_amf"));
    ASSERT_TRUE(nvenc && amf);
    EXPECT_TRUE(nvenc->isEnabled());
    EXPECT_FALSE(amf->isEnabled());
    saveShot(host.nav.get(), QStringLiteral("hardware_two_adapters"));
}

TEST_F(HardwarePage, OneAdapterHasNoExportGpuCard)
{
    installFakeDetector(Json{{"encoders", Json::array()}, {"adapters", Json::array({adapter("Only", "Other", 512)})}});
    auto* page = open();
    EXPECT_EQ(cardIndex(page, "exportGpuCard"), -1);
    EXPECT_TRUE(anyLabelContains(page, QStringLiteral("Only  ·  512 MB")));
}

TEST_F(HardwarePage, StoredEncoderThatIsNotHereFallsBackToAuto)
{
    // h264_amf is not in the reply and falls back with a notice. libx264 is not in it either, yet
    // it is kept, so absence from the reply alone must not trigger the fall-back.
    struct Case {
        const char* stored;
        const char* after;
        bool notice;
    } cases[] = {{"h264_amf", "auto", true}, {"libx264", "libx264", false}, {"h264_nvenc", "h264_nvenc", false}};
    for (const auto& c : cases) {
        testsupport::run(SettingsService::setExportEncoder(QString::fromLatin1(c.stored)));
        ASSERT_EQ(testsupport::run(SettingsService::getExportEncoder()), QString::fromLatin1(c.stored));
        // Installing the detector again also clears the capabilities cache, so this round's page
        // does not work from the previous round's answer.
        installFakeDetector(Json{{"encoders", Json::array({"h264_nvenc"})}, {"adapters", Json::array()}});
        auto* page = open();
        bool noticed = false;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* n = qobject_cast<Notice*>(w))
                noticed = noticed || n->text() == QStringLiteral("AMD AMF not available here — switched to Automatic");
        EXPECT_EQ(noticed, c.notice) << c.stored;
        EXPECT_EQ(page->encoderChoice(), QString::fromLatin1(c.after)) << c.stored;
        // The fall-back is written to the settings as well, not merely shown on the page.
        EXPECT_EQ(testsupport::run(SettingsService::getExportEncoder()), QString::fromLatin1(c.after)) << c.stored;
        host.nav->remove(page);
        // A notice can outlive its page, and the search above covers the whole application.
        // Without blanking the text, the notice of the first round could be found again in the
        // second, which expects none.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* n = qobject_cast<Notice*>(w))
                n->setText(QString());
        // The condition never holds, so this simply runs the event loop for the full 50 ms.
        waitUntil([] { return false; }, 50);
    }
}

TEST_F(HardwarePage, RedetectAsksTheDetectorAgain)
{
    int calls = 0;
    installFakeDetector(Json{{"encoders", Json::array()}, {"adapters", Json::array()}}, &calls);
    auto* page = open();
    EXPECT_TRUE(anyLabelContains(page, QStringLiteral("No GPU reported — using CPU.")));
    EXPECT_EQ(calls, 1);
    page->findChild<QPushButton*>(QStringLiteral("redetectButton"))->click();
    // A second call proves that the button goes past the cached reply. Waiting for detecting() as
    // well lets the page settle before the test ends.
    EXPECT_TRUE(waitUntil([&] { return calls == 2 && !page->detecting(); }));
}

} // namespace

// The hardware cards are the dense ones: 13 inside, 4 above and below.
TEST_F(HardwarePage, CardsKeepTheDenseRoom)
{
    installFakeDetector(Json{{"encoders", Json::array()}, {"adapters", Json::array({adapter("Only", "Other", 512)})}});
    auto* page = open();
    // A single entry means that the visible cards agree. With 13 as the child's left edge, a top
    // edge of 17 gives 4 above.
    EXPECT_EQ(cardRooms(page), QStringList{QStringLiteral("padding 13, above 4, below 4, radius 12")});
}
