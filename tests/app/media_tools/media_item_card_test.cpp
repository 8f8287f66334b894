// The media item card, its information and duration dialogs and the clip player over
// lavfi clips. Pictures of each in <build>/screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <map>
#include <memory>

#include "app/models/video_file_item.h"
#include "app/services/video_controller.h"
#include "app/widgets/video_edit_panel/duration_dialog.h"
#include "app/widgets/video_edit_panel/video_info_dialog.h"
#include "app/widgets/video_edit_panel/video_item_card.h"
#include "app/widgets/video_edit_panel/video_player_screen.h"
#include "media_tool_fixtures.h"
#include "support/cut_text.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::saveShot;
using testsupport::waitUntil;

namespace {

// Asks ffprobe for one entry of one stream. The output options drop the section lines and the key,
// so the bare value is left, and trimming takes off the line end. If ffprobe cannot run, the
// result is empty.
QString ffprobeValue(const QString& path, const QString& stream, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries", "stream=" + entry,
                                        "-of", "default=nw=1:nk=1", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A clip of 12.5 s and 5 MiB; the last argument marks a picture, so it is false here.
VideoFileItem clipItem()
{
    VideoFileItem item("/media/clip.mp4", "Interview with the mayor.mp4", 12500, 5 * 1024 * 1024, false);
    return item;
}

// Gives an empty text for a label that is not there, so a missing badge fails the comparison
// instead of crashing the test.
QString labelText(QWidget* card, const char* name)
{
    auto* l = card->findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

class MediaItemCardTest : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
};

TEST_F(MediaItemCardTest, BadgesAndActionsFollowTheItem)
{
    VideoFileItem clip = clipItem();
    // The range and the three segments are set together, because the card shows a badge for each
    // of them side by side.
    clip.splitData = VideoSplitData{2.0, 7.5};
    clip.trimSegments = std::vector<VideoSplitData>{{0, 1}, {2, 3}, {4, 5}};
    clip.cropMode = CropMode::fit;
    clip.needsFpsFix = true;
    clip.volumeDb = 3;
    int fixes = 0;
    // There is no moveUp among the actions, and the card is expected to keep its Up button but
    // disable it, while Down is enabled.
    VideoItemCard::Actions actions;
    actions.play = [] {};
    actions.fix = [&] { ++fixes; };
    actions.moveDown = [] {};
    VideoItemCard card(clip, 1, true, false, actions);
    card.resize(560, card.sizeHint().height());
    EXPECT_EQ(labelText(&card, "rangeBadge"), QString::fromUtf8("\u00B7 \u2702 2.0s-7.5s"));
    EXPECT_EQ(labelText(&card, "partsBadge"), QString::fromUtf8("\u00B7 \u2702 3 parts"));
    EXPECT_NE(card.findChild<QLabel*>("cropBadge"), nullptr);
    EXPECT_NE(card.findChild<QLabel*>("fpsWarning"), nullptr);
    EXPECT_NE(card.findChild<QToolButton*>("playButton"), nullptr);
    // The chip gives the whole length of 12.5 s, not the 5.5 s between the range's ends.
    EXPECT_TRUE(card.findChild<QToolButton*>("durationChip")->text().contains("12.5s"));
    // A gain carries its plus sign, and a whole number of decibels has no decimals.
    EXPECT_EQ(labelText(&card, "volumeValue"), QString::fromUtf8("\U0001F50A +3dB"));
    ASSERT_NE(card.actionButton("Fix Video"), nullptr);
    card.actionButton("Fix Video")->click();
    EXPECT_EQ(fixes, 1);
    EXPECT_FALSE(card.actionButton("Up")->isEnabled()); // first item: no move up
    EXPECT_TRUE(card.actionButton("Down")->isEnabled());
    EXPECT_EQ(card.actionButton("Crop"), nullptr); // clips are cropped elsewhere
    card.show();
    saveShot(&card, "item_card_clip");
    // Every badge, label and icon of a card reads on it, chosen or not, in either appearance.
    for (const bool dark : {false, true}) {
        // Held in a named variable so that it lives until both cards of this pass have been built
        // and checked.
        const auto look = testsupport::appearance(dark);
        for (const bool chosen : {false, true}) {
            // A new card is built for each pairing, after the appearance is set. The pictures get
            // names such as item_card_dark_chosen.
            VideoItemCard shown(clip, 1, chosen, false, actions);
            shown.resize(560, shown.sizeHint().height());
            shown.show();
            testsupport::expectReadable(&shown, QStringLiteral("item_card_%1_%2").arg(dark ? "dark" : "light", chosen ? "chosen" : "other"));
        }
    }

    // A picture: no play, no volume, a crop action; one trim segment shows no parts.
    VideoFileItem picture("/media/p.jpg", "p.jpg", 0, 2048, true);
    // A single segment means the item is not divided, so the parts badge needs at least two.
    picture.trimSegments = std::vector<VideoSplitData>{{0, 1}};
    VideoItemCard pictureCard(picture, 0, false, false, {});
    EXPECT_EQ(pictureCard.findChild<QWidget*>("volumeControl"), nullptr);
    EXPECT_EQ(pictureCard.findChild<QToolButton*>("playButton"), nullptr);
    EXPECT_EQ(pictureCard.findChild<QLabel*>("partsBadge"), nullptr);
    EXPECT_NE(pictureCard.actionButton("Crop"), nullptr);
    EXPECT_TRUE(pictureCard.findChild<QToolButton*>("durationChip")->text().contains("4s")); // no length: 4 s

    // A composite-only card: the volume control alone.
    VideoItemCard composite(clipItem(), 2, false, true, {});
    // The card keeps its volume control although it is given no actions, while the Info and Del
    // buttons are not made at all.
    EXPECT_NE(composite.findChild<QWidget*>("volumeControl"), nullptr);
    EXPECT_EQ(composite.actionButton("Info"), nullptr);
    EXPECT_EQ(composite.actionButton("Del"), nullptr);
}

TEST_F(MediaItemCardTest, VolumeStepperLimits)
{
    struct Case {
        double db;
        bool downEnabled, upEnabled;
        std::optional<double> afterUp;
    };
    // A step is 1 dB within -20 to 20. From 19.5 a step up would give 20.5 and is held at 20. At
    // either limit the button leading further out is disabled.
    const Case cases[] = {{-20, false, true, -19}, {20, true, false, std::nullopt}, {19.5, true, true, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        VideoFileItem item = clipItem();
        item.volumeDb = c.db;
        // Stays empty unless the card reports a change, which tells no report apart from a report
        // of the old value.
        std::optional<double> reported;
        VideoItemCard::Actions actions;
        actions.volumeChanged = [&](double db) { reported = db; };
        VideoItemCard card(item, 0, false, false, actions);
        EXPECT_EQ(card.findChild<QToolButton*>("volumeDown")->isEnabled(), c.downEnabled);
        auto* up = card.findChild<QToolButton*>("volumeUp");
        EXPECT_EQ(up->isEnabled(), c.upEnabled);
        // Qt ignores a click on a disabled button, so at 20 dB nothing is reported.
        up->click();
        EXPECT_EQ(reported, c.afterUp);
    }
}

TEST_F(MediaItemCardTest, DurationDialogReadsOnlyPointDecimals)
{
    struct Case {
        const char* text;
        std::optional<qint64> reported;
    };
    // Seconds go in and milliseconds come out, held between 100 ms and one hour: 0.01 s would be
    // 10 ms and becomes 100, and 5000 s becomes 3,600,000 ms. A comma or a zero reports nothing;
    // zero is not raised to the minimum.
    const Case cases[] = {{"7,5", std::nullopt}, {"7.5", 7500}, {"0.01", 100}, {"5000", 3600000}, {"0", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DurationDialog dialog(0, false);
        EXPECT_EQ(dialog.field()->text(), "4"); // no length yet: 4 s
        dialog.field()->setText(c.text);
        std::optional<qint64> reported;
        QObject::connect(&dialog, &DurationDialog::durationChosen, [&](qint64 ms) { reported = ms; });
        QPushButton* save = nullptr;
        // The button has no object name to search for here, so it is found by its text.
        for (auto* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "Save")
                save = b;
        ASSERT_NE(save, nullptr);
        save->click();
        EXPECT_EQ(reported, c.reported);
        EXPECT_FALSE(dialog.isVisible());
    }
    DurationDialog picture(2500, true);
    EXPECT_EQ(picture.field()->text(), "2.5");
    QStringList presets;
    for (auto* b : picture.findChildren<QPushButton*>("durationPreset"))
        presets << b->text();
    // The order counts too, since the click below takes the first preset and expects half a
    // second.
    EXPECT_EQ(presets, QStringList({"500 ms", "1s", "2s", "3s", "4s", "5s", "10s"}));
    // A preset is written into the field in seconds, so 500 ms appears as 0.5.
    picture.findChildren<QPushButton*>("durationPreset").first()->click();
    EXPECT_EQ(picture.field()->text(), "0.5");
    picture.show();
    saveShot(&picture, "item_duration_dialog");
}

TEST_F(MediaItemCardTest, InformationMatchesTheProbeAndCopies)
{
    // The space in the name checks that the path reaches the probe in one piece.
    const QString path = home.path("probe me.mp4");
    ASSERT_TRUE(mediatools::avClip(path, 2));
    VideoFileItem item(path, "probe me.mp4", 2000, QFileInfo(path).size(), false);
    // The crop is given as x, y, width and height, and the editor row prints it in that order as
    // 0,120 1080×1920.
    item.cropData = CropData{0, 120, 1080, 1920};
    const VideoInfoDialog::Facts facts = testsupport::run(VideoInfoDialog::gather(item));
    // The rows come as a list of label and value pairs. The map finds them by label, and a label
    // that is missing reads as an empty text.
    std::map<QString, QString> file(facts.file.begin(), facts.file.end());
    // Codec names and the sample rate are compared with ffprobe's own answer instead of fixed
    // texts, so they follow whatever the fixture encoded.
    EXPECT_EQ(file["Video Codec"], ffprobeValue(path, "v:0", "codec_name"));
    EXPECT_EQ(file["Resolution"], QString::fromUtf8("320\u00D7180"));
    EXPECT_EQ(file["Audio Codec"], ffprobeValue(path, "a:0", "codec_name"));
    EXPECT_EQ(file["Sample Rate"], ffprobeValue(path, "a:0", "sample_rate") + " Hz");
    EXPECT_FALSE(facts.converted);
    std::map<QString, QString> editor(facts.editor.begin(), facts.editor.end());
    EXPECT_EQ(editor["Crop"], QString::fromUtf8("0,120 1080\u00D71920"));
    EXPECT_EQ(editor["Volume"], "0.0 dB");
    // Counted rather than read, because reading a missing key through the brackets would insert
    // it. A clip has its resolution in the file block, a picture in the editor block.
    EXPECT_EQ(editor.count("Resolution"), 0u);

    VideoInfoDialog dialog(facts, false);
    dialog.copyToClipboard();
    const QString copied = QGuiApplication::clipboard()->text();
    // The editor block comes first and opens with the name; the file block follows after an empty
    // line or another row.
    EXPECT_TRUE(copied.startsWith("=== EDITOR ===\nName: probe me.mp4\n"));
    EXPECT_TRUE(copied.contains("\n=== FILE ===\n"));
    EXPECT_TRUE(copied.contains("Video Codec: h264"));
    // Every row reads, its label whole, in either appearance.
    for (const bool dark : {false, true}) {
        const auto look = testsupport::appearance(dark);
        VideoInfoDialog shown(facts, false);
        shown.show();
        // The labels get their final sizes once the dialog is shown and laid out, so this must
        // come before looking for cut texts.
        testsupport::settle();
        const QStringList cut = testsupport::cutLabels(&shown);
        EXPECT_TRUE(cut.isEmpty()) << (dark ? "dark: " : "light: ") << cut.join(QStringLiteral(", ")).toStdString();
        testsupport::expectReadable(&shown, dark ? "item_info_dialog_dark" : "item_info_dialog");
    }

    // A picture's copy text is the editor block alone.
    VideoFileItem picture("/nowhere/p.png", "p.png", 0, 10, true);
    const auto pictureFacts = testsupport::run(VideoInfoDialog::gather(picture));
    EXPECT_TRUE(pictureFacts.file.empty());
    const QString text = VideoInfoDialog::copyText(pictureFacts);
    EXPECT_TRUE(text.contains("Resolution: ?\u00D7?"));
    EXPECT_FALSE(text.contains("Volume"));
    // One heading has the marks on both sides, so a count of two means exactly one block.
    EXPECT_EQ(text.count("==="), 2);
}

TEST_F(MediaItemCardTest, ClipPlayerPlaysToTheEndAndShowsWhyItCannot)
{
    // Takes milliseconds and writes minutes without padding and seconds with two digits. There is
    // no hour part, so 75 minutes stay 75:00.
    EXPECT_EQ(VideoPlayerScreen::formatClock(7000), "0:07");
    EXPECT_EQ(VideoPlayerScreen::formatClock(92000), "1:32");
    EXPECT_EQ(VideoPlayerScreen::formatClock(75 * 60000), "75:00");
    // A backslash counts as a separator on any platform, so a Windows path gives its bare file
    // name as well.
    EXPECT_EQ(VideoPlayerScreen::fileNameOf("C:\\clips\\a.mp4"), "a.mp4");

    const QString path = home.path("three.mp4");
    ASSERT_TRUE(mediatools::avClip(path, 3));
    VideoPlayerScreen player(path);
    player.resize(800, 600);
    player.show();
    ASSERT_TRUE(waitUntil([&] { return player.isReady(); }, 20000));
    // Being ready does not yet mean that a picture has been decoded, so the first frame is awaited
    // separately.
    ASSERT_TRUE(waitUntil([&] { return !player.controller()->currentFrame().isNull(); }, 20000));
    EXPECT_EQ(player.lengthText(), "0:03");
    // Lets the clip run for a moment so that the picture is taken during play, well before the end
    // at 3 s.
    testsupport::spin(600);
    saveShot(&player, "clip_player_playing");
    ASSERT_TRUE(waitUntil([&] { return player.controller()->isCompleted(); }, 20000));
    EXPECT_TRUE(player.errorText().isEmpty()) << player.errorText().toStdString();

    const QString broken = home.path("broken.mp4");
    // The file exists and has a size but holds no media, so the error comes from opening it and
    // not from a missing path.
    testsupport::writeFile(broken, QByteArray(2048, 'x'));
    VideoPlayerScreen failed(broken);
    failed.resize(800, 600);
    failed.show();
    ASSERT_TRUE(waitUntil([&] { return !failed.errorText().isEmpty(); }, 20000));
    // Just the opening sentence is fixed; the text after it may vary with the reason for the
    // failure.
    EXPECT_TRUE(failed.errorText().startsWith("This video cannot be played."));
    EXPECT_FALSE(failed.isReady());
    saveShot(&failed, "clip_player_failed");
}

} // namespace
