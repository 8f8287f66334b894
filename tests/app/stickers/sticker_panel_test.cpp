// The step sticker panel on its own (a step in memory, recorded callbacks): copying and
// pasting through the in-process clipboard with unique ids, moving and deleting with
// the selection kept on the same sticker, adding pictures and texts, the card texts,
// the settings' coupled timing sliders and the animation sheet's pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSlider>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <fstream>
#include <set>

#include "app/config/app_theme.h"
#include "app/models/step_data.h"
#include "app/widgets/sticker_edit_panel/sticker_row_card.h"
#include "sticker_test_step.h"
#include "app/models/video_file_item.h"
#include "app/widgets/overlay_panel_seams.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/sticker_edit_panel/animation_picker_sheet.h"
#include "app/widgets/sticker_edit_panel/sticker_clipboard.h"
#include "app/widgets/sticker_edit_panel/sticker_edit_panel.h"
#include "app/widgets/sticker_edit_panel/sticker_settings_area.h"
#include "app/widgets/sticker_edit_panel/sticker_timing.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/unified_picker_sheet.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"

namespace {

// A panel is opened on a step held by the fixture and reaches it through callbacks, so a test
// calls a panel method or clicks a button and then reads the step, the selection, the change count
// and the notices. The clipboard and the seams belong to the whole process and are cleared on both
// sides of a test. The tests without this fixture check the card, the timing rules and the
// animation sheet directly.
class StickerPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        StickerClipboard::clearForTesting();
        OverlayPanelSeams::reset();
        StickerPanelSeams::reset();
        // Set after the resets, which would otherwise remove it again.
        OverlayPanelSeams::current().notice = [this](QWidget*, QString text, int) { toasts << text; };
        for (const char* id : {"a", "b", "c"})
            step.stickers.push_back(stickerTestText(QString::fromLatin1(id), QStringLiteral("Text ") + QString::fromLatin1(id)));
    }
    void TearDown() override
    {
        // The panel goes first because its callbacks point into this fixture.
        panel.reset();
        StickerClipboard::clearForTesting();
        OverlayPanelSeams::reset();
        StickerPanelSeams::reset();
    }
    StickerEditPanel& open()
    {
        StickerPanelInputs in;
        // The return type is spelled out because a lambda would otherwise return a copy, and the
        // panel's edits would miss the fixture's step.
        in.step = [this]() -> StepData& { return step; };
        // Collected anew at each call, so stickers pasted a moment ago count as used.
        in.usedIds = [this] {
            std::set<QString> ids;
            for (const StickerItem& s : step.stickers)
                ids.insert(s.id);
            return ids;
        };
        in.stepDurationSec = [] { return 10.0; };
        // The selection lives outside the panel, which reads it here and changes it through
        // onSelect.
        in.selectedIndex = [this] { return selected; };
        in.onChanged = [this] { ++changes; };
        in.onSelect = [this](std::optional<int> i) { selected = i; };
        panel = std::make_unique<StickerEditPanel>(std::move(in));
        panel->resize(480, 800);
        return *panel;
    }
    QStringList ids() const
    {
        QStringList out;
        for (const StickerItem& s : step.stickers)
            out << s.id;
        return out;
    }

    testsupport::IsolatedHome home;
    StepData step = stickerTestStep();
    std::optional<int> selected;
    // Counts calls of onChanged, not changed stickers.
    int changes = 0;
    QStringList toasts;
    std::unique_ptr<StickerEditPanel> panel;
};

