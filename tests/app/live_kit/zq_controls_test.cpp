// The desk kit's controls: they report the user's action and change nothing until the
// owner sets the new value; missing callbacks disable; sizes the panels rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/config/live_palette.h"
#include "app/config/theme_mode.h"
#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_action_grid.h"
#include "app/widgets/desk/zq_action_tile.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_color_row.h"
#include "app/widgets/desk/zq_dialog.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_field.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_text.h"
#include "support/event_wait.h"
#include "support/run_task.h"

namespace {

// Works the desk controls through real mouse and key events and checks them with signal spies,
// geometry and grabbed pixels. In the interactive tests the control signals what the user asked
// for and keeps its old value, then the test plays the owner and sets the new one. Expected
// colours come from the kit that applies to the widget, and kitPixel() reads the painted ones,
// scaling a logical point by the device pixel ratio. Dialogs and sheets give a pending task, which
// is run for its value after something has closed the overlay. The palette mode is shared by the
// whole process, so the test that changes it puts it back.
QColor kitPixel(QWidget* w, QPoint at)
{
    return w->grab().toImage().pixelColor(at * w->devicePixelRatioF());
}

TEST(ZqControls, SwitchAsksForTheOppositeAndWaitsForTheOwner)
{
    QWidget host;
    auto* sw = new ZqSwitch(false, &host);
    auto* row = new ZqSwitchRow(QStringLiteral("Record program"), true, &host);
    // With a height of 26, the clicks at (10, 13) land halfway down near the left edge, on the
    // label and not on the switch.
    row->setGeometry(0, 40, 200, 26);
    host.show();
    QSignalSpy spy(sw, &ZqSwitch::toggled);
    QSignalSpy rowSpy(row, &ZqSwitchRow::toggled);
    QTest::mouseClick(sw, Qt::LeftButton);
    // The signal carries the value asked for, true from false, while the switch still shows false
    // until the owner calls setValue().
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(sw->value());
    sw->setValue(true);
    EXPECT_TRUE(sw->value());
    // A tap anywhere on the row, the label too.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 13));
    ASSERT_EQ(rowSpy.count(), 1);
    // The row starts on, so a tap asks for false and the row stays on.
    EXPECT_FALSE(rowSpy.at(0).at(0).toBool());
    EXPECT_TRUE(row->value());

    // No one to call: dimmed to 40 % and deaf, the row with it.
    sw->setEnabled(false);
    row->setEnabled(false);
    QTest::mouseClick(sw, Qt::LeftButton);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 13));
    // Still one each: the clicks on the disabled controls were dropped, and the owner's
    // setValue(true) above did not report itself as a user's toggle.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(rowSpy.count(), 1);
    EXPECT_DOUBLE_EQ(sw->paintOpacity(), 0.4);
    // Disabling the row must reach the switch inside it, or the row would be deaf but look live.
    EXPECT_DOUBLE_EQ(row->switchView()->paintOpacity(), 0.4);
}

TEST(ZqControls, OffTrackFollowsThePanelLuminance)
{
    const ZqColors& light = ZqColors::light();
    const ZqColors& dark = ZqColors::dark();
    // offTrack() takes the two colours and no widget, so both kits can be checked without changing
    // the mode. On the light panel the control colour serves as it is; on the dark one a fixed
    // opaque colour replaces it.
    EXPECT_EQ(ZqSwitch::offTrack(light.panel, light.control), light.control);
    EXPECT_EQ(ZqSwitch::offTrack(dark.panel, dark.control), 0xFF3A4459u);
}

