// The saved reels dialog over a temporary library: the empty hint, the clean-up banner
// from ten reels on, and the duration texts.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "app/utils/app_dirs.h"
#include "app/widgets/saved_reels_sheet.h"
#include "support/channel_client.h"
#include "support/isolated_home.h"

namespace {

// Fills r0, r1 and so on with two small placeholder files each, so a reel counts without a
// playable video. The ASSERT_TRUE leaves only this helper: the calling test goes on after a failed
// open.
void makeReels(int count)
{
    for (int i = 0; i < count; ++i) {
        const QString folder = AppDirs::files() + "/image_reels/r" + QString::number(i);
        QDir().mkpath(folder);
        for (const char* file : {"/video.mp4", "/project.json"}) {
            QFile f(folder + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{}");
        }
    }
}

TEST(SavedReelsSheet, BannerFromTenReels)
{
    for (int count : {0, 9, 10}) {
        // A new home for each count keeps the reels of one round out of the next. The sheet is
        // declared later, so it is destroyed before its home.
        testsupport::IsolatedHome home;
        makeReels(count);
        SavedReelsSheet sheet;
        ASSERT_TRUE(testsupport::spinUntil([&] { return !sheet.isLoading(); }, 5000));
        EXPECT_EQ(sheet.showsBanner(), count >= 10) << count;
    }
}

TEST(SavedReelsSheet, DurationTexts)
{
    struct Case { double seconds; const char* text; };
    // 59.94 and 59.96 lie on either side of 59.95, from where one decimal would read 60.0s.
    for (const Case& c : {Case{9.5, "9.5s"}, Case{0, "0.0s"}, Case{59.94, "59.9s"}, Case{59.96, "1m 0s"},
                          Case{75.4, "1m 15s"}, Case{119.6, "2m 0s"}, Case{125, "2m 5s"}, Case{-1, "0.0s"}})
        EXPECT_EQ(SavedReelsSheet::formatDuration(c.seconds), c.text) << c.seconds;
}

} // namespace
