// The saved-templates dialog: which packages a shape offers, the length text, the header
// thumbnail of a real package, one opening at a time, a package that cannot be opened,
// the import that reads the list again, and the modal dialog answering its caller.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QBuffer>
#include <QDialog>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <filesystem>

#include "app/screens/live_studio/frames/pc_mbvt_list_dialog.h"
#include "app/screens/live_studio/frames/pc_mbvt_tile.h"
#include "app/services/live/mbvt_store.h"
#include "app/widgets/notice.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace {

// Builds a list entry without touching the disk. With no path given it points to a file under
// /templates that the tests do not create, which stands for a package whose header cannot be read.
// The length of 75.4 seconds shows as "1:15".
MbvtItem savedPackage(const QString& name, int w, int h, const QString& path = {})
{
    MbvtItem item;
    item.path = path.isEmpty() ? QStringLiteral("/templates/") + name + QStringLiteral(".mbvt") : path;
    item.name = name;
    item.canvasW = w;
    item.canvasH = h;
    item.durationSec = 75.4;
    return item;
}

// Reads the text drawn on the tiles, in their order, so it also shows the replacement for an empty
// name, which the items themselves would not.
QStringList tileNames(const PcMbvtListDialog& dialog)
{
    QStringList names;
    for (PcMbvtTile* tile : dialog.tiles())
        names << tile->nameText();
    return names;
}

// The loader and opener hooks capture locals of the running test by reference, so they are cleared
// after each one, before another dialog can call them.
class SavedTemplates : public ::testing::Test {
protected:
    void TearDown() override
    {
        PcMbvtListDialog::setLoaderForTesting({});
        PcMbvtListDialog::setOpenerForTesting({});
    }
    testsupport::IsolatedHome home;
};

} // namespace

TEST(SavedTemplatesWords, LengthsAndShapes)
{
    // Seconds are rounded before they are split, so 59.6 becomes 60 and reads "1:00", and a half
    // goes up. Minutes do not roll over into hours: 3600 is "60:00".
    const std::vector<std::pair<double, QString>> clocks = {{0, "0:00"}, {59.6, "1:00"}, {75.4, "1:15"}, {3600, "60:00"},
                                                            {0.5, "0:01"}};
    for (const auto& [seconds, text] : clocks)
        EXPECT_EQ(PcMbvtListDialog::_clock(seconds), text) << seconds;
    // What counts is the proportion and not the size: 1280x720 fits a 1920x1080 output because
    // both are 16:9, while 1440x1080 is 4:3. A package with a missing width or height cannot be
    // judged and is offered.
    const struct {
        int w, h;
        bool offered;
    } shapes[] = {{1280, 720, true}, {1920, 1080, true}, {1080, 1920, false}, {1440, 1080, false}, {0, 0, true}, {1280, 0, true}};
    for (const auto& s : shapes)
        EXPECT_EQ(PcMbvtListDialog::fitsShape(savedPackage("t", s.w, s.h), 1920, 1080), s.offered) << s.w << "x" << s.h;
    EXPECT_TRUE(PcMbvtListDialog::fitsShape(savedPackage("t", 1080, 1920), 1920, 0)) << "an output without height offers all";
    // The dialog stays at 900x620 in a roomy window and shrinks in both directions to stay inside
    // a smaller one.
    EXPECT_EQ(PcMbvtListDialog::dialogSize({1280, 800}), QSize(900, 620));
    EXPECT_EQ(PcMbvtListDialog::dialogSize({800, 600}), QSize(720, 510));
}