TEST(ZqControls, DisabledButtonsAndTilesKeepTheirColoursDimmed)
{
    QWidget host;
    auto* both = new ZqButton(QStringLiteral("Go live"), &host);
    // Primary and danger together give a red fill with white words. Danger alone, on the next
    // button, shows as red words and a red border.
    both->setPrimary(true);
    both->setDanger(true);
    auto* danger = new ZqButton(QStringLiteral("Delete"), &host);
    danger->setDanger(true);
    auto* tile = new ZqActionTile(ZqIcon::Glyph::mic, QStringLiteral("Mute"), &host);
    const ZqColors& c = ZqColors::of(&host);
    // The kit's red under white words (both kits: PrimaryRedCarriesWhiteWordsInEitherKit).
    const QColor red = both->fillColor();
    EXPECT_GE(AppTheme::contrast(red, Qt::white), 4.5);
    EXPECT_EQ(both->labelColor(), QColor(Qt::white));
    EXPECT_EQ(danger->labelColor(), ZqText::color(c.redText));
    EXPECT_EQ(danger->borderColor(), ZqText::color(c.redText));
    EXPECT_EQ(both->sizeHint().height(), 28);
    // The size hint must follow at once, from 28 to 24 high.
    both->setSmall(true);
    EXPECT_EQ(both->sizeHint().height(), 24);

    QSignalSpy clicks(both, &QAbstractButton::clicked);
    QSignalSpy tileClicks(tile, &QAbstractButton::clicked);
    both->setEnabled(false);
    tile->setEnabled(false);
    host.show();
    QTest::mouseClick(both, Qt::LeftButton);
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(tileClicks.count(), 0);
    // The button and the tile dim by different amounts, 0.45 and 0.4.
    EXPECT_DOUBLE_EQ(both->paintOpacity(), 0.45);
    EXPECT_DOUBLE_EQ(tile->paintOpacity(), 0.4);
    // Dimming comes from the paint opacity alone; the fill colour stays the one read before
    // disabling.
    EXPECT_EQ(both->fillColor(), red);
}

// The kit's red carries white words with room for their antialiased strokes: the dark
// kit's bright red (3.8:1 under white) is toned down and the light kit's (5.0:1) a shade,
// in its own hue and only as far as the words need.
TEST(ZqControls, PrimaryRedCarriesWhiteWordsInEitherKit)
{
    const ThemeMode was = LivePalette::currentMode();
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        // The mode is set before the button is made, and the assertion on isDark() below confirms
        // that the button sees the kit under test.
        LivePalette::followMode(mode);
        ZqButton button(QStringLiteral("Go live"));
        button.setPrimary(true);
        const ZqColors& c = ZqColors::of(&button);
        const bool dark = mode == ThemeMode::dark;
        ASSERT_EQ(c.isDark(), dark);
        const QColor red = button.fillColor();
        const QColor kitRed = ZqText::color(c.red);
        const double contrast = AppTheme::contrast(red, Qt::white);
        EXPECT_GE(contrast, 4.5) << dark;
        // Hue runs from 0 to 1 in a circle, so the shorter way round counts. For hues 0.995 and
        // 0.005 the plain difference is 0.99, but 1 - 0.99 leaves 0.01, which passes as the same
        // red.
        const double hueStep = std::abs(red.hueF() - kitRed.hueF());
        EXPECT_LT(std::min(hueStep, 1.0 - hueStep), 0.02) << "the same red, the hue circle wrapping at 0; dark " << dark;
        // With the lower bound of 4.5 this holds the toned red in a narrow band; a red darkened
        // without limit would pass the first check but fail here.
        EXPECT_LT(contrast, 5.8) << "the red is toned further than its words need; dark " << dark;
        EXPECT_LT(red.lightnessF(), kitRed.lightnessF()) << "the red is not toned down; dark " << dark;
        if (dark) {
            // Confirms the premise: if the dark kit's own red reached 4.5, this case would no
            // longer show that toning is needed.
            EXPECT_LT(AppTheme::contrast(kitRed, Qt::white), 4.5) << "the dark kit's red needs no toning";
        }
    }
    LivePalette::followMode(was);
}

TEST(ZqControls, ActionGridCutsRowsOfEqualCells)
{
    ZqActionGrid grid(3);
    std::vector<ZqActionTile*> tiles;
    // Five labels for three columns leave the second row one short, and the long third label tests
    // that a text does not widen its own cell.
    const char* labels[] = {"Cut", "Fade", "A much longer label here", "Wipe", "Zoom"};
    for (const char* l : labels) {
        tiles.push_back(new ZqActionTile(ZqIcon::Glyph::play, QString::fromLatin1(l)));
        grid.addChild(tiles.back());
    }
    grid.resize(302, grid.heightForWidth(302));
    grid.show();
    EXPECT_EQ(grid.rows(), 2);
    // Two rows of 26 with a gap of 4 make 56.
    EXPECT_EQ(grid.heightForWidth(302), 26 + 4 + 26);
    const int cell = tiles[0]->width();
    // The width left after the gaps need not divide evenly by three, so cells may differ by a
    // pixel.
    for (ZqActionTile* t : tiles)
        EXPECT_NEAR(t->width(), cell, 1);
    // Tiles fill row by row: the fourth stands under the first and the fifth under the second.
    EXPECT_EQ(tiles[3]->x(), tiles[0]->x());
    EXPECT_EQ(tiles[4]->x(), tiles[1]->x());
    EXPECT_EQ(tiles[3]->y(), 26 + 4);
    // The empty third cell of the second row is where the third column is.
    EXPECT_NEAR(tiles[2]->x() + cell, 302, 1);

    ZqActionGrid none(3);
    // With no tiles the grid takes no height at all, not even a gap.
    EXPECT_EQ(none.heightForWidth(300), 0);
}

