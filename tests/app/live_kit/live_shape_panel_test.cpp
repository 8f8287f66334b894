// The shape panel's rules through its controls, its disabled state and drags, and the
// shape gallery's presets and vector tab.
#include "app/models/live/elements/icon_choices.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/live_shape_gallery.h"
#include "app/widgets/live_shape_panel.h"
#include "app/widgets/shape_thumb.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/event_wait.h"
#include "support/test_paths.h"
#include "support/real_input.h"
#include "support/run_task.h"

namespace {

// Shows one panel and keeps every spec it reports. The helpers work the controls by object name,
// mostly with real mouse clicks, so layout and enabled state take part in the test. The panel's
// callback holds `this`, so a host must stay where it was built.
struct PanelHost {
    explicit PanelHost(const ShapeSpec& spec, bool enabled = true)
        : panel(spec, [this](const ShapeSpec& s) { reported.push_back(s); }, enabled, 2.0)
    {
        panel.resize(320, 900);
        panel.show();
    }
    template<class T>
    T* find(const QString& name)
    {
        // Pending events run first, so that work queued by the last edit is done before the
        // lookup. The result is null when there is no such control, which some tests expect.
        QCoreApplication::processEvents();
        return panel.findChild<T*>(name);
    }
    // The swatch of colour index `i` in the row `name`.
    void pickSwatch(const QString& name, int i)
    {
        QWidget* row = find<QWidget>(QStringLiteral("shapeSwatches_") + name);
        // A fatal assertion ends this helper but not the test that called it, so the test's own
        // checks still run after a failure here.
        ASSERT_NE(row, nullptr) << name.toStdString();
        // Direct children alone are taken, so that `i` counts swatches and not widgets nested
        // inside them.
        const QList<QWidget*> swatches = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_GT(swatches.size(), i);
        QTest::mouseClick(swatches[i], Qt::LeftButton);
    }
    // A click on the segment of `index` (the panel's segments carry their index as value).
    void tap(const QString& segment, int index)
    {
        ZqSegmented* s = find<ZqSegmented>(segment);
        ASSERT_NE(s, nullptr) << segment.toStdString();
        QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, s->segmentRect(index).center());
    }
    // A click on the chip of `kind`, in the panel's order of kinds.
    void pickKind(ShapeKind kind)
    {
        // The chip is found by position, so this table has to follow the panel's order: line is
        // chip 2, star is chip 6. A kind that is not listed gives 7, and the size check below
        // stops a click past the last chip.
        static const ShapeKind order[] = {ShapeKind::rect, ShapeKind::ellipse, ShapeKind::line, ShapeKind::arrow,
                                          ShapeKind::triangle, ShapeKind::polygon, ShapeKind::star};
        auto* kinds = find<ZqChips>(QStringLiteral("shapeKinds"));
        ASSERT_NE(kinds, nullptr);
        const auto at = std::find(std::begin(order), std::end(order), kind) - std::begin(order);
        ASSERT_LT(at, kinds->chips().size());
        QTest::mouseClick(kinds->chips().at(int(at)), Qt::LeftButton);
    }
    // A click on the switch of the row `name`.
    void flip(const QString& name)
    {
        auto* row = find<ZqSwitchRow>(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        // The click goes to the switch inside the row, not to the row's label.
        auto* knob = row->findChild<ZqSwitch*>();
        ASSERT_NE(knob, nullptr);
        QTest::mouseClick(knob, Qt::LeftButton);
    }
    void slide(const QString& label, double value)
    {
        ZqSliderRow* row = find<ZqSliderRow>(QStringLiteral("shapeSlider_") + label);
        ASSERT_NE(row, nullptr) << label.toStdString();
        // Stands for a drag of one step: changed() previews the value and changeEnd() commits it.
        // The signals are emitted directly, so a disabled slider does not hold them back.
        emit row->changed(value);
        emit row->changeEnd(value);
    }
    // Declared before the panel so that it exists before the panel's constructor receives the
    // callback, and is still there while the panel is destroyed.
    std::vector<ShapeSpec> reported;
    LiveShapePanel panel;
};

// Without a fill argument the shape has no fill at all, which differs from a solid fill in some
// default colour.
ShapeSpec panelShape(ShapeKind kind, std::optional<ElementFill> fill = std::nullopt)
{
    ShapeSpec s;
    s.kind = kind;
    s.style.fill = std::move(fill);
    return s;
}

// Null both for no fill and for a fill of another kind, so callers assert it before reading the
// colour. The pointer leads into `s` and is good only as long as that spec keeps its fill.
const SolidFill* solidIn(const ShapeSpec& s)
{
    return s.style.fill ? std::get_if<SolidFill>(&s.style.fill->value) : nullptr;
}

TEST(ShapePanel, EditsFollowTheRulesOfEachControl)
{
    {
        SCOPED_TRACE("a kind change keeps the fill");
        PanelHost h(panelShape(ShapeKind::rect, ElementFill{SolidFill{0xFF1565C0}}));
        h.pickKind(ShapeKind::line);
        ASSERT_EQ(h.reported.size(), 1u);
        EXPECT_EQ(h.reported[0].kind, ShapeKind::line);
        ASSERT_TRUE(solidIn(h.reported[0]));
        EXPECT_EQ(solidIn(h.reported[0])->color, 0xFF1565C0);
        EXPECT_NE(h.find<QWidget>(QStringLiteral("shapeSwatches_Line")), nullptr);   // now a Line section
        EXPECT_EQ(h.find<ZqSegmented>(QStringLiteral("shapeSegment_Fill")), nullptr);
    }
    {
        SCOPED_TRACE("a line colour pick makes a stroke of width 6");
        PanelHost h(panelShape(ShapeKind::line));
        // The shape had no stroke, so the pick has to create one. Swatch 2 gives the colour, and
        // the width and the empty dash come from the panel's defaults for a line.
        h.pickSwatch(QStringLiteral("Line"), 2);
        ASSERT_EQ(h.reported.size(), 1u);
        ASSERT_TRUE(h.reported[0].style.stroke);
        EXPECT_EQ(h.reported[0].style.stroke->color, 0xFFC62828);
        EXPECT_EQ(h.reported[0].style.stroke->width, 6);
        EXPECT_TRUE(h.reported[0].style.stroke->dash.empty());
    }
    {
        SCOPED_TRACE("dotted at 8, then width 12");
        ShapeSpec spec = panelShape(ShapeKind::rect);
        spec.style.stroke = ElementStroke{0xFFFFFFFF, 8};
        PanelHost h(spec);
        h.tap(QStringLiteral("shapeSegment_Dash"), 2);
        ASSERT_TRUE(h.panel.working().style.stroke);
        // Dotted is stored as a dash pattern plus a round cap; at width 8 the pattern is 4 on, 12
        // off.
        EXPECT_EQ(h.panel.working().style.stroke->dash, (std::vector<double>{4, 12}));
        EXPECT_EQ(h.panel.working().style.stroke->cap, LineCap::round);
        // The width is rounded, 12.3 to 12. The dash lengths stay as they were at width 8 and are
        // not scaled, while the cap goes back to butt. The Dash control must still recognise the
        // result as dotted.
        h.slide(QStringLiteral("Width"), 12.3);
        EXPECT_EQ(h.panel.working().style.stroke->width, 12);
        EXPECT_EQ(h.panel.working().style.stroke->dash, (std::vector<double>{4, 12}));
        EXPECT_EQ(h.panel.working().style.stroke->cap, LineCap::butt);
        EXPECT_EQ(h.find<ZqSegmented>(QStringLiteral("shapeSegment_Dash"))->value().toInt(), 2);   // still "Dotted"
    }
    {
        SCOPED_TRACE("gradient and back");
        PanelHost h(panelShape(ShapeKind::rect, ElementFill{SolidFill{0xFF1565C0}}));
        // The solid colour becomes the first stop of the gradient, and going back to Colour takes
        // it from there, so the round trip keeps 0xFF1565C0.
        h.tap(QStringLiteral("shapeSegment_Fill"), 2);
        // Points into the working copy's fill, so it must not be used after the second tap, which
        // replaces that fill.
        const auto* g = std::get_if<LinearFill>(&h.panel.working().style.fill->value);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->angle, 0);
        EXPECT_EQ(g->stops, (std::vector<GradientStop>{{0, 0xFF1565C0}, {1, 0xFF6A1B9A}}));
        h.tap(QStringLiteral("shapeSegment_Fill"), 1);
        ASSERT_TRUE(solidIn(h.panel.working()));
        EXPECT_EQ(solidIn(h.panel.working())->color, 0xFF1565C0);
    }
    {
        SCOPED_TRACE("an image fill shows None; Colour replaces it");
        PanelHost h(panelShape(ShapeKind::rect, ElementFill{ImageFill{QStringLiteral("/p.png")}}));
        EXPECT_EQ(h.find<ZqSegmented>(QStringLiteral("shapeSegment_Fill"))->value().toInt(), 0);
        // An image has no colour to carry over, so the default colour is used, unlike in the
        // gradient case above.
        h.tap(QStringLiteral("shapeSegment_Fill"), 1);
        ASSERT_TRUE(solidIn(h.panel.working()));
        EXPECT_EQ(solidIn(h.panel.working())->color, 0xFFC62828);
    }
    {
        SCOPED_TRACE("distance sets both offsets");
        ShapeSpec spec = panelShape(ShapeKind::ellipse);
        // The stored offsets differ, 3 and 7, so the check shows that one distance overwrites both
        // and does not shift or scale them.
        spec.style.shadow = ElementShadow{0x99000000, 12, 3, 7};
        PanelHost h(spec);
        h.slide(QStringLiteral("Distance"), 10);
        EXPECT_EQ(h.panel.working().style.shadow->dx, 10);
        EXPECT_EQ(h.panel.working().style.shadow->dy, 10);
    }
    {
        SCOPED_TRACE("direction of a stored 450");
        LinearFill g;
        // The slider covers one turn, so 450 is placed at 450 - 360 = 90, while the text still
        // shows the stored number.
        g.angle = 450;
        g.stops = {{0, 0xFFC62828}, {1, 0xFF6A1B9A}};
        PanelHost h(panelShape(ShapeKind::rect, ElementFill{g}));
        ZqSliderRow* direction = h.find<ZqSliderRow>(QStringLiteral("shapeSlider_Direction"));
        ASSERT_NE(direction, nullptr);
        EXPECT_EQ(direction->shownValue(), 90);
        EXPECT_EQ(direction->valueText(), QStringLiteral("450°"));
    }
    {
        SCOPED_TRACE("the switches give the stated defaults");
        PanelHost h(panelShape(ShapeKind::rect));
        h.flip(QStringLiteral("shapeSwitch_Border"));
        h.flip(QStringLiteral("shapeSwitch_Glow"));
        const ElementStyle& st = h.panel.working().style;
        ASSERT_TRUE(st.stroke && st.glow);
        EXPECT_EQ(*st.stroke, (ElementStroke{0xFFFFFFFF, 4}));
        EXPECT_EQ(*st.glow, (ElementGlow{0xFFFBC02D, 24, 0.8}));
    }
}