TEST_F(StickerPanel, CopyAllAndPasteTwiceGivesSixStickersWithDistinctIds)
{
    StickerEditPanel& p = open();
    EXPECT_FALSE(p.findChild<QToolButton*>(QStringLiteral("stickerPaste"))); // empty clipboard
    p.findChild<QToolButton*>(QStringLiteral("stickerCopyAll"))->click();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("3 stickers copied")});
    // Copying leaves the step as it was, so no change is reported.
    EXPECT_EQ(changes, 0);
    // Looked up after the copy, because the button does not exist while the clipboard is empty.
    auto* paste = p.findChild<QToolButton*>(QStringLiteral("stickerPaste"));
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->toolTip(), QStringLiteral("Paste 3 stickers"));

    p.pasteStickers();
    // With no pause between the calls, ids made from the clock alone would repeat.
    p.pasteStickers(); // in the same millisecond as the first
    ASSERT_EQ(step.stickers.size(), 9u); // six new ones after the three
    const QStringList all = ids();
    // A set drops duplicates, so nine entries mean nine different ids.
    EXPECT_EQ(std::set<QString>(all.begin(), all.end()).size(), 9u) << all.join(QLatin1Char(',')).toStdString();
    // Index 4 is the second sticker of the first paste (3 + 1), so the order is kept. The copy
    // still names the original's picture file.
    EXPECT_EQ(step.stickers[4].text, QStringLiteral("Text b"));
    EXPECT_EQ(step.stickers[4].pngPath, QStringLiteral("/p/b.png"));
    EXPECT_EQ(toasts.last(), QStringLiteral("3 stickers pasted"));
    // One report per paste, not one per sticker.
    EXPECT_EQ(changes, 2);

    // A pasted copy is its own record: editing it reaches neither the original nor
    // the next paste.
    step.stickers[3].text = QStringLiteral("edited");
    step.stickers[3].posX = 0.1;
    EXPECT_EQ(step.stickers[0].text, QStringLiteral("Text a"));
    // Called directly, the clipboard hands back copies and leaves the step alone.
    const std::vector<StickerItem> again = StickerClipboard::paste({});
    EXPECT_EQ(again[0].text, QStringLiteral("Text a"));
    EXPECT_EQ(again[0].posX, 0.5);
}

TEST_F(StickerPanel, PasteGoesThroughTheStoredForm)
{
    step.stickers[0].inDelay = 2; // left out of the stored form in "default" mode
    step.stickers[0].stayTime = 6;
    // Loop mode does store its cycle, which sets it apart from the first sticker.
    step.stickers[1].displayMode = QStringLiteral("loop");
    step.stickers[1].repeatTime = 7;
    StickerClipboard::copy(step.stickers);
    const std::vector<StickerItem> copies = StickerClipboard::paste({});
    EXPECT_EQ(copies[0].inDelay, 0);
    // The stay time of 6 is not stored in "default" mode either, so the copy reads back the
    // default of 3.
    EXPECT_EQ(copies[0].stayTime, 3);
    EXPECT_EQ(copies[1].repeatTime, 7);
}

TEST_F(StickerPanel, MovingAndDeletingKeepTheSelectionOnTheSameSticker)
{
    StickerEditPanel& p = open();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::optional<int> selectedBefore;
        std::optional<int> selectedAfter;
        QString selectedId;
    };
    // The second argument of moveSticker is the direction, +1 down and -1 up. The first two cases
    // swap the same pair from either side, so b ends at index 2 both times. Deleting above the
    // selection lowers it by one (2 to 1), and deleting the selected sticker clears it.
    const Case cases[] = {
        {"selected last-but-one moves down", [&] { p.moveSticker(1, 1); }, 1, 2, QStringLiteral("b")},
        {"the one below the selection moves up", [&] { p.moveSticker(2, -1); }, 1, 2, QStringLiteral("b")},
        {"last cannot move down", [&] { p.moveSticker(2, 1); }, 2, 2, QStringLiteral("c")},
        {"delete above the selection", [&] { p.deleteSticker(0); }, 2, 1, QStringLiteral("c")},
        {"delete below the selection", [&] { p.deleteSticker(2); }, 1, 1, QStringLiteral("b")},
        {"delete the selection", [&] { p.deleteSticker(1); }, 1, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases reordered or shortened the list, so a new one is set up for each.
        step.stickers = {stickerTestText("a", "A"), stickerTestText("b", "B"), stickerTestText("c", "C")};
        selected = c.selectedBefore;
        // The step and selection were replaced behind the panel's back, so it has to catch up
        // before it acts.
        p.sync();
        c.act();
        EXPECT_EQ(selected, c.selectedAfter);
        if (selected) {
            // The index alone could be right by chance; the id shows that it is still the same
            // sticker.
            EXPECT_EQ(step.stickers[size_t(*selected)].id, c.selectedId);
        }
    }
}