TEST(ZqControls, SegmentedReportsEveryTapAndSelectsOnlyAMatch)
{
    // The starting value 9 matches none of the options 1 to 3, so nothing is selected and the
    // index is -1.
    ZqSegmented seg({{1, QStringLiteral("Stretch")}, {2, QStringLiteral("Fit")}, {3, QStringLiteral("Fill")}}, 9);
    seg.resize(240, seg.sizeHint().height());
    seg.show();
    EXPECT_EQ(seg.selectedIndex(), -1);
    QSignalSpy spy(&seg, &ZqSegmented::tapped);
    QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(1).center());
    // The tap was reported but selected nothing; that waits for the owner's setValue(2), which
    // selects index 1.
    EXPECT_EQ(seg.selectedIndex(), -1);
    seg.setValue(2);
    EXPECT_EQ(seg.selectedIndex(), 1);
    QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(1).center());
    // The second tap hit the segment already selected and is reported all the same. Both signals
    // carry the option's value, 2, and not its index, 1.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
    EXPECT_EQ(seg.segmentRect(0).height(), 22);

    seg.setEnabled(false);
    QTest::mouseClick(&seg, Qt::LeftButton, {}, seg.segmentRect(0).center());
    EXPECT_EQ(spy.count(), 2);
}

TEST(ZqControls, ChipsDrawEveryChipTheOwnerCallsOn)
{
    ZqChips chips({{QStringLiteral("cam"), QStringLiteral("Camera")},
                   {QStringLiteral("scr"), QStringLiteral("Screen")},
                   {QStringLiteral("clip"), QStringLiteral("Clip")}});
    // The owner's function is asked per chip value, so two chips can be on at once. Here "cam" and
    // "clip" are on and "scr" is off.
    chips.setIsOn([](const QVariant& v) { return v.toString() != QLatin1String("scr"); });
    chips.resize(300, 60);
    chips.show();
    const ZqColors& c = ZqColors::of(&chips);
    const QList<QWidget*> list = chips.chips();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->height(), 22);
    // The point is halfway down the 22 px chip and 3 px in from its left edge, so it reads the
    // fill and not the label.
    EXPECT_EQ(kitPixel(list[0], {3, 11}), ZqText::color(c.accentFill));
    EXPECT_EQ(kitPixel(list[2], {3, 11}), ZqText::color(c.accentFill));
    EXPECT_EQ(kitPixel(list[1], {3, 11}), ZqText::color(c.panel));
    QSignalSpy spy(&chips, &ZqChips::tapped);
    QTest::mouseClick(list[1], Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the chip's value, not the label "Screen" that the user sees.
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("scr"));
}

TEST(ZqControls, SliderReportsMovesWhileHeldAndTheEndOnceAndKeysReportBoth)
{
    ZqSliderRow row(QStringLiteral("Volume"), 0.5, 0.0, 1.0);
    row.setValueText(QStringLiteral("50%"));
    row.resize(300, 28);
    row.show();
    QSignalSpy changed(&row, &ZqSliderRow::changed);
    QSignalSpy ended(&row, &ZqSliderRow::changeEnd);
    QSlider* s = row.slider();
    s->setFocus();
    // One key press is a whole change by itself, so it gives both signals with the same value: 0.5
    // plus one step of 0.01.
    QTest::keyClick(s, Qt::Key_Right);
    ASSERT_EQ(changed.count(), 1);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_NEAR(changed.at(0).at(0).toDouble(), 0.51, 1e-9);
    EXPECT_EQ(ended.at(0).at(0).toDouble(), changed.at(0).at(0).toDouble());

    changed.clear();
    ended.clear();
    const int y = s->height() / 2;
    // The press near the left end already moves the value, so it gives the first change and the
    // drag to the middle at least one more. The end waits for the release.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(12, y));
    // The held left button in the event is what makes this move a drag; the button field stays
    // empty because a move presses nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(s->width() / 2.0, y), s->mapToGlobal(QPointF(s->width() / 2.0, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &move);
    EXPECT_GE(changed.count(), 2);
    EXPECT_EQ(ended.count(), 0);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() / 2, y));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_NEAR(ended.at(0).at(0).toDouble(), 0.5, 0.01);

    // Out of range shows at the nearest end; divisions snap.
    row.setValue(7.0);
    // 7.0 is beyond the range of 0 to 1, so the row shows 1.0 and the handle stands at its
    // maximum.
    EXPECT_EQ(row.shownValue(), 1.0);
    EXPECT_EQ(s->value(), s->maximum());
    // From here the slider counts divisions. 0.3 of the range is 1.2 of the 4 steps, which snaps
    // to 1.
    row.setDivisions(4);
    row.setValue(0.3);
    EXPECT_EQ(s->value(), 1);
}