TEST(ShapePanel, DisabledPanelNeverChangesOrReports)
{
    // Clicks are stopped by the disabled sections, but slide() emits the slider's signals
    // directly, so the panel's own handlers have to refuse the edit as well.
    PanelHost h(panelShape(ShapeKind::rect, ElementFill{SolidFill{0xFF1565C0}}), false);
    const ShapeSpec before = h.panel.working();
    EXPECT_FALSE(h.find<QWidget>(QStringLiteral("shapeSections"))->isEnabled());
    h.tap(QStringLiteral("shapeSegment_Fill"), 0);
    h.pickKind(ShapeKind::star);
    h.slide(QStringLiteral("Round"), 40);
    h.pickSwatch(QStringLiteral("Fill"), 3);
    EXPECT_TRUE(h.reported.empty());
    EXPECT_EQ(h.panel.working(), before);
    // The preview is checked apart from the working copy, because a drag step could change the
    // picture without a report.
    EXPECT_EQ(h.panel.preview()->spec(), before);
}

TEST(ShapePanel, DragPreviewsAndReleaseCommitsOnce)
{
    PanelHost h(panelShape(ShapeKind::rect, ElementFill{SolidFill{0xFF1565C0}}));
    ZqSliderRow* round = h.find<ZqSliderRow>(QStringLiteral("shapeSlider_Round"));
    ASSERT_NE(round, nullptr);
    // Each step reaches the preview at once and unrounded, and nothing is reported until the
    // release.
    for (double v : {10.0, 20.0, 30.0}) {
        emit round->changed(v);
        EXPECT_EQ(h.panel.preview()->spec().style.radius.topLeft, v);
    }
    // A refresh from the owner with the same input keeps the drag.
    h.panel.setInput(panelShape(ShapeKind::rect, ElementFill{SolidFill{0xFF1565C0}}), true, 2.0);
    // The input equals the one the panel was built with, although the working copy has moved on to
    // 30. A panel that compared the input with its working copy would lose the drag here.
    EXPECT_EQ(h.panel.working().style.radius.topLeft, 30);
    EXPECT_TRUE(h.reported.empty());
    // The release value counts, not the last preview: 34.6 is rounded to 35 and set on all four
    // corners, in one report.
    emit round->changeEnd(34.6);
    ASSERT_EQ(h.reported.size(), 1u);
    EXPECT_EQ(h.reported[0].style.radius, CornerRadii::all(35));
    // A different input replaces the working copy.
    h.panel.setInput(panelShape(ShapeKind::ellipse), true, 2.0);
    EXPECT_EQ(h.panel.working().kind, ShapeKind::ellipse);
}