TEST_F(StickerPanel, AddsKeptPicturesAndBuiltTextsWithFreshIds)
{
    const QString picked = home.path("pick.png");
    QImage(20, 10, QImage::Format_ARGB32).save(picked);
    // Captures of a coroutine lambda live in the lambda object and not in the coroutine's frame,
    // so this seam must stay installed until the task has ended.
    OverlayPanelSeams::current().pickMedia = [picked](QWidget*, PickerMode mode, bool multiple) -> QCoro::Task<std::vector<VideoFileItem>> {
        EXPECT_EQ(mode, PickerMode::imageOnly);
        EXPECT_FALSE(multiple);
        VideoFileItem item;
        item.path = picked;
        co_return std::vector<VideoFileItem>{item};
    };
    StickerPanelSeams::current().openTextBuilder = [](QWidget*, std::optional<StickerItem>) -> QCoro::Task<std::optional<StickerItem>> {
        co_return stickerTestText(QStringLiteral("a"), QStringLiteral("Same id as the first")); // collides
    };
    StickerEditPanel& p = open();
    // The tasks run one after the other, so the picture lands at index 3 and the text at index 4.
    testsupport::run(p.addImage());
    testsupport::run(p.addText());
    ASSERT_EQ(step.stickers.size(), 5u);
    const StickerItem& image = step.stickers[3];
    EXPECT_EQ(image.type, QStringLiteral("image"));
    ASSERT_TRUE(image.imagePath);
    EXPECT_TRUE(QFileInfo(*image.imagePath).isFile());
    EXPECT_EQ(image.scale, 0.2);
    EXPECT_EQ(image.displayMode, QStringLiteral("default"));
    const QStringList all = ids();
    // The builder answered with the id "a", which the first sticker already has, so the panel must
    // have given the new text another one.
    EXPECT_EQ(std::set<QString>(all.begin(), all.end()).size(), 5u);
    EXPECT_EQ(changes, 2);
}

TEST_F(StickerPanel, CardTexts)
{
    StickerItem s = stickerTestText("x", QString(30, QLatin1Char('a')));
    EXPECT_EQ(StickerEditPanel::cardTitle(s), QString(30, QLatin1Char('a')));
    // One character over the limit: the first 30 are kept and three dots are added, so a cut title
    // is 33 characters long.
    s.text = QString(31, QLatin1Char('a'));
    EXPECT_EQ(StickerEditPanel::cardTitle(s), QString(30, QLatin1Char('a')) + QStringLiteral("..."));
    EXPECT_EQ(StickerEditPanel::cardSubtitle(s), QStringLiteral("Plain text"));
    // Active effects are joined with a plus and the mode follows. The "default" mode above is not
    // named.
    s.outlineEnabled = s.is3D = true;
    s.displayMode = QStringLiteral("loop");
    EXPECT_EQ(StickerEditPanel::cardSubtitle(s), QStringLiteral("Outline + 3D · Loop"));
    // The name is split at backslashes too, which Qt's own path functions do not do outside
    // Windows.
    const StickerItem image = StickerEditPanel::newImageSticker("i", QStringLiteral("C:\\pics\\logo.png"));
    EXPECT_EQ(StickerEditPanel::cardTitle(image), QStringLiteral("logo.png"));
    EXPECT_EQ(StickerEditPanel::cardSubtitle(image), QStringLiteral("Image sticker"));
    EXPECT_EQ(StickerEditPanel::toastText(1, QStringLiteral("copied")), QStringLiteral("1 sticker copied"));
}

