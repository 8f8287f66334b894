// The picker sheet with the file dialog replaced by a chooser that hands in paths: which
// callback gets what, cancelling, a failed pick, and (with the real dialog) the filter
// the audio mode offers and the order of pictures picked one by one. Pictures in
// <build>/screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "app/models/video_file_item.h"
#include "app/services/media_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/unified_picker_sheet.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::waitUntil;

namespace {

struct ChooserScript {
    QStringList answer;
    bool hold = false; // keeps the "dialog" open until released
    std::vector<MediaService::FileChoice> asked;
};

ChooserScript& chooserScript()
{
    static ChooserScript script;
    return script;
}

QCoro::Task<QStringList> scriptedChooser(MediaService::FileChoice choice)
{
    chooserScript().asked.push_back(choice);
    while (chooserScript().hold) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await pause;
    }
    co_return chooserScript().answer;
}

QCoro::Task<void> openAndMark(QWidget* host, bool* done)
{
    auto open = UnifiedPickerSheet::open(host, PickerMode::media);
    co_await open;
    *done = true;
}

QCoro::Task<void> pickAudioInto(std::optional<QString>* picked)
{
    auto pick = MediaService::pickAudioFromStorage();
    *picked = co_await pick;
}

QFileDialog* shownFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The row of `name` in the dialog's `view`, where a user sees it.
QRect rowRect(QAbstractItemView* view, const QString& name)
{
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        if (index.data().toString() == name)
            return view->visualRect(index);
    }
    return {};
}

// What a user does in the file dialog the app has open, in `folder`: clicks the first of
// `names` and the others with Ctrl held, then presses Open. `arriving` is written into the folder after the clicks: the view re-sorts when it
// comes in, as it does whenever the folder changes or its details are read in late.
bool pickByClicks(const QString& folder, const QStringList& names, const QString& arriving)
{
    QFileDialog* dialog = nullptr;
    if (!waitUntil([&] { return (dialog = shownFileDialog()) != nullptr; }, 10000))
        return false;
    dialog->setDirectory(folder); // where the user has gone in it
    QAbstractItemView* view = nullptr;
    for (auto* v : dialog->findChildren<QAbstractItemView*>())
        if (v->isVisible() && (v->objectName() == "treeView" || v->objectName() == "listView"))
            view = v;
    if (!view || !waitUntil([&] { return std::ranges::all_of(names, [&](const QString& n) { return rowRect(view, n).isValid(); }); }, 10000))
        return false;
    for (const QString& name : names)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, name == names.first() ? Qt::NoModifier : Qt::ControlModifier,
                          rowRect(view, name).center());
    bool resorted = false;
    QObject::connect(view->model(), &QAbstractItemModel::layoutChanged, dialog, [&] { resorted = true; });
    QImage(8, 8, QImage::Format_RGB32).save(QDir(folder).filePath(arriving));
    if (!waitUntil([&] { return resorted && rowRect(view, arriving).isValid(); }, 10000))
        return false;
    testsupport::saveShot(dialog, "picker_file_dialog_three_picked");
    auto* open = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
    testsupport::clickOn(open);
    return true;
}

QCoro::Task<void> pickFromStorageInto(QStringList* names, bool* done)
{
    auto pick = MediaService::pickFromStorage(true, true);
    const std::vector<VideoFileItem> items = co_await pick;
    for (const VideoFileItem& item : items)
        *names << item.name;
    *done = true;
}

class PickerSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chooserScript() = {};
        MediaService::setFileChooserForTesting(scriptedChooser);
        host.resize(900, 700);
        host.show();
    }
    void TearDown() override { MediaService::setFileChooserForTesting({}); }

    struct Calls {
        int media = 0;
        int audio = 0;
        std::vector<VideoFileItem> items;
        QString path;
    };
    // Opens the sheet and waits for `open` to complete.
    Calls pickWith(PickerMode mode, bool allowMultiple)
    {
        Calls calls;
        testsupport::run(UnifiedPickerSheet::open(
            &host, mode, allowMultiple,
            [&](std::vector<VideoFileItem> items) {
                ++calls.media;
                calls.items = std::move(items);
            },
            [&](QString path) {
                ++calls.audio;
                calls.path = path;
            }));
        return calls;
    }
    QString clip(const std::string& name)
    {
        const QString p = home.path(name);
        testsupport::writeFile(p, QByteArray("not really a clip"));
        return p;
    }

    testsupport::IsolatedHome home;
    QWidget host;
};

TEST_F(PickerSheetTest, AudioModeGivesOneFileToTheAudioCallbackOnly)
{
    const QString song = clip("song.mp3");
    chooserScript().answer = {song, clip("other.mp3")};
    const Calls calls = pickWith(PickerMode::audioOnly, true);
    ASSERT_EQ(chooserScript().asked.size(), 1u);
    EXPECT_FALSE(chooserScript().asked[0].multiple);
    EXPECT_EQ(chooserScript().asked[0].nameFilters, UnifiedPickerSheet::nameFilters(PickerMode::audioOnly));
    EXPECT_EQ(calls.audio, 1);
    EXPECT_EQ(calls.media, 0);
    EXPECT_EQ(calls.path, song);
}

