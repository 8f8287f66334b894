// The "My templates" page: clips shared by two stored frames are told on both rows,
// counted once in the total and kept when one of the frames is deleted; the header's
// wording, the thumbnail box of a portrait canvas, pictures from outside the frames'
// folders left out, and the frame studio closed without a result.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app/screens/live_studio/frames/live_template_row.h"
#include "app/screens/live_studio/frames/live_templates_screen.h"
#include "app/services/live/live_frame_store.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/material_icon.h"
#include "app/utils/app_dirs.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

namespace {

QString storeClip(const QString& name, int bytes)
{
    QDir().mkpath(LiveFrameStore::folder());
    const QString video = LiveFrameStore::folder() + QLatin1Char('/') + name;
    // The content is filler and can't be played; what counts is the file's size and that it
    // exists.
    EXPECT_TRUE(testsupport::writeFile(video, QByteArray(bytes, 'v')));
    return video;
}

// Records a frame of 2.25 seconds with two sources side by side, each half the width, and one
// text. The rows repeat this as "2.3s" and "2 sources  ·  1 text". The canvas size and the keyed
// picture are what the tests vary.
LiveFrameEntry storeEntry(const QString& video, int w, int h, std::optional<QString> keyed = std::nullopt)
{
    const auto e = testsupport::run(LiveFrameStore::saveEntry(
        video, 2.25, Json::object(), Json::parse(R"([{"x":0,"y":0,"w":0.5,"h":1},{"x":0.5,"y":0,"w":0.5,"h":1}])"),
        Json::parse(R"([{"x":0.1}])"), std::nullopt, keyed, w, h));
    EXPECT_TRUE(e);
    // A failed save has been recorded above; the empty entry avoids reading an optional that holds
    // nothing.
    return e.value_or(LiveFrameEntry{});
}

class TemplatesPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers yes to the question and keeps its wording, since the wording is how a test tells
        // a shared clip from one used by a single frame.
        LiveTemplatesScreen::setConfirmForTesting([this](QWidget*, QString message) -> QCoro::Task<bool> {
            asked << message;
            co_return true;
        });
        // Stands for a studio closed without a result, and counts how often it was opened.
        LiveTemplatesScreen::setEditorForTesting(
            [this](QWidget*, LiveFrameEntry, int, int) -> QCoro::Task<std::optional<Json>> {
                ++edits;
                co_return std::nullopt;
            });
    }
    void TearDown() override
    {
        // The hooks are static and hold this fixture's address, so they must be cleared before it
        // is destroyed.
        LiveTemplatesScreen::setConfirmForTesting({});
        LiveTemplatesScreen::setEditorForTesting({});
    }
    testsupport::IsolatedHome home;
    QStringList asked;
    int edits = 0;
};

} // namespace

TEST_F(TemplatesPage, SharedClipIsToldCountedOnceAndKeptOnDelete)
{
    // The sizes differ so that the total tells how clips were counted: 200 + 100 = 300 KB with the
    // shared clip once, 500 KB with it twice.
    const QString shared = storeClip(QStringLiteral("frame_1.mp4"), 200 * 1024);
    const QString own = storeClip(QStringLiteral("frame_2.mp4"), 100 * 1024);
    storeEntry(shared, 1280, 720);
    storeEntry(shared, 0, 0); // no size: listed for every canvas
    storeEntry(own, 1280, 720);
    storeEntry(own, 1080, 1080); // another canvas
    LiveTemplatesScreen page(*ProjectTypeConfig::lookup(1280, 720));
    page.resize(480, 800);
    page.show();
    // Three of the four entries: the two of 1280 x 720 and the one without a size. The square one
    // belongs to another canvas.
    ASSERT_EQ(page.rows().size(), 3);
    EXPECT_EQ(page.headerCount(), QStringLiteral("3 templates"));
    EXPECT_EQ(page.headerSize(), LiveFrameStore::formatSize(300 * 1024) + QStringLiteral(" on this phone"));
    int sharedRows = 0;
    for (LiveTemplateRow* row : page.rows()) {
        // The comparison adds 1 when true. Only the two rows of the first clip count: the second
        // clip is also used twice, but its other frame is not listed for this canvas.
        sharedRows += row->detailText().endsWith(QStringLiteral(" · shared by 2"));
        EXPECT_TRUE(row->detailText().startsWith(QStringLiteral("2.3s  ·  "))) << row->detailText().toStdString();
        EXPECT_EQ(row->countsText(), QStringLiteral("2 sources  ·  1 text"));
        EXPECT_EQ(row->thumb()->width(), 92);
    }
    EXPECT_EQ(sharedRows, 2);
    EXPECT_TRUE(testsupport::saveShot(&page, QStringLiteral("live_templates_page")));

    // Copied out of the list, because deleting reloads the page and the entry in the list may be
    // gone by then. The rows checked above make sure that there is a match.
    const LiveFrameEntry victim = *std::find_if(page.frames().begin(), page.frames().end(),
                                                [&](const LiveFrameEntry& e) { return e.video == shared; });
    testsupport::run(page._delete(victim));
    ASSERT_EQ(asked, QStringList{LiveTemplatesScreen::kSharedDelete});
    EXPECT_TRUE(QFileInfo::exists(shared)) << "the other frame still uses the clip";
    // One listed frame still uses the clip, so its row no longer says "shared".
    ASSERT_EQ(page.rows().size(), 2);
    for (LiveTemplateRow* row : page.rows())
        EXPECT_FALSE(row->detailText().contains(QStringLiteral("shared")));

    const LiveFrameEntry last = *std::find_if(page.frames().begin(), page.frames().end(),
                                              [&](const LiveFrameEntry& e) { return e.video == shared; });
    testsupport::run(page._delete(last));
    // The clip now has a single user, so the question changes and the file goes together with the
    // frame.
    EXPECT_EQ(asked.last(), LiveTemplatesScreen::kOwnDelete);
    EXPECT_FALSE(QFileInfo::exists(shared));
    EXPECT_EQ(page.headerCount(), QStringLiteral("1 template"));
}