// In a panel taller than its content, every section sits right under the one before it:
// a folded one is its 24 px header alone, whether it was folded by a click or started so.
TEST(ShapePanel, SectionsStackWithoutGapsWhenFolded)
{
    // The reset is a call on the class, not on one panel: folding must start from a known state
    // here, and the reset at the end keeps the clicks below from reaching later tests.
    ZqSection::resetForTesting();
    PanelHost h(panelShape(ShapeKind::rect, ElementFill{SolidFill{0xFF1565C0}}));
    // Asks for the sections anew each time, after pending events, so the heights and positions
    // read are those after the last fold.
    auto sections = [&h] {
        QCoreApplication::processEvents();
        return h.find<QWidget>(QStringLiteral("shapeSections"))->findChildren<ZqSection*>(Qt::FindDirectChildrenOnly);
    };
    ASSERT_EQ(sections().size(), 6);
    // A click toggles, so sections that started folded are left alone; a click would open them.
    // The first section stays open to give the others something to stack under.
    for (ZqSection* s : sections())
        if (s->title() != QStringLiteral("Shape") && !s->isFolded())
            testsupport::clickOn(s->header(), QPoint(30, 10));
    QList<ZqSection*> shown = sections();
    ASSERT_FALSE(shown.front()->isFolded());
    for (qsizetype i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]->title().toStdString());
        EXPECT_TRUE(shown[i]->isFolded());
        EXPECT_EQ(shown[i]->height(), 24) << "a folded section is its header alone";
        // QRect::bottom() is the last row inside the rectangle, so the next section starts at
        // bottom() + 1 when there is no gap.
        EXPECT_EQ(shown[i]->geometry().top(), shown[i - 1]->geometry().bottom() + 1) << "a gap above the header";
    }
    // Folding the first as well: all six headers stack from the top.
    testsupport::clickOn(shown.front()->header(), QPoint(30, 10));
    shown = sections();
    EXPECT_EQ(shown.front()->height(), 24);
    // Six headers of 24 pixels end at 144. A larger number would mean that spare height was spread
    // between or above them.
    EXPECT_EQ(shown.back()->geometry().bottom() + 1, 6 * 24);
    ZqSection::resetForTesting();
}

