// The live scene's sticker panel on its own (a list in memory, recorded callbacks):
// the live clipboard with fresh ids, moves and deletes that keep the selection on the
// same sticker, adding texts and pictures, the row texts, and the settings on the live
// minute (the loop's pushed cycle, the fixed "Cycle", "In dur" and the animation sheet).
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <set>

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/screens/live_studio/desk/desk_palette_keeper.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/live_sticker_panel/live_sticker_clipboard.h"
#include "app/widgets/live_sticker_panel/live_sticker_panel.h"
#include "app/widgets/sticker_edit_panel/sticker_clipboard.h"
#include "app/widgets/sticker_edit_panel/sticker_row_card.h"
#include "app/widgets/sticker_edit_panel/sticker_settings_area.h"
#include "app/widgets/sticker_edit_panel/sticker_timing.h"
#include "app/widgets/tap_area.h"
#include "sticker_test_step.h"
#include "support/event_wait.h"
#include "support/dark_look.h"
#include "support/isolated_home.h"
#include "support/look_faults.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// The fixture stands in for the studio around the panel: it owns the sticker list and the
// selection, and keeps a record of what the panel reports back. The panel works on this very list
// through a pointer, so its edits can be read straight from stickers. SetUp builds no panel; a
// test first arranges stickers and selected, then calls open().
class LiveStickers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both clipboards are static and outlive a panel, so copies left by an earlier test would
        // enable Paste and falsify the counts here.
        LiveStickerClipboard::clearForTesting();
        StickerClipboard::clearForTesting();
        for (const char* id : {"a", "b", "c"})
            stickers.push_back(stickerTestText(QString::fromLatin1(id), QStringLiteral("Text ") + QString::fromLatin1(id)));
    }
    void TearDown() override
    {
        // The panel goes first, while everything its callbacks capture is still alive.
        panel.reset();
        LiveStickerClipboard::clearForTesting();
    }
    // Builds a fresh panel over the current list and replaces an earlier one, so references from a
    // previous open() dangle afterwards. The selection is handed over here, which is why tests set
    // it before the call.
    LiveStickerPanel& open()
    {
        LiveStickerPanel::Inputs in;
        // Hands out the address of the fixture's list, not a copy; the tests on adding, moving and
        // deleting depend on that.
        in.stickers = [this] { return &stickers; };
        in.selected = selected;
        in.onChanged = [this] { ++changes; };
        in.onSelect = [this](std::optional<int> i) {
            selected = i;
            selects.push_back(i);
            // The studio answers with the new selection, as the inspector does.
            if (panel)
                panel->setSelected(i);
        };
        in.onPreview = [this](int i) { previews.push_back(i); };
        panel = std::make_unique<LiveStickerPanel>(std::move(in));
        panel->toast = [this](const QString& text) { toasts << text; };
        panel->resize(460, 900);
        return *panel;
    }
    QStringList ids() const
    {
        QStringList out;
        for (const StickerItem& s : stickers)
            out << s.id;
        return out;
    }
    // Rows are found by their index in the list, not by sticker id, so after a move or delete the
    // same index can mean another sticker. A row that does not exist gives null.
    QWidget* rowOf(int i) const { return panel->findChild<QWidget*>(QStringLiteral("liveStickerRow.%1").arg(i)); }
    // Gives null for a missing row as well as for a row without that button, so a check for an
    // absent button says nothing about the row itself.
    QToolButton* button(int row, const char* name) const
    {
        QWidget* r = rowOf(row);
        return r ? r->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
    }
    ZqButton* zq(const char* name) const { return panel->findChild<ZqButton*>(QString::fromLatin1(name)); }
    // Taps a section's header and waits until the panel names that section as open and has a
    // settings area. A failed ASSERT leaves only this helper, not the calling test, so callers
    // still check the controls they look up next.
    void openSection(const char* key)
    {
        auto* header = panel->findChild<TapArea*>(QStringLiteral("stickerSection_") + QString::fromLatin1(key));
        ASSERT_TRUE(header);
        header->tap();
        ASSERT_TRUE(waitUntil([&] { return panel->openSection() == QString::fromLatin1(key) && panel->settingsArea(); }));
        testsupport::spin(5);
    }
    // Finds a timing slider by the label in its object name, which is written without spaces: "In
    // dur" is looked up as "Indur". Null means the slider is not on show.
    QSlider* slider(const char* label) const
    {
        return panel->findChild<QSlider*>(QStringLiteral("stickerTiming_") + QString::fromLatin1(label));
    }

    // Members are destroyed in reverse order, so the panel, declared last, goes before the list
    // and the records its callbacks write to, and the home goes after them all.
    testsupport::IsolatedHome home;
    std::vector<StickerItem> stickers;
    std::optional<int> selected;
    std::vector<std::optional<int>> selects;
    std::vector<int> previews;
    int changes = 0;
    QStringList toasts;
    std::unique_ptr<LiveStickerPanel> panel;
};

