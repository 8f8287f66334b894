// The frame studio's canvas: zoom and pan by wheel and drag within their limits, the
// source boxes and text sources with their cascade, locks, focus, start delay and
// words, dragging with snap guides, and undo. Pictures go to <build>/screenshots/.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/screens/studio_editor/frame_box_editor.h"
#include "app/screens/studio_editor/frame_canvas_view.h"
#include "app/screens/studio_editor/frame_words_dialog.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_preview_box.h"
#include "app/screens/studio_editor/studio_tool_bar.h"
#include "app/screens/studio_editor/template_studio_screen.h"
#include "frame_studio_support.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/real_input.h"

using namespace framestudiotest;
using testsupport::waitUntil;

namespace {

// Builds a shown screen with no boxes or texts on a 1920 by 1080 frame. The window size is fixed
// because later checks measure pixels, and the events are processed so that the layout is done
// before a caller reads a rectangle.
std::unique_ptr<TemplateStudioScreen> emptyFrameStudio()
{
    auto s = std::make_unique<TemplateStudioScreen>(StudioData{}, 1920, 1080);
    s->resize(1280, 860);
    s->show();
    QApplication::processEvents();
    return s;
}

// Rounds to two decimals, so that positions built up by adding steps can be compared exactly with
// literals such as 0.29.
std::vector<double> boxXs(const StudioEditorModel& m)
{
    std::vector<double> xs;
    for (const Json& b : m.boxes)
        xs.push_back(std::round(b["x"].get<double>() * 100) / 100);
    return xs;
}

TEST(FrameCanvas, ZoomAndPanStayWithinTheirLimits)
{
    const QSizeF view(800, 600);
    FrameCanvasView v;
    int steps = 0;
    // wheel() returns whether it changed anything, so the loop ends by itself at the largest zoom.
    // The sign here is opposite to Qt's wheel angle: -120 zooms in on the view, while the screen
    // test below sends 120 to the widget for the same effect.
    while (v.wheel(-120, {0, 0}, view))
        ++steps;
    EXPECT_EQ(steps, 28);
    EXPECT_DOUBLE_EQ(v.zoom, 8.0);
    EXPECT_EQ(v.pan, QPointF(0, 0)) << "zooming about the top-left corner keeps the pan";
    EXPECT_EQ(v.pillText(), "800%  Fit");
    ASSERT_TRUE(v.reset());
    EXPECT_EQ(v.pillText(), "Fit");
    // The second reset finds nothing to put back and says so by returning false.
    EXPECT_FALSE(v.reset());
    v.zoom = 0.5;
    EXPECT_FALSE(v.wheel(120, {100, 100}, view)) << "already at the smallest zoom";
    v.zoom = 1;
    v.beginGesture({100, 100});
    // The drag asks for 4900 px, but the pan is held at 0.75 * 800 = 600.
    EXPECT_TRUE(v.updateGesture({5000, 100}, 1.0, view));
    EXPECT_DOUBLE_EQ(v.pan.x(), 600) << "stops at 0.75 of the view width";
    v.beginGesture({100, 100});
    EXPECT_TRUE(v.updateGesture({-9000, 100}, 1.0, view));
    // At zoom 1 the picture is as wide as the view, so a pan of 200 - 800 = -600 still leaves a
    // quarter of the view covered on the left.
    EXPECT_DOUBLE_EQ(v.pan.x(), 0.25 * 800 - 800);
    v = FrameCanvasView{};
    v.zoom = 1.5;
    EXPECT_EQ(v.pillText(), "150%  Fit");
}

TEST(FrameCanvas, WheelOnTheScreenZoomsThePicture)
{
    testsupport::IsolatedHome home;
    auto screen = emptyFrameStudio();
    StudioPreviewBox* box = screen->previewBox();
    const QRectF before = box->canvasRect();
    // Thirty events are more than the 28 steps that reach the limit, so the last ones must leave
    // the zoom at 8.
    for (int i = 0; i < 30; ++i) {
        QWheelEvent e(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &e);
    }
    EXPECT_DOUBLE_EQ(box->canvasView().zoom, 8.0);
    EXPECT_NEAR(box->canvasRect().width(), before.width() * 8, 0.01);
    box->resetCanvasZoom();
    // Compared exactly, not nearly: a reset restores the original rectangle without leftovers from
    // the zoom steps.
    EXPECT_EQ(box->canvasRect(), before);
    testsupport::saveShot(screen.get(), "frame_studio_empty");

    // The full canvas button names itself; in full canvas mode it is the minimise button.
    auto* full = screen->findChild<QToolButton*>(QStringLiteral("canvasFullToggle"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->text().endsWith(QStringLiteral("Full canvas")));
    // A button narrower than its own text would cut the name off.
    EXPECT_GE(full->width(), full->fontMetrics().horizontalAdvance(full->text()));
    testsupport::clickOn(full);
    EXPECT_EQ(screen->currentLayout(), TemplateStudioScreen::Layout::fullCanvas);
    EXPECT_FALSE(full->text().contains(QStringLiteral("Full canvas")));

    // The rail: "Add", then "Fit" (the clip's tools stay off it), dimmed until the
    // canvas is moved; a tap on it puts the canvas back.
    const auto shownTools = [&] {
        QApplication::processEvents(); // a rebuilt strip shows its new buttons
        std::vector<QToolButton*> out;
        // findChildren also returns hidden buttons, so visibility is checked to get just what the
        // user sees.
        for (auto* b : screen->findChildren<QToolButton*>())
            if (b->objectName().startsWith(QStringLiteral("tool_")) && b->isVisible())
                out.push_back(b);
        return out;
    };
    // Looks the button up anew on each call, since the strip can be rebuilt and an older pointer
    // may then no longer be the shown button.
    const auto shownFit = [&]() -> QToolButton* {
        for (auto* b : shownTools())
            if (b->objectName() == QStringLiteral("tool_canvas_fit"))
                return b;
        return nullptr;
    };
    const auto railIds = [&] {
        std::vector<QString> ids;
        for (auto* b : shownTools())
            ids.push_back(b->objectName().mid(5));
        // Sorted, so that the check depends on which tools are there and not on the order of the
        // child objects.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(railIds(), (std::vector<QString>{"add_layer", "canvas_fit"}));
    auto* rail = screen->findChild<StudioToolBar*>();
    ASSERT_TRUE(rail);
    EXPECT_LE(rail->height(), rail->sizeHint().height() + 1) << "the rail is as tall as its buttons";
    for (QToolButton* b : shownTools())
        if (b->objectName() == QStringLiteral("tool_add_layer")) {
            // "Add" is the rail's accent: amber, icon and all.
            const QImage glyph = b->icon().pixmap(b->iconSize(), QIcon::Normal, QIcon::Off).toImage();
            bool amber = false;
            for (int y = 0; y < glyph.height() && !amber; ++y)
                for (int x = 0; x < glyph.width() && !amber; ++x) {
                    const QColor c = glyph.pixelColor(x, y);
                    // Nearly opaque pixels only, so that the blended edge of the glyph does not
                    // count; one matching pixel ends both loops.
                    amber = c.alpha() > 200 && c.red() > 220 && c.green() > 160 && c.green() < 220 && c.blue() < 60;
                }
            EXPECT_TRUE(amber);
        }
    QToolButton* fit = shownFit();
    ASSERT_TRUE(fit);
    EXPECT_FALSE(fit->isEnabled());
    // One wheel step moves the canvas, which is what enables "Fit". The button is fetched again
    // afterwards for the reason given at shownFit.
    testsupport::wheelAt(box, box->rect().center(), 120);
    ASSERT_TRUE(box->canvasView().moved());
    fit = shownFit();
    ASSERT_TRUE(fit && fit->isEnabled());
    testsupport::clickOn(fit);
    EXPECT_FALSE(box->canvasView().moved());
    // A popup opened from the rail runs along the bottom, clear of the rail, on a dark
    // ground of its own over the (zoomed, light) picture.
    for (int i = 0; i < 12; ++i)
        testsupport::wheelAt(box, box->rect().center(), 120);
    for (QToolButton* b : shownTools())
        if (b->objectName() == QStringLiteral("tool_add_layer"))
            testsupport::clickOn(b);
    ASSERT_TRUE(screen->popup());
    // Popup and rail may have different parents, so both rectangles are mapped to the screen's
    // coordinates before their edges are compared.
    const QRect pop(screen->popup()->mapTo(screen.get(), QPoint(0, 0)), screen->popup()->size());
    const QRect railAt(rail->mapTo(screen.get(), QPoint(0, 0)), rail->size());
    EXPECT_LT(pop.right(), railAt.left());
    EXPECT_GT(pop.bottom(), screen->height() - 40);
    EXPECT_GT(pop.width(), screen->width() / 2);
    // "Text source" adds a focused text; its "Start delay" slider gets the same ground.
    auto* addText = screen->popup()->findChild<QPushButton*>(QStringLiteral("popup_add_text"));
    ASSERT_TRUE(addText);
    testsupport::clickOn(addText);
    for (QToolButton* b : shownTools())
        if (b->objectName() == QStringLiteral("tool_text_delay"))
            testsupport::clickOn(b);
    ASSERT_TRUE(screen->popup());
    // Makes sure that the delay popup has replaced the one from "Add" before its ground is
    // measured.
    ASSERT_EQ(screen->popup()->objectName(), QStringLiteral("popup_text_delay"));
    const QRect slider(screen->popup()->mapTo(screen.get(), QPoint(0, 0)), screen->popup()->size());
    // The pixel is taken 4 px from the left edge at half height, to sample the ground and not the
    // slider.
    const QImage ground = screen->grab(slider).toImage();
    EXPECT_LT(qGray(ground.pixel(4, ground.height() / 2)), 60) << "a dark ground over the picture";
    // The text goes first, so that the box added next is the focused item whose tools the rail
    // lists.
    screen->triggerTool(QStringLiteral("text_delete"));
    screen->boxEditor()->addSourceBox();
    EXPECT_EQ(StudioToolBar::railToolsFor(screen->controller().model(), false).size(), 5u)
        << "a focused box keeps its own tools on the rail: Add, its label, Lock, Delete, Fit";
    // The same button leads back from full canvas to the wide layout.
    testsupport::clickOn(full);
    EXPECT_EQ(screen->currentLayout(), TemplateStudioScreen::Layout::wide);
}

TEST(FrameBoxes, CascadeLocksAndDelete)
{
    testsupport::IsolatedHome home;
    auto screen = emptyFrameStudio();
    StudioEditorModel& m = screen->controller().model();
    // Each round opens the "Add" popup and picks a box from it. The left edges start at 0.25 and
    // move by 0.04; after five places the sixth box starts over at 0.25.
    for (int i = 0; i < 6; ++i) {
        screen->triggerTool("add_layer");
        ASSERT_TRUE(screen->popup());
        screen->triggerTool("add_box");
    }
    EXPECT_EQ(boxXs(m), (std::vector<double>{0.25, 0.29, 0.33, 0.37, 0.41, 0.25}));
    // A new box takes the focus. Indexes start at 0 and labels at 1, so index 5 is shown as
    // "Source 6".
    EXPECT_EQ(m.focusedBox, 5);
    EXPECT_FALSE(m.clipFocused);
    // The strip shows the focused box's tools.
    const auto tools = StudioToolBar::toolsFor(m);
    ASSERT_GE(tools.size(), 4u);
    EXPECT_EQ(tools[1].label, "Source 6");
    EXPECT_EQ(tools[2].label, "Lock");

    FrameBoxEditor& ed = *screen->boxEditor();
    // Locks are kept by index, so deleting a box must move those behind it. With 1 and 3 locked,
    // deleting box 1 drops its own lock and turns 3 into 2; otherwise the lock would pass to a
    // neighbour.
    ed.toggleBoxLock(1);
    ed.toggleBoxLock(3);
    ed.focusBox(1);
    screen->triggerTool("box_delete"); // a locked box can be deleted
    EXPECT_EQ(m.lockedBoxes, (std::set<int>{2}));
    EXPECT_EQ(m.boxes.size(), 5u);
    EXPECT_FALSE(m.focusedBox);

    // Texts cascade downwards in steps of 0.1 and start over after four places, so the fifth is
    // back at 0.35.
    for (int i = 0; i < 5; ++i)
        ed.addTextSource();
    std::vector<double> ys;
    for (const Json& t : m.texts)
        ys.push_back(std::round(t["y"].get<double>() * 100) / 100);
    EXPECT_EQ(ys, (std::vector<double>{0.35, 0.45, 0.55, 0.65, 0.35}));
    EXPECT_TRUE(QString::fromStdString(m.texts[0]["id"].get<std::string>()).startsWith("ftx_"));
    // Deleting the focused text drops its lock too.
    ed.focusText(4);
    ed.toggleTextLock(4);
    EXPECT_TRUE(ed.textLocked(4));
    screen->triggerTool("text_delete");
    EXPECT_TRUE(m.lockedTexts.empty());
}

TEST(FrameBoxes, UndoTakesAnAddedBoxBack)
{
    testsupport::IsolatedHome home;
    auto screen = emptyFrameStudio();
    // Qt matches shortcuts only in the active window, so the screen is activated and focused
    // before the keys are sent.
    screen->activateWindow();
    QApplication::setActiveWindow(screen.get());
    screen->setFocus();
    screen->triggerTool("add_box");
    ASSERT_EQ(screen->controller().model().boxes.size(), 1u);
    QTest::keyClick(screen.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(screen->controller().model().boxes.empty());
    // With Shift the same key redoes, and the box that was taken back returns.
    QTest::keyClick(screen.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen->controller().model().boxes.size(), 1u);
}

TEST(FrameBoxes, DragSnapsToAnotherBoxAndRaisesAGuide)
{
    testsupport::IsolatedHome home;
    auto screen = emptyFrameStudio();
    StudioEditorModel& m = screen->controller().model();
    FrameBoxEditor& ed = *screen->boxEditor();
    ed.addSourceBox(); // 0.25 .. 0.65
    ed.addSourceBox(); // 0.29 .. 0.69
    // Moves box 1 clear of box 0, with its left edge 0.05 to the right of box 0's right edge.
    ed.writeBox(1, {0.70, 0.05, 0.2, 0.2});
    StudioPreviewBox* box = screen->previewBox();
    const QRectF canvas = box->canvasRect();
    ASSERT_GT(canvas.width(), 300);
    // Box 1's left edge goes to 6 screen px right of box 0's right edge (0.65).
    const QPointF grab = FrameCanvasOverlay::onScreen({0.70, 0.05, 0.2, 0.2}, canvas).center();
    // Fractions of the canvas turned into pixels: the edge travels from 0.70 to 0.65 and stops 6
    // px short, which is within the snap distance of 10.
    const double target = 0.65 * canvas.width() + 6 - 0.70 * canvas.width();
    // The button stays down here, because the guides exist only during the drag; the release
    // further down must clear them.
    drag(box, grab, grab + QPointF(target, 0));
    // A drag can raise horizontal guides too, so the vertical one is searched for instead of
    // taking the first.
    const auto vertical = std::find_if(ed.guides().begin(), ed.guides().end(), [](const FrameGuide& g) { return g.vertical; });
    ASSERT_NE(vertical, ed.guides().end());
    EXPECT_DOUBLE_EQ(vertical->position, 0.65);
    EXPECT_FALSE(vertical->middle);
    // The stored position is the snapped one, 0.65, and not the 0.65 plus 6 px where the pointer
    // left the edge.
    EXPECT_NEAR(m.boxes[1]["x"].get<double>(), 0.65, 1e-9);
    EXPECT_EQ(m.focusedBox, 1);
    testsupport::saveShot(screen.get(), "frame_studio_snap_guide");
    release(box, grab + QPointF(target, 0));
    EXPECT_TRUE(ed.guides().empty());
    // 14 px away: no snap.
    const QPointF again = FrameCanvasOverlay::onScreen(FrameBoxEditor::boxRect(m.boxes[1]), canvas).center();
    drag(box, again, again + QPointF(20, 0));
    EXPECT_TRUE(std::none_of(ed.guides().begin(), ed.guides().end(),
                             [](const FrameGuide& g) { return g.vertical && g.position == 0.65; }));
    release(box, again + QPointF(20, 0));

    // Snap distance is 10 screen pixels: at zoom 2 it is half as far in canvas terms.
    ed.beginDrag({0.70, 0.5, 0.1, 0.1});
    // One pixel of the unzoomed canvas as a fraction of its width, the unit in which dragMove
    // takes its offsets.
    const double px = 1.0 / canvas.width();
    EXPECT_DOUBLE_EQ(ed.dragMove(canvas.size(), 2.0, -0.05 + 6 * px, 0, 1, -1).left(), 0.65 + 6 * px)
        << "6 px on screen at zoom 2 is 12 canvas px: too far";
    ed.endDrag();
    ed.beginDrag({0.70, 0.5, 0.1, 0.1});
    // At zoom 2 the limit is 10 / 2 = 5 canvas px. The 6 px above lie outside it and keep their
    // place; these 4 px lie inside and snap to 0.65.
    EXPECT_DOUBLE_EQ(ed.dragMove(canvas.size(), 2.0, -0.05 + 4 * px, 0, 1, -1).left(), 0.65);
    ed.endDrag();
    // Resizing from the left keeps 0.08 and never goes below 0.
    ed.beginDrag({0.1, 0.1, 0.3, 0.3});
    // Moving the left edge by 0.5 would turn the width of 0.3 into -0.2, so it is held at the
    // minimum.
    EXPECT_NEAR(ed.dragEdge(-1, 0, canvas.size(), 1, 0.5, 0, 0, -1).width(), 0.08, 1e-9);
    ed.endDrag();
    ed.beginDrag({0.1, 0.1, 0.3, 0.3});
    // The other way, 0.1 - 0.5 would put the edge at -0.4, so it stops at the canvas border.
    EXPECT_EQ(ed.dragEdge(-1, 0, canvas.size(), 1, -0.5, 0, 0, -1).left(), 0.0);
    ed.endDrag();
}

TEST(FrameBoxes, TextDelayHidesUntilItsStart)
{
    testsupport::IsolatedHome home;
    auto screen = emptyFrameStudio();
    StudioEditorModel& m = screen->controller().model();
    FrameBoxEditor& ed = *screen->boxEditor();
    ed.addTextSource();
    // The delay goes to the focused text, which is the one just added. It is given in seconds and
    // stored in whole milliseconds.
    EXPECT_TRUE(ed.setTextDelay(2.5));
    EXPECT_EQ(m.texts[0]["inTimeMs"].get<qint64>(), 2500);
    // Asks the editor for fresh frames on each call, so a change of focus, lock or scrub time
    // shows in the next check. Source boxes are left out.
    const auto textFrames = [&] {
        std::vector<FrameItemFrame> out;
        for (const auto& f : ed.frames())
            if (f.text)
                out.push_back(f);
        return out;
    };
    ed.focusNothing();
    // A tenth of a second before the start, a text that is neither focused nor locked is not drawn
    // at all.
    m.scrubSec = 2.4;
    EXPECT_TRUE(textFrames().empty());
    // Focus brings it back so that it can still be edited: dimmed, and labelled with its start
    // time instead of its name.
    ed.focusText(0);
    ASSERT_EQ(textFrames().size(), 1u);
    EXPECT_TRUE(textFrames()[0].dimmed);
    EXPECT_EQ(textFrames()[0].label, "from 2.5s");
    ed.focusNothing();
    ed.toggleTextLock(0);
    EXPECT_EQ(textFrames().size(), 1u) << "a locked text shows before its start";
    EXPECT_FALSE(ed.setTextDelay(1.0)) << "a locked text keeps its delay";
    ed.toggleTextLock(0);
    // One millisecond before 2.5 s already counts as started, so the text is shown undimmed and
    // under its own name.
    m.scrubSec = 2.499;
    ASSERT_EQ(textFrames().size(), 1u);
    EXPECT_FALSE(textFrames()[0].dimmed);
    EXPECT_EQ(textFrames()[0].label, "Text 1");
    // The slider's upper end is kept between 0.5 and 600, whatever value comes in.
    EXPECT_DOUBLE_EQ(FrameBoxEditor::delaySliderMax(0.2), 0.5);
    EXPECT_DOUBLE_EQ(FrameBoxEditor::delaySliderMax(1200), 600);

    // The words dialog: an empty answer leaves one empty line.
    ed.focusText(0);
    // Past the start at 2.5 s, so the label checked at the end is the text's name and not "from
    // 2.5s".
    m.scrubSec = 3;
    // The call returns a task that stays open while the dialog is up. The test therefore waits for
    // the dialog to appear, answers it, and then waits for the task.
    auto words = screen->editTextWords();
    FrameWordsDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = screen->findChild<FrameWordsDialog*>()) != nullptr; }, 10000));
    EXPECT_EQ(dialog->field()->text(), "Text 1");
    EXPECT_EQ(dialog->field()->placeholderText(), "What should it say?");
    auto* dialogTitle = dialog->findChild<QLabel*>();
    ASSERT_TRUE(dialogTitle);
    // The title carries markup, which is stripped so that only its words are compared.
    EXPECT_EQ(dialogTitle->text().remove(QRegularExpression("<[^>]*>")), "Text");
    dialog->field()->clear();
    testsupport::saveShot(dialog, "frame_studio_words_dialog");
    dialog->accept();
    // The model is checked only after the task has finished, since accepting the dialog does not
    // by itself mean that the answer was stored.
    ASSERT_TRUE(waitUntil([&] { return words.isReady(); }, 10000));
    EXPECT_EQ(m.texts[0]["items"], Json::array({""}));
    // With no words to show, the label falls back to the numbered name.
    EXPECT_EQ(textFrames()[0].label, "Text 1");