// A move arrow that cannot move (up on the first card, down on the last) looks dimmed:
// its glyph is much fainter than the one that can, in both appearances.
TEST(StickerCardArrows, TheArrowThatCannotMoveIsDimmed)
{
    // The theme is shared by the whole process, so the one found here is put back at the end.
    const ThemeData before = AppTheme::current();
    // Measures how far the strongest pixel of the button differs in grey from its background,
    // taken from the pixel at (1, 1). The absolute difference makes it work for light glyphs on
    // dark as well as dark on light.
    const auto strength = [](QToolButton* b) {
        const QImage img = b->grab().toImage();
        const int ground = qGray(img.pixel(1, 1));
        int most = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                most = std::max(most, std::abs(qGray(img.pixel(x, y)) - ground));
        return most;
    };
    for (bool dark : {false, true}) {
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        StickerItem s;
        s.text = QStringLiteral("Hi");
        // Built after the theme is applied and destroyed at the end of the turn, so no card
        // carries over from one appearance to the next.
        QWidget host;
        // Card 0 of 2: there is nothing above it, but one card below.
        QWidget* card = StickerRowCard::build(s, 0, 2, false, {}, &host);
        host.resize(600, 80);
        card->resize(600, 70);
        host.show();
        auto* up = card->findChild<QToolButton*>(QStringLiteral("stickerUp"));
        auto* down = card->findChild<QToolButton*>(QStringLiteral("stickerDown"));
        ASSERT_TRUE(up && down);
        ASSERT_FALSE(up->isEnabled());
        ASSERT_TRUE(down->isEnabled());
        // In whole numbers this asks for less than 60 percent: if the enabled arrow differs by
        // 200, the disabled one must stay below 120.
        EXPECT_LT(strength(up) * 10, strength(down) * 6) << (dark ? "dark" : "light");
    }
    AppTheme::apply(before);
}

TEST(StickerTiming, CoupledSlidersOnATenSecondStep)
{
    using F = StickerTimingSlider::Field;
    StickerItem once;
    once.displayMode = QStringLiteral("once");
    const auto sliders = StickerTiming::displaySliders(once, 10);
    ASSERT_EQ(sliders.size(), 2u);
    // The delay stops half a second before the end of the step so that the sticker can still
    // appear.
    EXPECT_EQ(sliders[0].max, 9.5);
    // 9.5 / 0.5 gives 19 stops.
    EXPECT_EQ(sliders[0].divisions, 19);
    StickerTiming::apply(once, F::inDelay, 8, 10);
    // A delay of 8 in a step of 10 leaves 2 seconds, so the stay time is cut to fit.
    EXPECT_EQ(once.stayTime, 2);
    EXPECT_EQ(StickerTiming::caption(once, 10), QStringLiteral("8.0s → 10.0s / 10.0s"));

    StickerItem loop;
    loop.displayMode = QStringLiteral("loop");
    StickerTiming::apply(loop, F::stayTime, 4.5, 10);
    EXPECT_EQ(loop.repeatTime, 5); // 0.5 s off is enough
    StickerTiming::apply(loop, F::stayTime, 5.0, 10);
    // Staying 5.0 in a cycle of 5 would leave no gap, so the cycle is pushed to 5.0 + 0.5.
    EXPECT_EQ(loop.repeatTime, 5.5);
    EXPECT_EQ(StickerTiming::caption(loop, 10), QStringLiteral("5.0s on, 0.5s off, 5.5s cycle"));

    // Stops: round(range / 0.5) within 1..120.
    EXPECT_EQ(StickerTiming::divisionsFor(0.5, 0.6), 1);
    // 100 / 0.5 would be 200 stops, so the upper limit applies. In the line before, 0.1 / 0.5
    // rounds to 0 and the lower limit applies.
    EXPECT_EQ(StickerTiming::divisionsFor(0, 100), 120);
    const StickerTimingSlider inDur{QStringLiteral("In dur"), F::inAnimDuration, 0.1, 2.0, 4};
    // The range of 1.9 in four parts gives steps of 0.475, and 0.1 + 0.475 is 0.575.
    EXPECT_DOUBLE_EQ(StickerTiming::stopValue(inDur, 1), 0.575);

    StickerItem at;
    at.posX = 0.86;
    at.posY = 0.12;
    // A cell lights up when the sticker is close to it, so no exact match is needed, but 0.8 below
    // is already too far off.
    EXPECT_TRUE(StickerTiming::gridCellLit(at, 0, 2)); // "TR"
    at.posX = 0.8;
    EXPECT_FALSE(StickerTiming::gridCellLit(at, 0, 2));
    at.scale = 0.125;
    // 12.5 percent is rounded up.
    EXPECT_EQ(StickerTiming::sizeSummary(at), QStringLiteral("13%"));
}