// Three originals and two pastes of three give nine stickers. The same clipboard is pasted twice
// on purpose: the second paste must get ids that differ from the originals and from the first
// paste too.
TEST_F(LiveStickers, CopiesPasteAtTheEndWithFreshIdsAndTheLabelsCount)
{
    LiveStickerPanel& p = open();
    EXPECT_FALSE(zq("liveStickerPaste")->isEnabled());
    p.copyAll();
    EXPECT_EQ(toasts, QStringList{"3 stickers copied"});
    EXPECT_EQ(zq("liveStickerPaste")->text(), "Paste (3)");
    EXPECT_EQ(changes, 0) << "a copy changes nothing";
    p.paste();
    p.paste();
    ASSERT_EQ(stickers.size(), 9u);
    EXPECT_EQ(ids().mid(0, 3), (QStringList{"a", "b", "c"})) << "originals and their ids stay";
    const QStringList all = ids();
    // A set drops duplicates, so nine entries prove that no id occurs twice.
    const std::set<QString> unique(all.begin(), all.end());
    EXPECT_EQ(unique.size(), 9u) << all.join(',').toStdString();
    for (int i = 3; i < 9; ++i) {
        EXPECT_TRUE(ids()[i].contains(QLatin1Char('_'))) << "<µs>_<hash>: " << ids()[i].toStdString();
        // Each paste appends the copies in their old order, so the source repeats every three
        // places: 3 and 6 carry the text of 0, 5 and 8 that of 2.
        EXPECT_EQ(stickers[std::size_t(i)].text, stickers[std::size_t(i % 3)].text);
    }
    // One change is reported per paste, not one per pasted sticker.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(selects.size(), 0u) << "a paste leaves the selection";

    // One sticker: its own message and a plain "Paste"; the step editor's clipboard is apart.
    button(1, "stickerCopy")->click();
    EXPECT_EQ(toasts.back(), "Sticker copied");
    EXPECT_EQ(zq("liveStickerPaste")->text(), "Paste");
    // A new copy replaces what the clipboard held, so the count falls from three to one instead of
    // rising to four.
    EXPECT_EQ(LiveStickerClipboard::count(), 1);
    EXPECT_EQ(StickerClipboard::count(), 0);
}

TEST_F(LiveStickers, AnEmptySceneShowsTheHintAndPastesAnotherScenesCopies)
{
    LiveStickerPanel& p = open();
    p.copyAll();
    // Closing the panel and emptying the list plays the part of moving to another scene; the
    // copies survive because the clipboard does not belong to the panel.
    panel.reset();
    stickers.clear();
    LiveStickerPanel& empty = open();
    ASSERT_TRUE(empty.findChild<QWidget*>(QStringLiteral("liveStickerEmpty")));
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("liveStickerEmptyHint"))->text(),
              "Tap \"Add Text\" or \"Add Image\" to create overlay");
    EXPECT_FALSE(zq("liveStickerCopyAll")->isEnabled());
    ASSERT_TRUE(zq("liveStickerPaste")->isEnabled());
    zq("liveStickerPaste")->click();
    EXPECT_EQ(stickers.size(), 3u);
}