TEST(ShapeGallery, VectorTextBecomesAPresetOrAMessage)
{
    // One character over the limit. The text is not an SVG either, so the message also shows that
    // the size is checked before the content is read.
    const QString tooBig(ShapeSpec::kMaxSvgChars + 1, u'x');
    EXPECT_EQ(std::get<QString>(vectorPreset(tooBig)), QStringLiteral("This vector is too big."));
    EXPECT_EQ(std::get<QString>(vectorPreset(QStringLiteral("   \n  "))),
              QStringLiteral("This vector cannot be read. Paste an SVG with shapes or paths."));
    struct Case {
        const char* viewBox;
        double height;
    };
    // The width is fixed at 0.25 and the height follows the view box on a 16:9 picture: 0.25 ×
    // 16/9 × 540/480 = 0.5. The tall box would give 1.33 and is held at 0.9; the flat one would
    // give about 0.004 and is raised to 0.03.
    for (const Case c : {Case{"0 0 100 300", 0.9}, Case{"0 0 1000 10", 0.03}, Case{"0 0 480 540", 0.5}}) {
        const QString svg = QStringLiteral("  <svg viewBox='%1'><rect width='10' height='10' fill='red'/></svg>\n")
                                .arg(QLatin1String(c.viewBox));
        const auto made = vectorPreset(svg);
        ASSERT_TRUE(std::holds_alternative<ShapePreset>(made)) << c.viewBox;
        const ShapePreset& p = std::get<ShapePreset>(made);
        EXPECT_EQ(p.width, 0.25);
        EXPECT_NEAR(p.height, c.height, 1e-12);
        EXPECT_EQ(p.spec.kind, ShapeKind::svg);
        // The text is stored without the blanks and the newline around it, and no fill is set on
        // the style.
        EXPECT_EQ(p.spec.svg, svg.trimmed());
        EXPECT_FALSE(p.spec.style.fill);
    }
}