    // The start delay popup: locked texts dim it and close it.
    screen->triggerTool("text_delay");
    ASSERT_TRUE(screen->popup());
    EXPECT_EQ(screen->popup()->objectName(), "popup_text_delay");
    const auto labels = screen->popup()->findChildren<QLabel*>();
    // The popup has several labels, so the title is found by its text.
    const auto title = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Start delay"; });
    ASSERT_NE(title, labels.end());
    EXPECT_GE((*title)->width(), (*title)->fontMetrics().horizontalAdvance("Start delay")) << "the name is shown whole";
    testsupport::saveShot(screen.get(), "frame_studio_delay_popup");
    // Locking while the delay popup is open clears the active tool. The delay button stays in the
    // strip but is disabled, as the last check shows.
    screen->triggerTool("text_lock");
    EXPECT_TRUE(m.tool.isEmpty());
    const auto tools = StudioToolBar::toolsFor(m);
    const auto delay = std::find_if(tools.begin(), tools.end(), [](const auto& t) { return t.id == "text_delay"; });
    ASSERT_NE(delay, tools.end());
    EXPECT_FALSE(delay->enabled);
}

TEST(FrameBoxes, StoredMapsRoundTrip)
{
    // The second rect has only an x, to see the defaults filled in; its y becomes 0.25.
    const Json rects = Json::parse(R"([{"x":0.1,"y":0.2,"w":0.3,"h":0.4,"kind":"video"},{"x":1}])");
    const Json boxes = FrameBoxEditor::boxesFromRects(rects);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1]["y"], 0.25);
    // Comparing the dumped text checks the order of the keys too, and that "kind" is carried
    // through unchanged.
    EXPECT_EQ(FrameBoxEditor::rectMaps(boxes)[0].dump(), R"({"x":0.1,"y":0.2,"w":0.3,"h":0.4,"kind":"video"})");
    // The input mixes types on purpose: the number 3 among the items comes back as the string "3",
    // and the colour is written with its alpha first.
    const Json maps = Json::parse(R"([{"items":["Hi",3],"textColor":"#80FF0000","textAlign":"right","stayMs":1500,
                                      "textType":"multiline","inTimeMs":250}])");
    const Json texts = FrameBoxEditor::textsFromMaps(maps, 77);
    // The id is built from the number passed in and the index of the text: 77 and 0 give
    // "ftx_77_0".
    EXPECT_EQ(texts[0]["id"], "ftx_77_0");
    EXPECT_EQ(texts[0]["textColor"].get<std::uint32_t>(), 0x80FF0000u);
    // The map names no animation, so this is the default.
    EXPECT_EQ(texts[0]["animation"], "zoomin");
    const Json back = FrameBoxEditor::textMaps(texts)[0];
    EXPECT_EQ(back["textColor"], "#ff0000") << "alpha is not written";
    EXPECT_EQ(back["stayMs"], 1500);
    EXPECT_EQ(back["items"], Json::array({"Hi", "3"}));
    std::vector<std::string> keys;
    for (const auto& [k, v] : back.items())
        keys.push_back(k);
    // The written keys and their order are fixed here. Fields missing from the input, such as
    // fontFamily and the position, are written out with their defaults, while the id and the
    // animation are not among the keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"items", "fontFamily", "sizeFrac", "textColor", "textAlign", "x", "y", "boxW",
                                              "boxH", "textType", "inTimeMs", "stayMs"}));
}

} // namespace