// The selection is an index, so each reorder or delete has to shift it to stay with b: it starts
// at 1, goes to 2, back to 1, then to 0, and is dropped only when b itself is deleted. Buttons are
// looked up again for each click because the rows have changed places.
TEST_F(LiveStickers, MovesAndDeletesKeepTheSelectionOnTheSameSticker)
{
    selected = 1;
    open();
    // The first row cannot go up nor the last one down, so those buttons are disabled and the
    // moves need not wrap around.
    EXPECT_FALSE(button(0, "stickerUp")->isEnabled());
    EXPECT_FALSE(button(2, "stickerDown")->isEnabled());
    EXPECT_TRUE(button(1, "stickerUp")->isEnabled());

    button(1, "stickerDown")->click(); // b moves down
    EXPECT_EQ(ids(), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(selected, 2);
    button(1, "stickerDown")->click(); // c, its upper neighbour, moves down past it
    EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(selected, 1) << "still b";

    button(0, "stickerDelete")->click(); // one before the selected one
    EXPECT_EQ(ids(), (QStringList{"b", "c"}));
    EXPECT_EQ(selected, 0) << "the settings keep editing b";
    // The settings area must still be there: the selection was shifted, not cleared and set again
    // by hand.
    ASSERT_TRUE(panel->settingsArea());
    button(0, "stickerDelete")->click(); // the selected one
    EXPECT_EQ(ids(), QStringList{"c"});
    EXPECT_EQ(selected, std::nullopt);
    EXPECT_FALSE(panel->settingsArea()) << "its settings close";
    // Two moves and two deletes, each reported once.
    EXPECT_EQ(changes, 4);
}

TEST_F(LiveStickers, AddsTextsAndPicturesAndEditsInPlace)
{
    LiveStickerPanel& p = open();
    // The id "a" is already taken by the first sticker, so adding this one as it stands would put
    // a duplicate in the scene.
    std::optional<StickerItem> built = stickerTestText(QStringLiteral("a"), QStringLiteral("New words"));
    std::optional<StickerItem> askedWith;
    // Replaces the builder window with a coroutine that answers at once. It captures built by
    // reference, so changing or clearing that variable decides what the next call returns, and it
    // notes the sticker it was asked to edit.
    p.openTextBuilder = [&](QWidget*, std::optional<StickerItem> editing) -> QCoro::Task<std::optional<StickerItem>> {
        askedWith = editing;
        std::optional<StickerItem> answer = built;
        co_return answer;
    };
    run(p.addText());
    ASSERT_EQ(stickers.size(), 4u);
    EXPECT_EQ(stickers[3].text, "New words");
    EXPECT_NE(stickers[3].id, "a") << "an id the scene already has is stepped past";

    built->text = QStringLiteral("Edited");
    // An edit keeps its sticker's id, so the answer carries "b", the id already at index 1; the
    // item is replaced in its place and the list does not grow.
    built->id = QStringLiteral("b");
    run(p.editText(1));
    ASSERT_TRUE(askedWith);
    EXPECT_EQ(askedWith->id, "b");
    EXPECT_EQ(stickers[1].text, "Edited");
    // An empty answer is how the builder reports that it was closed without a result.
    built.reset();
    run(p.editText(1));
    EXPECT_EQ(stickers[1].text, "Edited") << "a closed builder changes nothing";

    std::optional<QString> kept = QStringLiteral("/kept/badge.png");
    // Stands in for the file chooser in the same way: kept is read at the time of the call, and an
    // empty value means that nothing was chosen. The paths are plain strings, with no file written
    // for them.
    p.pickImage = [&](QWidget*) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> answer = kept;
        co_return answer;
    };
    run(p.addImage());
    ASSERT_EQ(stickers.size(), 5u);
    // This reference points into the vector, so it is good only until the next sticker is added;
    // the later checks index the list again.
    const StickerItem& picture = stickers[4];
    EXPECT_EQ(picture.type, "image");
    EXPECT_EQ(picture.imagePath, kept);
    EXPECT_EQ(picture.scale, 0.2);
    EXPECT_EQ(picture.displayMode, "default");
    bool digits = false;
    // A new picture's id is a bare number, unlike a pasted one, whose underscore would make this
    // conversion fail.
    picture.id.toLongLong(&digits);
    EXPECT_TRUE(digits) << picture.id.toStdString();
    EXPECT_EQ(selected, std::nullopt) << "a new picture is not selected";

    // The position is set by hand so that a replacement which rebuilt the whole item, instead of
    // swapping its path, would be noticed.
    stickers[4].posX = 0.15;
    kept = QStringLiteral("/kept/other.png");
    run(p.replaceImage(4));
    EXPECT_EQ(stickers[4].imagePath, kept);
    EXPECT_EQ(stickers[4].posX, 0.15) << "everything else stays";
    kept.reset();
    run(p.addImage());
    EXPECT_EQ(stickers.size(), 5u);
}