TEST(ZqControls, ColorRowSelectsExactMatchesOnly)
{
    // The same red stands twice on purpose, since every exact match is marked and not just the
    // first.
    ZqColorRow row({0xFFFF0000, 0xFF00FF00, 0xFFFF0000});
    row.setCustomSwatch(true);
    row.setLabel(QStringLiteral("Fill"));
    row.resize(300, 40);
    row.show();
    const ZqColors& c = ZqColors::of(&row);
    QList<QWidget*> sw = row.swatches();
    // Three colours and the custom swatch, which comes last.
    ASSERT_EQ(sw.size(), 4);
    // The same red at half opacity is a different value, because the comparison includes the alpha
    // byte.
    row.setValue(0x80FF0000);
    EXPECT_NE(kitPixel(sw[0], {0, 9}), ZqText::color(c.accent));
    row.setValue(0xFFFF0000);
    // Column 0 halfway down is the outer edge of the swatch, where a selected one shows the accent
    // colour.
    EXPECT_EQ(kitPixel(sw[0], {0, 9}), ZqText::color(c.accent));
    EXPECT_EQ(kitPixel(sw[2], {0, 9}), ZqText::color(c.accent));
    QSignalSpy picked(&row, &ZqColorRow::picked);
    QSignalSpy custom(&row, &ZqColorRow::customRequested);
    QTest::mouseClick(sw[1], Qt::LeftButton);
    QTest::mouseClick(sw[3], Qt::LeftButton);
    // The fourth swatch asks for a custom colour and must not count as a pick, so only the green
    // one is reported here.
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).value<quint32>(), 0xFF00FF00u);
    EXPECT_EQ(custom.count(), 1);
}

TEST(ZqControls, FieldReportsEditsAndSubmitsAndKeepsItsText)
{
    ZqField field;
    field.setLabel(QStringLiteral("Title"));
    field.setHint(QStringLiteral("Headline"));
    field.show();
    QSignalSpy edited(&field, &ZqField::edited);
    QSignalSpy submitted(&field, &ZqField::submitted);
    QTest::keyClicks(field.lineEdit(), QStringLiteral("Rain"));
    // One report for each of the four typed letters.
    EXPECT_EQ(edited.count(), 4);
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.at(0).at(0).toString(), QStringLiteral("Rain"));
    EXPECT_EQ(field.text(), QStringLiteral("Rain"));
    // A text set by the owner is not an edit.
    field.setText(QStringLiteral("Snow"));
    EXPECT_EQ(edited.count(), 4);

    // A field made for several lines holds a text edit and no line edit, so code that reaches for
    // lineEdit() gets null here. The line break in the text must survive setText() and text().
    ZqField notes(3);
    EXPECT_EQ(notes.lineEdit(), nullptr);
    ASSERT_NE(notes.textEdit(), nullptr);
    notes.setText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(notes.text(), QStringLiteral("one\ntwo"));
}

TEST(ZqControls, StatusViewsTonesAndPlainCallerText)
{
    QWidget host;
    const ZqColors& c = ZqColors::of(&host);
    ZqTag soft(QStringLiteral("ON AIR"), ZqTone::redSoft, &host);
    // The soft tone is the kit's own red at 15 % opacity, under words in the red meant for text.
    EXPECT_EQ(soft.fillColor(), ZqText::color(c.red, 0.15));
    EXPECT_EQ(soft.textColor(), ZqText::color(c.redText));
    ZqTag neutral(QStringLiteral("OFF"), ZqTone::neutral, &host);
    EXPECT_EQ(neutral.fillColor(), ZqText::color(c.control));
    // Its 8.5 px words on the control fill take the muted ink, where the muted grey reads
    // under 4.5:1.
    EXPECT_EQ(neutral.textColor(), ZqText::color(c.mutedInk));

    // The markup is there to be shown as typed: a label left to detect rich text would format it.
    // The second argument chooses between the info icon and the error icon.
    ZqNotice notice(QStringLiteral("<b>Signal</b> <img src=x>"), false, &host);
    EXPECT_EQ(notice.shownIcon().glyph(), ZqIcon::Glyph::infoOutline);
    EXPECT_EQ(notice.label()->textFormat(), Qt::PlainText);
    ZqNotice error(QStringLiteral("Lost"), true, &host);
    EXPECT_EQ(error.shownIcon().glyph(), ZqIcon::Glyph::errorOutline);
    ZqEmpty empty(ZqIcon::Glyph::inbox, QStringLiteral("<i>No clips</i>"), &host);
    EXPECT_EQ(empty.label()->textFormat(), Qt::PlainText);
}