// A vector too detailed to paint at the size it is placed at is refused with the reason
// on the gallery's vector tab, not placed as a shape that shows nothing.
TEST(ShapeGallery, AVectorBeyondThePaintBudgetIsRefusedWithItsReason)
{
    // Long wide strokes crossing each other all over a tall picture, placed 960 pixels high.
    QString d = QStringLiteral("M0 0");
    // A fixed seed and plain 32-bit arithmetic, which wraps by definition, give the same path on
    // every run. The shift leaves 20 bits, so the value fits an int, is not negative, and the
    // remainder lies in 0 to range - 1.
    uint32_t state = 7;
    auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return int(state >> 12) % range;
    };
    for (int i = 1; i < 4500; ++i) {
        // Drawn in a statement of its own so that x is taken before y whatever order the compiler
        // evaluates the arguments below in.
        const int x = next(500);
        d += QStringLiteral(" L%1 %2").arg(x).arg(next(1000));
    }
    const QString svg =
        QStringLiteral(R"(<svg viewBox="0 0 500 1000"><path d="%1" stroke="red" stroke-width="20" fill="none"/></svg>)").arg(d);
    // The 960 follows from the view box: 0.25 × 16/9 × 1000/500 = 0.889 of the height, which is
    // 960 of 1080 lines.
    const QString reason = QStringLiteral("This vector is too detailed to paint at 960 pixels.");
    const auto made = vectorPreset(svg);
    ASSERT_TRUE(std::holds_alternative<QString>(made));
    EXPECT_EQ(std::get<QString>(made), reason);

    QWidget window;
    window.resize(900, 700);
    window.show();
    auto cancelled = showShapeGallery(&window);
    // The gallery is already open when the call returns; the task it gave back finishes later,
    // with the pick or the cancel.
    QWidget* card = ZqOverlay::topOf(&window)->card();
    emit card->findChild<ZqSegmented*>(QStringLiteral("galleryTabs"))->tapped(2);
    card->findChild<QPlainTextEdit*>(QStringLiteral("galleryVectorText"))->setPlainText(svg);
    QTest::mouseClick(card->findChild<ZqButton*>(QStringLiteral("galleryVectorAdd")), Qt::LeftButton);
    auto* error = card->findChild<QLabel*>(QStringLiteral("galleryVectorError"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), reason);
    // heightForWidth() is what the wrapped text needs at the label's present width; a smaller
    // label would cut the reason off.
    EXPECT_GE(error->height(), error->heightForWidth(error->width())) << "the whole reason shows";
    const std::filesystem::path shots = testsupport::buildDir() / "test-output" / "shape_gallery";
    std::filesystem::create_directories(shots);
    // Saved for a person to look at; no check depends on the picture.
    window.grab().save(QString::fromStdString((shots / "vector_too_detailed.png").string()));
    QTest::mouseClick(card->findChild<ZqButton*>(QStringLiteral("galleryCancel")), Qt::LeftButton);
    EXPECT_FALSE(testsupport::run(std::move(cancelled)));
}

