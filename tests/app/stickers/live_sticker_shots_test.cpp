// Pictures of the live sticker panel with each settings section, the animation sheet
// over it, the live builder on each tab with an Arabic line, and the variable picker's
// grid and search (written to <build>/screenshots).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <qcoro/qcorotask.h>

#include "app/models/live/election_board.h"
#include "app/models/live/election_party.h"
#include "app/models/live/election_state.h"
#include "app/screens/sticker_text_builder/sticker_text_builder_page.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_sticker_panel/live_sticker_panel.h"
#include "app/widgets/live_variable_picker/live_variable_picker.h"
#include "app/widgets/sticker_edit_panel/animation_picker_sheet.h"
#include "app/widgets/tap_area.h"
#include "support/event_wait.h"
#include "sticker_test_step.h"
#include "support/isolated_home.h"

namespace {

// Saves a picture of the widget under a common prefix, so this test's pictures stand together, and
// passes on whether the saving worked.
bool liveShot(QWidget* w, const QString& name) { return testsupport::saveShot(w, QStringLiteral("live_stickers_") + name); }

// Goes through four windows in turn: panel, animation sheet, builder and variable picker. The
// checks only prove that each part opened and its picture was saved; how it looks is left to the
// eye.
TEST(StickerShots, LivePanelBuilderAndPicker)
{
    testsupport::IsolatedHome home;
    std::vector<StickerItem> stickers;
    std::optional<int> selected;
    LiveStickerPanel* panel = nullptr;
    LiveStickerPanel::Inputs in;
    in.stickers = [&] { return &stickers; };
    // The callback captures the panel variable by reference because the panel does not exist yet;
    // it must be set before a selection can be reported.
    in.onSelect = [&](std::optional<int> i) {
        selected = i;
        panel->setSelected(i);
    };
    // Declared after the list and the selection, so the host and the panel it owns are destroyed
    // before the data the panel points to.
    QWidget host;
    host.resize(480, 900);
    host.setStyleSheet(QStringLiteral("QWidget#liveShotHost { background: #1f2430; }"));
    host.setObjectName(QStringLiteral("liveShotHost"));
    panel = new LiveStickerPanel(in, &host);
    panel->setGeometry(8, 8, 464, 884);
    host.show();
    EXPECT_TRUE(liveShot(&host, QStringLiteral("panel_empty")));

    StickerItem logo;
    logo.id = QStringLiteral("1");
    logo.type = QStringLiteral("image");
    logo.imagePath = stickerTestPicture(home, "logo", QColor(30, 90, 200));
    StickerItem text;
    text.id = QStringLiteral("2");
    text.text = QStringLiteral("Counting day: results from every state tonight");
    text.textColor = 0xFFFFC107u;
    text.outlineEnabled = text.is3D = true;
    text.displayMode = QStringLiteral("loop");
    text.inAnimation = QStringLiteral("fade");
    StickerItem once;
    once.id = QStringLiteral("3");
    once.text = QString::fromUtf8("مباشر");
    once.displayMode = QStringLiteral("once");
    // A picture, a looping text with effects and an animation, and an Arabic text shown once give
    // three different rows. The middle one is selected next, since the sections exist only for a
    // selected sticker.
    stickers = {logo, text, once};
    panel->setSelected(1);
    for (const char* section : {"pos", "display", "anim"}) {
        // A section that is already open is not tapped, so the tap cannot close it before its
        // picture is taken.
        if (panel->openSection() != QLatin1String(section)) {
            auto* header = panel->findChild<TapArea*>(QStringLiteral("stickerSection_") + QString::fromLatin1(section));
            ASSERT_TRUE(header);
            header->tap();
            ASSERT_TRUE(testsupport::waitUntil([&] { return panel->openSection() == QLatin1String(section); }, 5000));
        }
        testsupport::spin(20);
        EXPECT_TRUE(liveShot(&host, QStringLiteral("panel_") + QString::fromLatin1(section)));
    }
    BottomSheet* sheet = AnimationPickerSheet::build(&host, QStringLiteral("fade"));
    sheet->show();
    testsupport::spin(50);
    EXPECT_TRUE(liveShot(&host, QStringLiteral("animation_sheet")));
    // Deleting the sheet by hand also removes it from the host, which therefore does not delete it
    // a second time.
    delete sheet;

    StickerTextBuilderPage builder(std::nullopt, nullptr, StickerTextBuilderPage::Road::live);
    builder.resize(1400, 800);
    builder.show();
    // An Arabic and a Latin line together show both writing directions in one picture.
    builder.setText(QString::fromUtf8("نتائج الانتخابات\nElection night"));
    builder.state().fontFamily = QStringLiteral("Noto Sans Arabic");
    builder.state().textAlign = QStringLiteral("left");
    builder.state().fontSize = 64;
    builder.state().textColor = 0xFFFFFFFFu;
    builder.state().outlineEnabled = true;
    builder.state().shadowEnabled = true;
    builder.state().setCanvasMode(StickerBuilderState::CanvasMode::solid);
    // The names follow the builder's tab indexes, 0 to 3; in another order the pictures would be
    // saved under the wrong names.
    const char* tabs[] = {"font", "color", "effects", "canvas"};
    for (int t = 0; t < 4; ++t) {
        builder.setActiveTab(t);
        testsupport::spin(30);
        EXPECT_TRUE(liveShot(&builder, QStringLiteral("builder_") + QString::fromLatin1(tabs[t])));
    }

    QWidget window;
    window.resize(1000, 760);
    window.show();
    std::vector<ElectionParty> parties;
    const char* names[][2] = {{"Progress Party", "PP"}, {"United Front", "UF"}, {"Green Alliance", "GA"}};
    // The counting gives each party its own values: 40, 30 and 20, then -1, 0 and 1 at the end, so
    // a negative, a zero and a positive number all occur.
    for (int i = 0; i < 3; ++i)
        parties.emplace_back(QStringLiteral("#3366cc"), QStringLiteral("ep_%1").arg(i), QString::fromLatin1(names[i][0]),
                             QString::fromLatin1(names[i][1]), QStringLiteral("/logos/p%1.png").arg(i), 40 - 10 * i, 3, i - 1);
    ElectionBoard board({ElectionState(QStringLiteral("Uttar Pradesh"), QStringLiteral("es_up"), 403, true, parties)});
    // Has to match the id of the state in the board above.
    board.openId = QStringLiteral("es_up");
    LiveVariables vars = LiveVariables::fresh();
    // The picker stays open until its overlay is finished, so the task is kept in a variable, and
    // the window, board and variables declared before it outlive it.
    auto task = showLiveVariablePicker(&window, board, false, vars, QStringLiteral("el_p2_won"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ZqOverlay::topOf(&window) != nullptr; }));
    auto* picker = qobject_cast<LiveVariablePicker*>(ZqOverlay::topOf(&window)->card());
    ASSERT_TRUE(picker);
    testsupport::spin(30);
    EXPECT_TRUE(liveShot(&window, QStringLiteral("picker_grid")));
    picker->setSearch(QStringLiteral("seat"));
    testsupport::spin(30);
    EXPECT_TRUE(liveShot(&window, QStringLiteral("picker_search")));
    picker->setTab(LiveVariablePicker::charactersTab);
    // The search is emptied so that the characters are pictured unfiltered by the word typed
    // before.
    picker->setSearch(QString());
    testsupport::spin(30);
    EXPECT_TRUE(liveShot(&window, QStringLiteral("picker_characters")));
    // Closes the picker without a choice, and the spin after it lets the waiting task end while
    // the window still exists.
    ZqOverlay::topOf(&window)->finish(std::nullopt);
    testsupport::spin(10);
}

} // namespace