TEST_F(SavedTemplates, TheShapeIsKeptThumbnailsComeFromTheHeaderAndOneOpensAtATime)
{
    // One real package with a thumbnail in its header.
    const QString folder = home.path("packages");
    QDir().mkpath(folder);
    const QString video = folder + QStringLiteral("/clip.mp4");
    // Filler bytes are enough, since packing does not need a playable video.
    ASSERT_TRUE(testsupport::writeFile(video, QByteArray(500, 'v')));
    QImage picture(32, 18, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer sink(&png);
    // The buffer must be open for writing before the image is saved into it.
    sink.open(QIODevice::WriteOnly);
    picture.save(&sink, "PNG");
    const QString real = folder + QStringLiteral("/Morning.mbvt");
    ASSERT_TRUE(MbvtStore::pack(real, Json{{"name", "Morning"}, {"canvasW", 1280}, {"canvasH", 720}}, png, "{}", video,
                                MbvtStore::key()));

    // Two of the four entries have another shape and drop out. The last has no name and no size:
    // it stays and is shown as "Template".
    PcMbvtListDialog::setLoaderForTesting([&]() -> QCoro::Task<QList<MbvtItem>> {
        co_return QList<MbvtItem>{savedPackage("Morning", 1280, 720, real), savedPackage("Upright", 1080, 1920),
                                  savedPackage("Old tv", 1440, 1080), savedPackage("", 0, 0)};
    });
    // Holds every opening in place until the test starts it, so the state in the middle of an
    // opening can be examined. It fires once, so each opening needs its own start.
    QTimer gate;
    gate.setSingleShot(true);
    QStringList opened;
    bool openable = false;
    PcMbvtListDialog::setOpenerForTesting([&](QString path) -> QCoro::Task<std::optional<MbvtTemplate>> {
        // The path is noted before the wait, so a second opening would show up even while the
        // first is held.
        opened << path;
        co_await qCoro(&gate, &QTimer::timeout);
        if (!openable)
            co_return std::nullopt;
        MbvtTemplate t;
        t.videoPath = QStringLiteral("/cache/abc.mp4");
        t.manifest = Json{{"studio", Json::object()}, {"rects", Json::array()}};
        co_return t;
    });
    // The outer optional tells whether the dialog has ended at all, the inner one whether it ended
    // with a frame map.
    std::optional<std::optional<Json>> done;
    PcMbvtListDialog dialog(1920, 1080);
    dialog.onDone = [&](std::optional<Json> result) { done = result; };
    dialog.resize(900, 620);
    dialog.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog.items().has_value(); }));
    EXPECT_EQ(tileNames(dialog), (QStringList{"Morning", "Template"}));
    ASSERT_EQ(dialog.tiles().size(), 2);
    EXPECT_TRUE(dialog.tiles()[0]->hasThumb());
    EXPECT_FALSE(dialog.tiles()[1]->hasThumb()) << "a header that cannot be read shows the picture glyph";
    // The detail line joins the length and the package's folder; the tooltip holds the folder
    // alone.
    EXPECT_EQ(dialog.tiles()[1]->detailText(), QStringLiteral("1:15  ·  /templates"));
    EXPECT_EQ(dialog.tiles()[1]->findChild<QLabel*>(QStringLiteral("mbvtTileDetail"))->toolTip(), QStringLiteral("/templates"));

    // A second tap while the first opens does nothing; a package that does not open says so.
    auto first = dialog._pick(dialog.tiles()[0]->item());
    EXPECT_EQ(dialog.openingPath(), real);
    // The timer has not been started, so this can only finish because the second tap returns
    // without calling the opener.
    testsupport::run(dialog._pick(dialog.tiles()[1]->item()));
    EXPECT_EQ(opened, QStringList{real});
    gate.start(0);
    testsupport::run(std::move(first));
    // Cleared after a failure too, or the dialog would go on ignoring taps; it also stays open,
    // with no result given.
    EXPECT_TRUE(dialog.openingPath().isEmpty());
    EXPECT_FALSE(done);
    ASSERT_TRUE(Notice::current(&dialog));
    EXPECT_EQ(Notice::current(&dialog)->text(), QStringLiteral("This template could not be opened."));
    std::filesystem::create_directories(testsupport::buildDir() / "screenshots");
    dialog.grab().save(QString::fromStdString((testsupport::buildDir() / "screenshots" / "saved_templates_dialog.png").string()));

    // Opened: the dialog ends with the package's frame map.
    openable = true;
    // The same tile can be picked again after the failure, this time with a template to return.
    auto second = dialog._pick(dialog.tiles()[0]->item());
    gate.start(0);
    testsupport::run(std::move(second));
    ASSERT_TRUE(done && *done);
    // The path is that of the template's video and not of the package; editableBoxes is added on
    // the way, as the manifest here has no such entry.
    EXPECT_EQ((**done)["path"], "/cache/abc.mp4");
    EXPECT_EQ((**done)["editableBoxes"], true);
}