TEST_F(TemplatesPage, PortraitThumbsOwnPicturesOnlyAndEditWithoutResultReloads)
{
    const QString clip = storeClip(QStringLiteral("frame_3.mp4"), 4096);
    const QString inside = LiveFrameStore::folder() + QStringLiteral("/frame_3_keyed.png");
    const QString outside = home.path("elsewhere.png");
    // The frame studio writes a frame's keyed still beside the app's other files.
    const QString keyed = AppDirs::files() + QStringLiteral("/logo_thumb_1700000000000.png");
    // The same readable picture is saved in three places, so only the place can decide whether a
    // row shows it.
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(inside) && picture.save(outside) && picture.save(keyed));
    // The three entries share the clip and the canvas and differ only in the keyed picture's path.
    storeEntry(clip, 720, 1280, inside);
    storeEntry(clip, 720, 1280, outside);
    storeEntry(clip, 720, 1280, keyed);
    LiveTemplatesScreen page(*ProjectTypeConfig::lookup(720, 1280));
    page.show();
    ASSERT_EQ(page.rows().size(), 3);
    int pictured = 0;
    for (LiveTemplateRow* row : page.rows()) {
        // A portrait canvas gets a box 52 wide, against 92 for the landscape canvas in the test
        // above.
        EXPECT_EQ(row->thumb()->width(), 52);
        pictured += !row->thumb()->pixmap().isNull();
    }
    EXPECT_EQ(pictured, 2) << "the frame store's and the frame studio's pictures show; one from elsewhere does not";

    // A frame removed while the studio was open is gone after it closes with nothing.
    const LiveFrameEntry entry = page.frames().front();
    // Deleted straight from the store, so the open page still lists it until it reloads. With
    // three rows, the last entry is not the one edited below.
    LiveFrameStore::deleteEntry(page.frames().back());
    testsupport::run(page._editAndUse(entry));
    EXPECT_EQ(edits, 1);
    // Two rows instead of three show that the page read the store again, although the studio gave
    // nothing back.
    EXPECT_EQ(page.rows().size(), 2);
    EXPECT_EQ(page.headerCount(), QStringLiteral("2 templates"));
}

TEST_F(TemplatesPage, EmptyStoreShowsTheEmptyPage)
{
    LiveTemplatesScreen page(*ProjectTypeConfig::lookup(1280, 720));
    page.resize(900, 700);
    page.show();
    EXPECT_TRUE(page.emptyShown());
    EXPECT_TRUE(page.rows().isEmpty());

    // The empty page shows the bookmarks icon: its drawn disc matches one drawn from that glyph.
    const auto disc = [](const ZqEmpty& empty) {
        // Only direct children are looked at, and the text labels are skipped, so the first one
        // left is the disc. A null image means that there was none.
        for (QWidget* child : empty.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QLabel*>(child))
                return child->grab().toImage();
        return QImage();
    };
    auto* shown = page.findChild<ZqEmpty*>(QStringLiteral("templatesEmpty"));
    ASSERT_TRUE(shown);
    // The bookmarks glyph at 40 px, drawn here on its own.
    ZqEmpty bookmarks(ZqIcon(MaterialIcon::icon(QStringLiteral("bookmarks"), 40, Qt::black)), QString(), nullptr, 40);
    const QImage drawn = disc(*shown);
    ASSERT_FALSE(drawn.isNull());
    // A disc of 80 pixels, twice the 40-pixel glyph.
    EXPECT_EQ(drawn.size(), QSize(80, 80));
    // Compares the pixels, so a different glyph of the same size would fail too.
    EXPECT_EQ(drawn, disc(bookmarks));

    // Centred in the page below its bar.
    auto* scroll = page.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // Lets the pending layout run first; before that the positions read below may be out of date.
    testsupport::spin(10);
    const QPoint middle = shown->mapTo(scroll->viewport(), shown->rect().center());
    // Both centres are in the viewport's coordinates, and up to 24 pixels of difference is
    // accepted.
    EXPECT_NEAR(middle.y(), scroll->viewport()->height() / 2, 24);
    EXPECT_NEAR(middle.x(), scroll->viewport()->width() / 2, 24);
}