TEST_F(LiveStickers, RowTextsAndButtons)
{
    // Thirty characters is the longest title shown whole; with the thirty-first, the first thirty
    // are kept and three dots follow.
    StickerItem s = stickerTestText(QStringLiteral("t"), QString(30, QLatin1Char('a')));
    EXPECT_EQ(StickerRowCard::title(s), QString(30, QLatin1Char('a')));
    s.text += QLatin1Char('b');
    EXPECT_EQ(StickerRowCard::title(s), QString(30, QLatin1Char('a')) + "...");
    // The subtitle joins the effects with a plus and puts the display mode after a dot.
    s.outlineEnabled = s.is3D = true;
    s.displayMode = QStringLiteral("loop");
    EXPECT_EQ(StickerRowCard::subtitle(s), "Outline + 3D · Loop");
    StickerItem picture;
    picture.type = QStringLiteral("image");
    EXPECT_EQ(StickerRowCard::title(picture), "Image");
    // Backslashes have to count as separators on every platform, so that only the file name is
    // shown.
    picture.imagePath = QStringLiteral("C:\\pics\\logo.png");
    EXPECT_EQ(StickerRowCard::title(picture), "logo.png");

    // An out animation alone is enough to give the row its preview button.
    stickers[2].outAnimation = QStringLiteral("fadeOut");
    selected = 0;
    open();
    EXPECT_FALSE(button(0, "stickerPreview")) << "no animation, no preview";
    ASSERT_TRUE(button(2, "stickerPreview"));
    button(2, "stickerPreview")->click();
    EXPECT_EQ(previews, std::vector<int>{2});
    EXPECT_TRUE(rowOf(0)->findChild<QWidget*>(QStringLiteral("stickerCard_0"))->property("selected").toBool());
    button(2, "stickerSettings")->click();
    EXPECT_EQ(selected, 2);
    button(2, "stickerSettings")->click();
    EXPECT_EQ(selected, std::nullopt) << "the selected row's button closes the settings";
}

// The desk's side column is 320 px wide by default; the panel gets about 290 of it.
TEST_F(LiveStickers, EveryRowButtonFitsTheInspectorColumnInItsOrder)
{
    // Makes the row as crowded as it gets here: thirty wide letters, the longest title left uncut,
    // all four effects in the subtitle, and an in animation so that the preview button takes its
    // place among the seven.
    stickers[1].text = QString(30, QLatin1Char('W'));
    stickers[1].inAnimation = QStringLiteral("fade");
    stickers[1].outlineEnabled = stickers[1].shadowEnabled = stickers[1].gradientEnabled = stickers[1].is3D = true;
    stickers[1].displayMode = QStringLiteral("once");
    open();
    panel->resize(290, 900);
    // Button positions mean something only after the layout has run, which needs a visible panel
    // and a few turns of the event loop.
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return rowOf(1) && rowOf(1)->isVisible(); }));
    testsupport::spin(20);
    EXPECT_LE(panel->minimumSizeHint().width(), 290) << "the rows widen the panel past its column";
    std::vector<std::pair<int, std::string>> order;
    for (const char* name : {"stickerUp", "stickerDown", "stickerPreview", "stickerEdit", "stickerSettings", "stickerCopy",
                             "stickerDelete"}) {
        QToolButton* b = button(1, name);
        ASSERT_TRUE(b) << name;
        // A button's own coordinates are relative to its parent, so they are mapped to the panel
        // before being held against the column's width.
        const QRect at(b->mapTo(panel.get(), QPoint(0, 0)), b->size());
        EXPECT_LE(at.right(), 290) << name << " is cut off at the column's edge";
        order.emplace_back(at.left(), name);
    }
    // Pairs compare by their left edge first, so a sorted list means the buttons stand from left
    // to right in the order of the names above.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "up, down, play, edit, settings, copy, delete";
}