TEST_F(SavedTemplates, AnImportReadsTheListAgain)
{
    int reads = 0;
    PcMbvtListDialog::setLoaderForTesting([&]() -> QCoro::Task<QList<MbvtItem>> {
        ++reads;
        // Only the second read finds a package, so the tile seen at the end proves that the list
        // was read again.
        co_return reads == 1 ? QList<MbvtItem>{} : QList<MbvtItem>{savedPackage("Brought in", 1920, 1080)};
    });
    PcMbvtListDialog dialog(1280, 720);
    int imports = 0;
    // The action brings nothing in itself; reading again is the dialog's own step after it.
    dialog.setImportAction([&]() -> QCoro::Task<void> {
        ++imports;
        co_return;
    });
    dialog.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog.items().has_value(); }));
    EXPECT_EQ(dialog.shownState(), QStringLiteral("empty"));
    testsupport::run(dialog.runImport());
    EXPECT_EQ(imports, 1);
    // One read on opening and one after the import.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(tileNames(dialog), QStringList{"Brought in"});
}

// The real dialog behind "My saved templates": a click on a tile opens the real package and
// the awaiting caller gets its frame map; the close button gives nothing back.
TEST_F(SavedTemplates, TheDialogReturnsTheFrameMapOfTheClickedTile)
{
    const QString folder = home.path("packages");
    QDir().mkpath(folder);
    const QString video = folder + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(testsupport::writeFile(video, QByteArray(500, 'v')));
    const QString real = folder + QStringLiteral("/Evening.mbvt");
    ASSERT_TRUE(MbvtStore::pack(real,
                                Json{{"name", "Evening"}, {"canvasW", 1920}, {"canvasH", 1080}, {"studio", Json::object()},
                                     {"rects", Json::array()}},
                                QByteArray(), "{}", video, MbvtStore::key()));
    // Only the list is replaced here. The opener is the real one, so the package written above is
    // actually unpacked.
    PcMbvtListDialog::setLoaderForTesting([&]() -> QCoro::Task<QList<MbvtItem>> {
        co_return QList<MbvtItem>{savedPackage("Evening", 1920, 1080, real)};
    });
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // Looks the dialog up afresh on each call, since the test opens two in turn. It gives null
    // until the single tile is there, so a caller never clicks into a list that is still loading.
    const auto shownList = [&]() -> PcMbvtListDialog* {
        auto* dialog = window.findChild<QDialog*>(QStringLiteral("mbvtListDialog"));
        auto* list = dialog ? dialog->findChild<PcMbvtListDialog*>() : nullptr;
        return list && list->tiles().size() == 1 ? list : nullptr;
    };

    auto picked = PcMbvtListDialog::ask(&window, 1920, 1080, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownList() != nullptr; }));
    PcMbvtTile* tile = shownList()->tiles()[0];
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    const std::optional<Json> frame = testsupport::run(std::move(picked));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(QString::fromStdString((*frame)["path"].get<std::string>()).endsWith(QStringLiteral(".mp4")));
    EXPECT_EQ((*frame)["editableBoxes"], true);
    // The dialog is removed a little after the answer arrives, hence the wait. It must be gone
    // before the next one opens, or the lookup by name could find the old one.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.findChild<QDialog*>(QStringLiteral("mbvtListDialog")); }))
        << "the dialog goes away once answered";

    auto closed = PcMbvtListDialog::ask(&window, 1920, 1080, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownList() != nullptr; }));
    auto* close = shownList()->findChild<QToolButton*>(QStringLiteral("mbvtClose"));
    ASSERT_TRUE(close);
    close->click();
    // Closing without a choice ends the awaited call with an empty value, so the caller is not
    // left waiting.
    EXPECT_FALSE(testsupport::run(std::move(closed)));
}