TEST_F(StickerPanel, SettingsSlidersWriteTheSelectedSticker)
{
    step.stickers[1].displayMode = QStringLiteral("once");
    // Set before the panel opens, so that its settings show this sticker.
    selected = 1;
    StickerEditPanel& p = open();
    // Open "Display" as a click on its header does.
    auto* header = p.findChild<TapArea*>(QStringLiteral("stickerSection_display"));
    ASSERT_TRUE(header);
    header->tap();
    // The section's content may be built after the tap has returned, so the slider is looked up
    // anew on each poll.
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.findChild<QSlider*>(QStringLiteral("stickerTiming_Delay")) != nullptr; }, 5000));
    EXPECT_EQ(p.openSection(), QStringLiteral("display"));
    auto* delay = p.findChild<QSlider*>(QStringLiteral("stickerTiming_Delay"));
    // A QSlider holds whole numbers, so its value counts stops of half a second: 19 stands for 9.5
    // s.
    EXPECT_EQ(delay->maximum(), 19);
    delay->setValue(16); // 8.0 s
    EXPECT_EQ(step.stickers[1].inDelay, 8);
    // The slider goes through the same coupling as the timing rules: 10 - 8 leaves 2.
    EXPECT_EQ(step.stickers[1].stayTime, 2);
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("stickerTimingCaption"))->text(), QStringLiteral("8.0s → 10.0s / 10.0s"));
    // How often a single slider move reports a change is left open.
    EXPECT_GE(changes, 1);
}

TEST(AnimationPicker, TilesShowTheirGifsWithTheSlidesSwapped)
{
    QWidget host;
    host.resize(800, 900);
    BottomSheet* sheet = AnimationPickerSheet::build(&host, QStringLiteral("slideleft"));
    // The anchored pattern counts the tiles themselves and leaves out the frames around them,
    // whose names begin with "animationTileFrame_".
    EXPECT_EQ(sheet->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^animationTile_\\d+$"))).size(), 26);
    auto* slideLeft = sheet->findChild<QWidget*>(QStringLiteral("animationTile_4"));
    ASSERT_TRUE(slideLeft);
    EXPECT_TRUE(slideLeft->property("current").toBool());
    const QString gif = slideLeft->findChild<QLabel*>(QStringLiteral("animationPicture"))->property("gif").toString();
    // The picture for "slideleft" is the file named after the opposite slide. The swap is
    // intended, so matching the names up would show the wrong movement.
    EXPECT_TRUE(gif.endsWith(QStringLiteral("output_slideright.gif"))) << gif.toStdString();
    EXPECT_EQ(AnimationPickerSheet::idOfTile(0), QStringLiteral("none"));
    EXPECT_EQ(AnimationPickerSheet::idOfTile(4), QStringLiteral("slideleft"));
    // Four columns 6 px apart, also on a wide sheet; rows 6 px apart; tiles a little
    // taller than wide.
    host.show();
    sheet->show();
    // Layouts settle while events are processed; before that the positions read below would not be
    // final.
    QApplication::processEvents();
    const auto tile = [&](int i) {
        auto* frame = sheet->findChild<QWidget*>(QStringLiteral("animationTileFrame_%1").arg(i));
        // Positions are mapped to the sheet so that frames can be compared whatever their direct
        // parents are.
        return QRect(frame->mapTo(sheet, QPoint(0, 0)), frame->size());
    };
    // QRect::right() is the last pixel inside, hence the extra 1: a tile ending at 99 and the next
    // starting at 106 are 106 - 99 - 1 = 6 apart. bottom() works the same way.
    EXPECT_EQ(tile(1).left() - tile(0).right() - 1, 6);
    EXPECT_EQ(tile(3).left() - tile(2).right() - 1, 6);
    EXPECT_EQ(tile(4).top() - tile(0).bottom() - 1, 6);
    // With four columns, tile 4 begins the second row right under tile 0.
    EXPECT_EQ(tile(4).left(), tile(0).left());
    // The tolerance leaves room for sizes rounded to whole pixels.
    EXPECT_NEAR(double(tile(0).width()) / tile(0).height(), 0.85, 0.02);
    // Deleting a QObject also takes it off its parent's list, so the host does not delete it a
    // second time.
    delete sheet;
}

} // namespace