// On a dark studio desk every widget left in the app's colours takes the desk's light
// ink; the rows keep their own light card, so their words must keep the card's ink.
TEST_F(LiveStickers, TheRowsReadOnADarkStudioDesk)
{
    // The app is light and the studio dark, the mix in which ink and ground could come from
    // different palettes.
    testsupport::AppearanceScope scope(AppTheme::buildLight(), ThemeMode::dark);
    QWidget desk;
    DeskPaletteKeeper keeper(&desk);
    LiveStickerPanel::Inputs in;
    in.stickers = [this] { return &stickers; };
    // Built and shown elsewhere, then placed on the desk, as the desk parks and places
    // its inspector panels.
    QWidget away;
    auto* shown = new LiveStickerPanel(std::move(in), &away);
    away.resize(320, 600);
    shown->resize(320, 600);
    away.show();
    testsupport::spin(30);
    desk.resize(320, 600);
    desk.show();
    // The desk becomes the owner here and deletes the panel with itself. Changing the parent hides
    // a widget, so it has to be shown again.
    shown->setParent(&desk);
    shown->show();
    testsupport::spin(30);
    QWidget* row = shown->findChild<QWidget*>(QStringLiteral("liveStickerRow.0"));
    ASSERT_TRUE(row);
    EXPECT_EQ(testsupport::lookFaults(row).join(QStringLiteral(", ")).toStdString(), "");
}

// The rows sit on the studio's desk: their card takes the desk's ground (the selected
// one the desk's control fill with an accent edge) and its words the desk's inks, in
// either appearance of the studio, whatever the app's own appearance.
TEST_F(LiveStickers, TheRowCardsFollowTheStudiosAppearance)
{
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        SCOPED_TRACE(mode == ThemeMode::dark ? "dark studio" : "light studio");
        testsupport::AppearanceScope scope(AppTheme::buildLight(), mode);
        const ZqColors& desk = mode == ThemeMode::dark ? ZqColors::dark() : ZqColors::light();
        QWidget host;
        DeskPaletteKeeper keeper(&host);
        selected = 1;
        LiveStickerPanel& p = open();
        p.setParent(&host);
        host.resize(460, 900);
        host.show();
        testsupport::spin(30);
        // Reads a card's ground from a rendered picture, four pixels in from the left at half
        // height, which is past the edge line checked further down. A missing card gives an
        // invalid colour, not a crash.
        const auto groundOf = [&](int index) {
            auto* card = p.findChild<QFrame*>(QStringLiteral("stickerCard_%1").arg(index));
            const QImage shot = card ? card->grab().toImage() : QImage();
            return shot.isNull() ? QColor() : shot.pixelColor(4, shot.height() / 2);
        };
        EXPECT_EQ(groundOf(0).name().toStdString(), QColor::fromRgba(desk.panelHi).name().toStdString());
        // The selected row: the desk's ground tinted towards its blue accent.
        const QColor tinted = groundOf(1);
        EXPECT_NE(tinted.name(), QColor::fromRgba(desk.panelHi).name());
        // Blue has to lead red by more than 20, so a neutral lighter or darker grey does not pass
        // as the accent tint.
        EXPECT_GT(tinted.blue(), tinted.red() + 20) << tinted.name().toStdString();
        EXPECT_LT(std::abs(tinted.lightness() - QColor::fromRgba(desk.panelHi).lightness()), 60) << "a tint, not another ground: "
                                                                                        << tinted.name().toStdString();
        for (int index : {0, 1})
            EXPECT_EQ(testsupport::lookFaults(rowOf(index)).join(QStringLiteral(", ")).toStdString(), "") << "row " << index;
        auto* lit = p.findChild<QFrame*>(QStringLiteral("stickerCard_1"));
        const QImage edge = lit->grab().toImage();
        EXPECT_EQ(edge.pixelColor(0, edge.height() / 2).name().toStdString(), QColor::fromRgba(desk.accent).name().toStdString())
            << "the selected row's edge";
        // The host is now the panel's parent while the fixture's pointer still owns it. Deleting
        // the panel here takes it out of the host; otherwise the host would delete it at the end
        // of the pass and leave the pointer dangling.
        panel.reset();
    }
}

