// The shape panel, the shape gallery and the scene-code dialog in both looks on a real X
// server (the app_live_shape_xvfb entry): <build>/screenshots/live_shape_*.png.
#include "app/config/zq_colors.h"
#include "app/services/live_appearance.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_panel_body.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_scene_code_dialog.h"
#include "app/widgets/live_shape_gallery.h"
#include "app/widgets/live_shape_panel.h"
#include "platform/desktop_color_scheme.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

// A window in the kit's background colour.
class ShotBackdrop : public QWidget {
protected:
    // Looks the background colour up again at each paint, so a change of look shows at the next
    // repaint without the backdrop keeping a copy.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ZqText::color(ZqColors::of(this).bg)); }
};

// The test parameter is the look. SetUp puts it in force before a widget is built, and name() adds
// it to the picture's file name, so the light and dark runs don't overwrite each other's shots.
class ShapeShots : public ::testing::TestWithParam<ThemeMode> {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so its resets
        // must also work when nothing below this line has happened.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on Xvfb (app_live_shape_xvfb)";
        // With the desktop's scheme held at unknown, the look in the pictures comes from setMode()
        // below and not from the machine running the test.
        platform::DesktopColorScheme::instance().overrideForTesting(platform::DesktopColorScheme::Scheme::unknown);
        LiveAppearance::instance().resetForTesting();
        // Must follow the reset, which would otherwise drop the mode just set. setMode() is a
        // task, so it is run to its end before a widget asks for colours.
        testsupport::run(LiveAppearance::instance().setMode(GetParam()));
        ZqSection::resetForTesting();
    }
    void TearDown() override
    {
        // The appearance service and the sections' state are shared by the whole process and
        // outlive this fixture, so they are put back for the next test.
        LiveAppearance::instance().resetForTesting();
        ZqSection::resetForTesting();
    }
    QString name(const QString& what) const
    {
        // For example, "panel_rect" in the dark run gives "live_shape_panel_rect_dark".
        return QStringLiteral("live_shape_") + what + (GetParam() == ThemeMode::dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the mode set there is
    // handled inside the temporary home.
    testsupport::IsolatedHome home;
};

// Gives one sample per kind with the style parts worth seeing in the panel already set. Kinds
// without a case of their own get the SVG sample.
ShapeSpec shotSpec(ShapeKind kind)
{
    ShapeSpec s;
    s.kind = kind;
    switch (kind) {
    case ShapeKind::rect:
        s.style.fill = ElementFill{LinearFill{{{0, 0xFFC62828}, {1, 0xFF6A1B9A}}, 30}};
        s.style.radius = CornerRadii::all(24);
        // Colours are written alpha first, so 0x99000000 is black at 153/255, or 60% opacity.
        s.style.shadow = ElementShadow{0x99000000, 12, 6, 6};
        break;
    case ShapeKind::line:
        // A line gets a stroke and no fill; the dash pair and the round cap give the stroke's
        // controls something other than a plain line to show.
        s.style.stroke = ElementStroke{0xFFFBC02D, 8, {4, 12}, LineCap::round};
        break;
    case ShapeKind::star:
        s.style.fill = ElementFill{SolidFill{0xFFFBC02D}};
        s.style.glow = ElementGlow{0xFFFBC02D, 24, 0.8};
        break;
    case ShapeKind::icon:
        s.icon = 0xE5F9;
        s.style.fill = ElementFill{SolidFill{0xFFFFFFFF}};
        break;
    default:
        // The drawing carries its own colours in the markup, so the style stays at its defaults.
        s.svg = QStringLiteral("<svg viewBox='0 0 100 60'><rect x='5' y='5' width='90' height='50' rx='10' fill='#1565c0'/>"
                               "<circle cx='30' cy='30' r='16' fill='#fbc02d'/><path d='M55 45 L75 15 L90 45 Z' fill='#ffffff'/></svg>");
        break;
    }
    return s;
}

TEST_P(ShapeShots, PanelForEachKindOfShape)
{
    // The label only names the picture; the svg kind is saved as "vector".
    for (const auto& [kind, label] : {std::pair{ShapeKind::rect, "rect"}, std::pair{ShapeKind::line, "line"},
                                      std::pair{ShapeKind::star, "star"}, std::pair{ShapeKind::icon, "icon"},
                                      std::pair{ShapeKind::svg, "vector"}}) {
        // Sections opened in the previous turn must not carry over, so that each panel starts from
        // the same state.
        ZqSection::resetForTesting();
        ShotBackdrop window;
        window.resize(340, 980);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(10, 10, 10, 10);
        // Nothing is edited here, so the change callback does nothing. The layout hands the panel
        // to the window, and both go away at the end of the turn.
        auto* panel = new LiveShapePanel(shotSpec(kind), [](const ShapeSpec&) {}, true, kind == ShapeKind::line ? 6.0 : 1.6);
        column->addWidget(panel);
        // The stretch takes the spare height, which keeps the panel at its own height at the top.
        column->addStretch(1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Every section open, so the picture shows all of its controls.
        for (ZqSection* s : panel->findChildren<ZqSection*>())
            if (s->isFolded())
                s->tapHeader();
        ASSERT_TRUE(testsupport::saveShot(&window, name(QStringLiteral("panel_") + QLatin1String(label))));
    }
}

TEST_P(ShapeShots, GalleryTabs)
{
    ShotBackdrop window;
    window.resize(760, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The overlay is already up when this call returns, as the next line uses its card without
    // waiting. The task is kept because it delivers the answer once the overlay is finished.
    auto picked = showShapeGallery(&window);
    QWidget* card = ZqOverlay::topOf(&window)->card();
    auto* tabs = card->findChild<ZqSegmented*>(QStringLiteral("galleryTabs"));
    for (const auto& [tab, label] : {std::pair{0, "shapes"}, std::pair{1, "icons"}, std::pair{2, "vector"}}) {
        // Emitting the signal stands in for a click on the segment; the numbers are the tabs'
        // positions from the left, starting at 0.
        emit tabs->tapped(tab);
        testsupport::spin(250);   // the selection slides over first
        ASSERT_TRUE(testsupport::saveShot(&window, name(QStringLiteral("gallery_") + QLatin1String(label))));
    }
    // The overlay must be finished before the task is run, or run() would wait for an answer that
    // nobody gives. An empty result means no shape was picked.
    ZqOverlay::topOf(&window)->finish(std::nullopt);
    EXPECT_FALSE(testsupport::run(std::move(picked)));
}

TEST_P(ShapeShots, SceneCodeDialogWithAStatus)
{
    ShotBackdrop window;
    window.resize(1000, 680);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto open = showSceneCodeDialog(&window,
                                    QStringLiteral("<tk-scene orientation=\"landscape\">\n  <tk-text x=\"96\" y=\"880\" w=\"1200\" "
                                                   "h=\"120\" style=\"font-size: 64px; color: #ffffff\">Breaking news</tk-text>\n"
                                                   "  <tk-shape kind=\"rect\" x=\"80\" y=\"860\" w=\"1300\" h=\"160\" "
                                                   "style=\"background: #c62828; border-radius: 12px\"/>\n</tk-scene>"),
                                    QStringLiteral("# Guide"), {});
    QWidget* card = ZqOverlay::topOf(&window)->card();
    // Copy is pressed before the shot so that the picture shows the dialog with the status this
    // leaves.
    QTest::mouseClick(card->findChild<QAbstractButton*>(QStringLiteral("sceneCodeCopy")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::saveShot(&window, name(QStringLiteral("scene_code"))));
    ZqOverlay::topOf(&window)->finish(std::nullopt);
    testsupport::run(std::move(open));
}

// The last argument names the runs, so a test is listed as Looks/ShapeShots.GalleryTabs/Dark
// instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(Looks, ShapeShots, ::testing::Values(ThemeMode::light, ThemeMode::dark),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "Dark" : "Light"; });

} // namespace
