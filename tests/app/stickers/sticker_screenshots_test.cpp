// Pictures of the sticker panel, the animation sheet, the canvas overlay and the
// text-sticker builder, for looking at (written to <build>/screenshots).
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "app/models/step_data.h"
#include "app/screens/sticker_text_builder/sticker_text_builder_page.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/sticker_canvas_overlay.h"
#include "app/widgets/sticker_edit_panel/animation_picker_sheet.h"
#include "app/widgets/sticker_edit_panel/sticker_edit_panel.h"
#include "app/widgets/tap_area.h"
#include "sticker_test_step.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"

namespace {

// Shows each sticker widget in a few chosen states and saves a picture of each, its name prefixed
// with "stickers_". One test walks through the panel, the animation sheet, the canvas overlay and
// the text builder in turn. The panel works on a local step and selection through callbacks, and
// the overlay later gets the same stickers. The checks cover that the pictures are saved and the
// panel's sections open, not how anything looks.
bool stickerShot(QWidget* w, const QString& name) { return testsupport::saveShot(w, QStringLiteral("stickers_") + name); }

// The pictures are files in the given home, so the stickers are of use while that home exists. The
// second and third stickers share one picture file.
std::vector<StickerItem> threeStickers(const testsupport::IsolatedHome& home)
{
    StickerItem image = StickerEditPanel::newImageSticker(QStringLiteral("1"), stickerTestPicture(home, "logo", QColor(30, 90, 200)));
    image.posX = 0.2;
    image.posY = 0.25;
    StickerItem text;
    text.id = QStringLiteral("2");
    text.text = QStringLiteral("Breaking news from the city hall tonight");
    text.textColor = 0xFFF44336u;
    text.outlineEnabled = text.is3D = true;
    text.displayMode = QStringLiteral("loop");
    text.inAnimation = QStringLiteral("fade");
    text.pngPath = stickerTestPicture(home, "text", QColor(200, 40, 40));
    text.posX = 0.6;
    text.posY = 0.7;
    text.scale = 0.35;
    StickerItem once;
    once.id = QStringLiteral("3");
    once.text = QStringLiteral("LIVE");
    once.displayMode = QStringLiteral("once");
    once.inDelay = 2;
    once.pngPath = text.pngPath;
    once.posX = 0.85;
    once.posY = 0.15;
    once.scale = 0.12;
    return {image, text, once};
}

TEST(StickerShots, PanelSheetOverlayAndBuilder)
{
    testsupport::IsolatedHome home;
    StepData step = stickerTestStep();
    std::optional<int> selected;
    StickerPanelInputs in;
    // The callbacks hold references to step and selected. Both are declared before the panel and
    // so are destroyed after it.
    in.step = [&]() -> StepData& { return step; };
    in.stepDurationSec = [] { return 10.0; };
    in.selectedIndex = [&] { return selected; };
    in.onSelect = [&](std::optional<int> i) { selected = i; };
    StickerEditPanel panel(in);
    panel.resize(520, 900);
    panel.show();
    EXPECT_TRUE(stickerShot(&panel, QStringLiteral("panel_empty")));

    // The step changes without the panel being told, so sync() has to follow before the next
    // picture.
    step.stickers = threeStickers(home);
    // Index 1 is the text sticker, the one with an outline, a loop display and a fade, which gives
    // the sections values to show.
    selected = 1;
    panel.sync();
    for (const char* section : {"pos", "display", "anim"}) {
        // A section that is already open is pictured as it is; the others are opened by a tap on
        // the header, found by its object name.
        if (panel.openSection() != QLatin1String(section)) {
            auto* header = panel.findChild<TapArea*>(QStringLiteral("stickerSection_") + QString::fromLatin1(section));
            ASSERT_TRUE(header);
            header->tap();
            ASSERT_TRUE(testsupport::waitUntil([&] { return panel.openSection() == QLatin1String(section); }, 5000));
        }
        EXPECT_TRUE(stickerShot(&panel, QStringLiteral("panel_three_") + QString::fromLatin1(section)));
    }

    QWidget window;
    window.resize(900, 800);
    window.show();
    BottomSheet* sheet = AnimationPickerSheet::build(&window, QStringLiteral("fade"));
    sheet->show();
    EXPECT_TRUE(stickerShot(&window, QStringLiteral("animation_sheet_1")));
    testsupport::spin(400); // the GIFs move on
    EXPECT_TRUE(stickerShot(&window, QStringLiteral("animation_sheet_2")));
    delete sheet;

    QWidget canvas;
    canvas.resize(960, 540);
    canvas.setStyleSheet(QStringLiteral("background: #3a4a5a;"));
    StickerCanvasOverlay::Callbacks c;
    // Height over width of the test pictures: 120 / 200 = 0.6.
    c.aspectFor = [](const StickerItem&) { return 0.6; };
    auto* overlay = new StickerCanvasOverlay(c, &canvas);
    overlay->resize(canvas.size());
    overlay->setStickers(step.stickers, 1);
    canvas.show();
    EXPECT_TRUE(stickerShot(&canvas, QStringLiteral("overlay_selected")));

    StickerTextBuilderPage builder(std::nullopt);
    builder.resize(1400, 800);
    builder.show();
    EXPECT_TRUE(stickerShot(&builder, QStringLiteral("builder_empty")));
    builder.setText(QStringLiteral("Election\nNight"));
    // These flags are written straight into the state; the pictures that should show them are
    // taken after the setActiveTab calls below.
    builder.state().outlineEnabled = true;
    builder.state().outlineColor = 0xFFFFFFFFu;
    builder.state().shadowEnabled = true;
    builder.state().is3D = true;
    builder.state().gradientEnabled = true;
    const char* tabs[] = {"font", "color", "effects", "canvas"};
    // The index t picks the tab and the name in tabs goes into the picture's file name, so the
    // array has to follow the builder's tab order.
    for (int t = 0; t < 4; ++t) {
        builder.setActiveTab(t);
        EXPECT_TRUE(stickerShot(&builder, QStringLiteral("builder_tab_") + QString::fromLatin1(tabs[t])));
    }
    builder.state().stickerCanvasW = 300;
    builder.state().stickerCanvasH = 800;
    builder.state().setCanvasMode(StickerBuilderState::CanvasMode::gradient);
    builder.state().canvasBgGradientDir = QStringLiteral("diagonal");
    // The size and canvas mode were changed directly in the state, so the page is rebuilt before
    // its picture is taken.
    builder.rebuild();
    EXPECT_TRUE(stickerShot(&builder, QStringLiteral("builder_tall_gradient")));
    builder.state().stickerCanvasW = 800;
    builder.state().stickerCanvasH = 300;
    builder.state().setCanvasMode(StickerBuilderState::CanvasMode::none);
    builder.state().gradientEnabled = builder.state().is3D = false;
    builder.state().textColor = 0xFF1565C0u;
    builder.state().textAlign = QStringLiteral("right");
    // Hebrew runs from right to left, so this picture shows that direction together with right
    // alignment on a wide 800 x 300 canvas.
    builder.setText(QString::fromUtf8("חדשות הערב"));
    builder.setActiveTab(0);
    EXPECT_TRUE(stickerShot(&builder, QStringLiteral("builder_hebrew")));
}

} // namespace