TEST_F(LiveStickers, PositionGridAndSize)
{
    // The grid marks a cell when the position is near it, not only when it is equal: 0.03 off the
    // centre still lights the middle cell, while 0.06 off lights none.
    stickers[0].posX = 0.53;
    stickers[0].posY = 0.47;
    selected = 0;
    LiveStickerPanel& p = open();
    EXPECT_EQ(p.openSection(), "pos");
    EXPECT_TRUE(p.findChild<QWidget*>(QStringLiteral("stickerGrid_MC"))->property("selected").toBool());
    stickers[0].posX = 0.56;
    // The list was changed behind the panel's back, so it must be told to read the values again.
    p.rebuild();
    for (const char* cell : {"TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"})
        EXPECT_FALSE(p.findChild<QWidget*>(QStringLiteral("stickerGrid_") + QString::fromLatin1(cell))->property("selected").toBool());
    auto* size = p.findChild<QSlider*>(QStringLiteral("stickerSizeSlider"));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->maximum(), 49);
    size->setValue(49);
    // The last of the stops, 49, stands for full size, a scale of 1.0.
    EXPECT_DOUBLE_EQ(stickers[0].scale, 1.0);
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("stickerSummary_pos"))->text(), "100%");
}

TEST_F(LiveStickers, DisplayTimingRunsOnTheLiveMinute)
{
    using F = StickerTimingSlider::Field;
    using R = StickerTiming::Rules;
    // The sliders of each mode on the live minute: "Always" keeps a delay.
    struct Case {
        const char* mode;
        std::vector<std::tuple<const char*, double, double, int>> sliders;
    };
    // Each entry is label, lowest value, highest value and number of half-second steps: Delay (60
    // - 0) / 0.5 = 120, Stay (60 - 0.5) / 0.5 = 119. In a loop, Stay ends at 59.5 to leave half a
    // second off, and Cycle starts at the stay of 3 plus 0.5, so (60 - 3.5) / 0.5 = 113.
    const Case cases[] = {
        {"default", {{"Delay", 0, 60, 120}}},
        {"once", {{"Delay", 0, 60, 120}, {"Stay", 0.5, 60, 119}}},
        {"loop", {{"Stay", 0.5, 59.5, 118}, {"Cycle", 3.5, 60, 113}}},
    };
    for (const Case& c : cases) {
        StickerItem s;
        s.displayMode = QString::fromLatin1(c.mode);
        // The length of 999 is far from 60 on purpose: under the live rules it must not reach the
        // ranges.
        const auto got = StickerTiming::displaySliders(s, 999, R::live);
        ASSERT_EQ(got.size(), c.sliders.size()) << c.mode;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& [label, min, max, divisions] = c.sliders[i];
            EXPECT_EQ(got[i].label, QString::fromLatin1(label)) << c.mode;
            EXPECT_DOUBLE_EQ(got[i].min, min) << c.mode << " " << label;
            EXPECT_DOUBLE_EQ(got[i].max, max) << c.mode << " " << label;
            EXPECT_EQ(got[i].divisions, divisions) << c.mode << " " << label;
        }
    }
    // A later delay never shortens the stay live; the caption has no step length.
    StickerItem once;
    once.displayMode = QStringLiteral("once");
    // A delay of 58 and a stay of 3 end at 61, beyond the minute, and the stay is still left
    // alone.
    StickerTiming::apply(once, F::inDelay, 58, 10, R::live);
    EXPECT_EQ(once.stayTime, 3);
    EXPECT_EQ(StickerTiming::caption(once, 10, R::live), "58.0s → 61.0s");

    // Loop: Stay 3 with Cycle 3.3 pushes the cycle to 3.5; Stay 59.5 to 60, where "Cycle"
    // has nothing left to move.
    stickers[0].displayMode = QStringLiteral("loop");
    stickers[0].stayTime = 2;
    stickers[0].repeatTime = 3.3;
    selected = 0;
    open();
    openSection("display");
    QSlider* stay = slider("Stay");
    ASSERT_TRUE(stay);
    // The slider counts steps, so seconds are converted first: (3.0 - 0.5) / 0.5 gives stop 5.
    stay->setValue(StickerTiming::stopFor(StickerTiming::displaySliders(stickers[0], 60, R::live)[0], 3.0));
    EXPECT_DOUBLE_EQ(stickers[0].stayTime, 3.0);
    EXPECT_DOUBLE_EQ(stickers[0].repeatTime, 3.5);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("stickerTimingCaption"))->text(), "3.0s on, 0.5s off, 3.5s cycle");
    // The same slider is moved again, so the panel must not replace it while handling its own
    // change. The last stop is 0.5 + 118 × 0.5 = 59.5, and half a second more makes the cycle 60.
    stay->setValue(stay->maximum());
    EXPECT_DOUBLE_EQ(stickers[0].stayTime, 59.5);
    EXPECT_DOUBLE_EQ(stickers[0].repeatTime, 60);
    QSlider* cycle = slider("Cycle");
    ASSERT_TRUE(cycle);
    EXPECT_FALSE(cycle->isEnabled());
    EXPECT_EQ(cycle->value(), cycle->maximum()) << "drawn at its end";
    // A range without any step would draw the handle at the start, so at least one stop is kept
    // even though the cycle can only be 60.
    EXPECT_GE(cycle->maximum(), 1);
    EXPECT_GT(changes, 0);
}