TEST(ZqControls, KitDialogAndSheetGiveWhatClosedThem)
{
    QWidget window;
    window.resize(800, 600);
    window.show();

    // This dialog is never run, so no overlay takes it over and the test deletes it by hand below.
    auto* plain = new ZqDialog(QStringLiteral("Rename"));
    plain->setSubtitle(QStringLiteral("<b>plain</b>"));
    EXPECT_FALSE(plain->hasActionRow());
    auto* dialog = new ZqDialog(QStringLiteral("Remove source?"));
    auto* yes = new ZqButton(QStringLiteral("Remove"));
    QObject::connect(yes, &QAbstractButton::clicked, dialog, [dialog] { dialog->close(QStringLiteral("removed")); });
    dialog->addAction(yes);
    EXPECT_TRUE(dialog->hasActionRow());
    // run() puts the overlay up at once and leaves the task pending, so the card can be measured
    // and clicked before the result is read.
    auto task = ZqDialog::run(&window, dialog);
    ZqOverlay* overlay = ZqOverlay::topOf(&window);
    ASSERT_NE(overlay, nullptr);
    const QRect card = overlay->card()->geometry();
    EXPECT_LE(card.width(), 380);
    // Centres are whole pixels, so an odd remainder may shift the card by one.
    EXPECT_NEAR(card.center().x(), window.width() / 2, 1);
    EXPECT_NEAR(card.center().y(), window.height() / 2, 1);
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_EQ(testsupport::run(std::move(task)), std::optional<QVariant>(QStringLiteral("removed")));
    delete plain;

    // The sheet: its close button gives nothing; the body's own close gives its value.
    auto closed = showZqSheet(&window, QStringLiteral("More"), [](ZqSheet*) { return new QLabel(QStringLiteral("body")); });
    overlay = ZqOverlay::topOf(&window);
    ASSERT_NE(overlay, nullptr);
    auto* sheet = static_cast<ZqSheet*>(overlay->card());
    // QRect::bottom() is the last row inside the rectangle, so a sheet flush with the 600 px
    // window ends at 599. Its height may reach 92 % of the window, which is 552.
    EXPECT_EQ(sheet->geometry().bottom(), window.height() - 1);
    EXPECT_LE(sheet->height(), int(window.height() * 0.92));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(testsupport::run(std::move(closed)), std::nullopt);

    ZqSheet* open = nullptr;
    // The builder receives the sheet and runs before showZqSheet() returns, so `open` is already
    // set on the next line.
    auto picked = showZqSheet(&window, QStringLiteral("Pick"), [&open](ZqSheet* s) {
        open = s;
        return new QLabel(QStringLiteral("body"));
    });
    ASSERT_NE(open, nullptr);
    open->close(7);
    EXPECT_EQ(testsupport::run(std::move(picked)), std::optional<QVariant>(7));

    // A click on the dim outside gives nothing, as does Escape.
    auto outside = showZqSheet(&window, QStringLiteral("Dim"), [](ZqSheet*) { return new QLabel(QStringLiteral("x")); });
    // The sheet stands at the bottom and is at most 552 of 600 high, so its top is at 48 or lower
    // and (5, 5) is always on the dim.
    QTest::mouseClick(ZqOverlay::topOf(&window), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(testsupport::run(std::move(outside)), std::nullopt);
    auto escaped = showZqSheet(&window, QStringLiteral("Esc"), [](ZqSheet*) { return new QLabel(QStringLiteral("x")); });
    QTest::keyClick(ZqOverlay::topOf(&window), Qt::Key_Escape);
    EXPECT_EQ(testsupport::run(std::move(escaped)), std::nullopt);
}

} // namespace