// The thumbnail is painted on a worker and shown once it is there.
TEST(ShapeThumbPicture, IsPaintedOffTheUiThreadAndShownWhenReady)
{
    // The fill colour is one the empty widget is not expected to show, so counting its pixels
    // tells when the picture has arrived.
    ShapeThumb thumb(panelShape(ShapeKind::rect, ElementFill{SolidFill{0xFF1565C0}}), false, 0);
    thumb.resize(80, 40);
    thumb.show();
    auto inked = [&] {
        // Samples every second pixel both ways, about 800 for 80 × 40 at normal scale, and counts
        // exact matches, so blended edge pixels are left out.
        const QImage shot = thumb.grab().toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                count += shot.pixel(x, y) == 0xFF1565C0u;
        return count;
    };
    // The first grabs may come before the worker is done, so the widget is grabbed again and again
    // until enough of the fill shows.
    EXPECT_TRUE(testsupport::waitUntil([&] { return inked() > 50; }));
}

TEST(ShapeGallery, TabsOfferThePresetsAndATapPicksOne)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    const QList<ShapePreset> presets = shapePresets();
    ASSERT_EQ(presets.size(), 14);
    EXPECT_EQ(presets[2].name, QStringLiteral("Pill"));
    EXPECT_EQ(presets[2].spec.style.radius, CornerRadii::all(999));

    auto picked = showShapeGallery(&window);
    ZqOverlay* overlay = ZqOverlay::topOf(&window);
    ASSERT_NE(overlay, nullptr);
    QWidget* card = overlay->card();
    // Looked up afresh on each call because a change of tab changes the tiles. The pattern is
    // anchored at the start, so widgets inside a tile with other names are not counted.
    auto tiles = [card] {
        return card->findChild<QScrollArea*>(QStringLiteral("galleryPage"))->widget()->findChildren<QWidget*>(
            QRegularExpression(QStringLiteral("^galleryTile_")));
    };
    EXPECT_EQ(tiles().size(), 14);
    auto* tabs = card->findChild<ZqSegmented*>(QStringLiteral("galleryTabs"));
    emit tabs->tapped(1);
    ASSERT_EQ(tiles().size(), int(iconChoices().size()));
    QWidget* star = card->findChild<QWidget*>(QStringLiteral("galleryTile_Star"));
    ASSERT_NE(star, nullptr);
    // A click on a tile is enough: it completes the task with that preset, without a button to
    // confirm.
    QTest::mouseClick(star, Qt::LeftButton);
    const std::optional<ShapePreset> got = testsupport::run(std::move(picked));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->spec.kind, ShapeKind::icon);
    EXPECT_EQ(got->spec.icon, 0xE5F9);
    EXPECT_NEAR(got->width, 0.07, 1e-12);

    // The vector tab shows its message and stays open; Cancel gives nothing.
    auto cancelled = showShapeGallery(&window);
    // The pick closed the first gallery, so the card has to be fetched again; the old pointer
    // belongs to that one.
    card = ZqOverlay::topOf(&window)->card();
    emit card->findChild<ZqSegmented*>(QStringLiteral("galleryTabs"))->tapped(2);
    // Well-formed but without any shape, so it gets the same message as text that is blank.
    card->findChild<QPlainTextEdit*>(QStringLiteral("galleryVectorText"))->setPlainText(QStringLiteral("<svg/>"));
    QTest::mouseClick(card->findChild<ZqButton*>(QStringLiteral("galleryVectorAdd")), Qt::LeftButton);
    auto* error = card->findChild<QLabel*>(QStringLiteral("galleryVectorError"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("This vector cannot be read. Paste an SVG with shapes or paths."));
    // The refused vector left the gallery open and its task pending; Cancel ends it, and the
    // result is empty.
    QTest::mouseClick(card->findChild<ZqButton*>(QStringLiteral("galleryCancel")), Qt::LeftButton);
    EXPECT_FALSE(testsupport::run(std::move(cancelled)));
}

} // namespace