TEST_F(LiveStickers, AnimationChipsTheSheetAndTheDurations)
{
    selected = 0;
    LiveStickerPanel& p = open();
    std::optional<QString> answer = QStringLiteral("fadeIn");
    QString askedWith;
    // Answers in place of the animation sheet and notes the id passed in as the current choice;
    // answer is captured by reference, so it can be changed between clicks.
    p.pickAnimation = [&](QWidget*, QString currentId) -> QCoro::Task<std::optional<QString>> {
        askedWith = currentId;
        std::optional<QString> reply = answer;
        co_return reply;
    };
    openSection("anim");
    EXPECT_FALSE(slider("Indur")) << "no in animation, no \"In dur\"";
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("stickerSummary_anim"))->text(), "None");
    p.findChild<QPushButton*>(QStringLiteral("stickerAnimIn"))->click();
    // The click starts a coroutine and the settings are rebuilt after it, so the new slider is
    // waited for, not expected at once.
    ASSERT_TRUE(waitUntil([&] { return slider("Indur") != nullptr; }));
    EXPECT_EQ(askedWith, "none");
    EXPECT_EQ(stickers[0].inAnimation, "fadeIn");
    EXPECT_EQ(slider("Indur")->maximum(), 4);
    EXPECT_EQ(p.openSection(), "anim") << "the open section stays";

    // The sheet closed without a choice keeps the animation; "None" takes it away.
    answer.reset();
    p.findChild<QPushButton*>(QStringLiteral("stickerAnimIn"))->click();
    // Nothing is supposed to change, so there is no condition to wait for; the short spin gives a
    // wrong change time to show.
    testsupport::spin(10);
    EXPECT_EQ(stickers[0].inAnimation, "fadeIn");
    answer = QStringLiteral("none");
    p.findChild<QPushButton*>(QStringLiteral("stickerAnimIn"))->click();
    ASSERT_TRUE(waitUntil([&] { return stickers[0].inAnimation == "none" && !slider("Indur"); }));

    // The open section is one for all stickers.
    panel->setSelected(1);
    EXPECT_EQ(panel->openSection(), "anim");
}

TEST(LiveStickerClipboardIds, CloneGoesThroughTheStoredFormAndFreshIdsNeverRepeat)
{
    StickerItem s;
    s.id = QStringLiteral("same");
    s.text = QStringLiteral("x");
    const StickerItem kept = LiveStickerClipboard::clone(s);
    EXPECT_EQ(kept.id, "same");
    std::set<QString> seen;
    // Many clones of one sticker in a tight loop can fall in the same microsecond and share the
    // same hash, so the ids must be kept apart by more than these two parts.
    for (int i = 0; i < 200; ++i)
        seen.insert(LiveStickerClipboard::clone(s, true).id);
    EXPECT_EQ(seen.size(), 200u) << "one microsecond and one hash still give distinct ids";
    // The part after the underscore is the low 16 bits of the old id's hash, written as a decimal
    // number.
    EXPECT_TRUE(seen.begin()->endsWith(QStringLiteral("_%1").arg(uint(qHash(QStringLiteral("same")) & 0xFFFFu))));
}

} // namespace