TEST_F(PickerSheetTest, MediaModesHandTheWholeListOnce)
{
    chooserScript().answer = {clip("a.mp4"), clip("b.mts"), clip("c.mov")};
    const Calls three = pickWith(PickerMode::videoOnly, true);
    EXPECT_TRUE(chooserScript().asked[0].multiple);
    EXPECT_EQ(three.media, 1);
    EXPECT_EQ(three.audio, 0);
    ASSERT_EQ(three.items.size(), 3u);
    EXPECT_EQ(three.items[1].name, "b.mts");

    chooserScript().answer = {clip("only.mp4"), clip("extra.mp4")};
    const Calls one = pickWith(PickerMode::media, false);
    EXPECT_FALSE(chooserScript().asked[1].multiple);
    ASSERT_EQ(one.items.size(), 1u);
    EXPECT_EQ(one.items[0].name, "only.mp4");
}

TEST_F(PickerSheetTest, CancellingCallsNothingAndOpenCompletes)
{
    for (PickerMode mode : {PickerMode::media, PickerMode::audioOnly}) {
        chooserScript().answer = {};
        const Calls calls = pickWith(mode, true);
        EXPECT_EQ(calls.media + calls.audio, 0);
    }
    // Without callbacks a pick still closes the sheet and reports nothing.
    chooserScript().answer = {clip("x.mp4")};
    testsupport::run(UnifiedPickerSheet::open(&host, PickerMode::media));
    EXPECT_TRUE(host.findChildren<UnifiedPickerSheet*>().isEmpty() ||
                !host.findChild<UnifiedPickerSheet*>()->isVisible());
}

TEST_F(PickerSheetTest, AFailedPickSaysSoAndCloses)
{
    // A chosen audio file that is gone can be neither used nor copied.
    chooserScript().answer = {home.path("vanished.mp3")};
    const Calls calls = pickWith(PickerMode::audioOnly, false);
    EXPECT_EQ(calls.media + calls.audio, 0);
    Notice* notice = Notice::current(&host);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().startsWith("Could not pick the file")) << notice->text().toStdString();
    EXPECT_TRUE(host.findChild<QWidget*>("pickerLoaderOverlay") == nullptr ||
                !host.findChild<QWidget*>("pickerLoaderOverlay")->isVisible());
}

TEST_F(PickerSheetTest, WaitingSheetAndTheRealAudioDialog)
{
    chooserScript().hold = true;
    bool done = false;
    auto task = openAndMark(&host, &done);
    ASSERT_TRUE(waitUntil([&] { return !chooserScript().asked.empty(); }, 5000));
    auto* sheet = host.findChild<UnifiedPickerSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->browseStarted());
    EXPECT_TRUE(sheet->overlayShown());
    testsupport::saveShot(&host, "picker_sheet_waiting");
    chooserScript().hold = false;
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));

    // The real dialog in audio mode: Qt's own where no desktop portal answers.
    MediaService::setFileChooserForTesting({});
    std::optional<QString> picked = QStringLiteral("unset");
    auto audio = pickAudioInto(&picked);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                        dialog = d;
            return dialog != nullptr;
        },
        10000));
    EXPECT_EQ(dialog->nameFilters(), QStringList{MediaService::audioNameFilter()});
    EXPECT_TRUE(MediaService::audioNameFilter().startsWith("Audio (*.mp3 *.MP3 *.mpeg"));
    dialog->resize(900, 560);
    testsupport::saveShot(dialog, "picker_file_dialog_audio");
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return !picked || *picked != "unset"; }, 5000));
    EXPECT_FALSE(picked);
}

// Pictures for a reel picked one by one come back in the order they were clicked, on both
// roads to the dialog: the media picker's (a new reel, the reel editor's "Add images")
// and the direct one (the live audio desk's). Their rows sit side by side in name order, so the dialog's own
// list, re-sorted once the folder changes, would give blue, photo, red.
TEST_F(PickerSheetTest, PicturesComeBackInTheOrderTheyWereClicked)
{
    MediaService::setFileChooserForTesting({});
    const QString folder = home.path("pics");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"blue.png", "photo.jpg", "red.png"})
        ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(QDir(folder).filePath(name)));
    const QStringList clicks = {"red.png", "blue.png", "photo.jpg"};

    struct Road {
        const char* name;
        std::function<QStringList()> pick;
    };
    const Road roads[] = {
        {"media picker",
         [] {
             QStringList names;
             bool done = false;
             auto task = pickFromStorageInto(&names, &done);
             waitUntil([&] { return done; }, 30000);
             return names;
         }},
        {"direct picker",
         [this] {
             QStringList names;
             for (const QString& path : UnifiedPickerSheet::pick(&host, PickerMode::imageOnly, true))
                 names << QFileInfo(path).fileName();
             return names;
         }},
    };
    int arrival = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const QString arriving = QStringLiteral("later%1.png").arg(++arrival);
        QTimer::singleShot(0, [&] {
            if (!pickByClicks(folder, clicks, arriving))
                if (QFileDialog* stuck = shownFileDialog())
                    stuck->reject();
        });
        EXPECT_EQ(road.pick().join(' ').toStdString(), clicks.join(' ').toStdString());
    }
}

} // namespace
