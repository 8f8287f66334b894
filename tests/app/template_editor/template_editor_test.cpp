// The template editor shell without a backend call: layouts by width, toolbar rules,
// new boxes and layer operations, the layer list, and the canvas's drag and resize
// rules driven with the mouse.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/layer_list.h"
#include "app/screens/template_editor_screen/template_canvas.h"
#include "template_editor_test_support.h"

using namespace tpltest;

namespace {

// Returns the section titles in the order of the panel's child widgets, so comparing the list
// checks the order as well as the texts.
QStringList headersOf(TemplateEditorScreen* editor)
{
    QStringList out;
    for (QLabel* l : editor->panelContent()->findChildren<QLabel*>(QStringLiteral("sectionHeader")))
        out << l->text();
    return out;
}

// The id must belong to a box, because the result of the search is used without a check. The
// reference points into the editor's state and should be fetched again after boxes are added or
// removed.
EditorElement& box(TemplateEditorScreen* e, const char* id)
{
    return *e->state().find(QString::fromLatin1(id));
}

} // namespace

TEST(TemplateEditor, LayoutIsWideOnlyAbove900)
{
    EditorHarness h;
    // 900 itself still counts as narrow. There the toolbar is a strip with a fixed height and the
    // panel has a fixed height across nearly the full width.
    TemplateEditorScreen* narrow = h.open({}, {900, 800});
    EXPECT_FALSE(narrow->isWide());
    EXPECT_EQ(narrow->toolbar()->height(), 52);
    EXPECT_EQ(narrow->panel()->height(), 260);
    EXPECT_GT(narrow->panel()->width(), 800);

    // One pixel more switches the same editor over, without opening it again. Toolbar and panel
    // now have fixed widths instead of fixed heights.
    h.window.resize(901, 800);
    h.nav->resize(901, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(narrow->isWide());
    EXPECT_EQ(narrow->toolbar()->width(), 64);
    EXPECT_EQ(narrow->panel()->width(), 300);
    EXPECT_EQ(narrow->saveButton()->text(), "Save");
    EXPECT_EQ(narrow->sizeLabel()->text(), "1280 x 720");
}

TEST(TemplateEditor, ToolbarEnablesByStateAndThePanelFollowsTheSelection)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    for (const char* name : {"Text", "Video", "Sticker"})
        EXPECT_TRUE(e->toolButton(QString::fromLatin1(name))->isEnabled()) << name;
    // These three have nothing to work on yet: no box is selected and the page has not reported
    // ready.
    for (const char* name : {"Duplicate", "Delete", "Snapshot"})
        EXPECT_FALSE(e->toolButton(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_EQ(headersOf(e), (QStringList{"Template", "Layers (0)"}));
    EXPECT_TRUE(e->panelContent()->findChild<QLabel*>(QStringLiteral("layerListEmpty")));

    // The click both adds the box and selects it, which is why the two buttons come alive and the
    // properties section appears at once.
    QTest::mouseClick(e->toolButton(QStringLiteral("Text")), Qt::LeftButton);
    EXPECT_TRUE(e->toolButton(QStringLiteral("Duplicate"))->isEnabled());
    EXPECT_TRUE(e->toolButton(QStringLiteral("Delete"))->isEnabled());
    EXPECT_EQ(headersOf(e), (QStringList{"Template", "Text Properties", "Layers (1)"}));
    // The panel's name is its key: the selected id followed by the panel revision. A change in
    // either part means new controls.
    EXPECT_EQ(e->panelContent()->objectName(), "panel_el_1_1");

    // Snapshot waits for the page canvas to report ready.
    e->state().webReady = true;
    e->changed();
    EXPECT_TRUE(e->toolButton(QStringLiteral("Snapshot"))->isEnabled());
}

TEST(TemplateEditor, NewBoxesTakeTheirDefaultsOnTop)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    auto page = std::make_unique<CountingPage>();
    CountingPage* sent = page.get();
    e->setPageCanvas(std::move(page));

    // What a new box must look like, with the number of page syncs expected in total once it has
    // been added.
    struct Row {
        EditorElementType type;
        const char* id;
        const char* name;
        QRectF rect;
        int order;
        int syncsAfter;
    };
    // Each box is centred on the 1280 x 720 canvas: the text is 300 x 50, so x = (1280 - 300) / 2
    // = 490 and y = (720 - 50) / 2 = 335. The order counts up from 0. Adding the text box causes
    // no sync, while the video and the sticker cause one each.
    const Row rows[] = {
        {EditorElementType::text, "el_1", "Text 1", {490, 335, 300, 50}, 0, 0},
        {EditorElementType::video, "el_2", "Video 1", {480, 240, 320, 240}, 1, 1},
        {EditorElementType::sticker, "el_3", "Sticker 1", {580, 300, 120, 120}, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        e->addElement(row.type);
        // The box is fetched anew for each row, since the addition may have moved the stored
        // boxes.
        const EditorElement& b = box(e, row.id);
        EXPECT_EQ(b.displayName, row.name);
        EXPECT_EQ(QRectF(b.x, b.y, b.w, b.h), row.rect);
        EXPECT_EQ(b.order, row.order);
        EXPECT_EQ(e->state().selectedId, QString::fromLatin1(row.id));
        EXPECT_EQ(sent->syncs, row.syncsAfter);
    }
    // The colours are compared as texts, so the spaces count too. A video starts with a fully
    // transparent text colour.
    EXPECT_EQ(box(e, "el_1").textColor, "rgba(255,255,255,1)");
    EXPECT_EQ(box(e, "el_2").textColor, "rgba(255, 255, 255, 0)");
    EXPECT_EQ(box(e, "el_1").stayTimeMs, 3000);
    EXPECT_EQ(box(e, "el_2").stayTimeMs, 0);

    // The layer list shows the top layer first.
    EXPECT_EQ(e->layerList()->rowIds(), (QStringList{"el_3", "el_2", "el_1"}));

    // Half a pixel rounds away from zero.
    TemplateEditorState odd;
    // (1081 - 300) / 2 = 390.5, which becomes 391; rounding half to even would give 390.
    odd.canvasW = 1081;
    PageCanvasLink none;
    ElementOperations::addElement(odd, EditorElementType::text, none);
    EXPECT_EQ(odd.elements[0].x, 391);
}

TEST(TemplateEditor, DuplicateDeleteAndMoveKeepLayersDistinct)
{
    // The operations need only a state and a page link, so this test runs them without a screen.
    TemplateEditorState s;
    CountingPage page;
    ElementOperations::addElement(s, EditorElementType::sticker, page);
    EditorElement& title = s.elements[0];
    title.displayName = QStringLiteral("Title");
    title.x = 10;
    title.y = 10;
    s.previewImages[title.id] = QByteArray("png");
    s.previewTexts[title.id] = QStringLiteral("Sample");
    // A second box lies above the title, so the copy's order of 2 shows that it goes on top of all
    // boxes and not just above its original.
    ElementOperations::addElement(s, EditorElementType::text, page);
    // Adding a box selects it, so the title has to be selected again before it is duplicated.
    ElementOperations::select(s, QStringLiteral("el_1"));

    // The copy takes the next free number as its id, moves by 20 both ways from (10, 10) to (30,
    // 30) and becomes the selected box.
    ElementOperations::duplicateSelected(s, page);
    const EditorElement& copy = s.elements.back();
    EXPECT_EQ(copy.id, "el_3");
    EXPECT_EQ(copy.displayName, "Title copy");
    EXPECT_EQ(QPointF(copy.x, copy.y), QPointF(30, 30));
    EXPECT_EQ(copy.order, 2);
    EXPECT_EQ(s.selectedId, "el_3");
    // The copy shows the original's preview picture and sample text at once.
    EXPECT_EQ(s.previewImages["el_3"], "png");
    EXPECT_EQ(s.previewTexts["el_3"], "Sample");
    // The first copy is selected now, so this duplicates the copy and its name gains a second
    // ending. The reference to that copy is not read again, as the list has grown.
    ElementOperations::duplicateSelected(s, page);
    EXPECT_EQ(s.elements.back().displayName, "Title copy copy");

    // Moving: swaps with the neighbour; the top box cannot go up.
    const int rev = s.panelRev;
    // el_4 already has the highest order, 3, so the move up is dropped and the panel revision
    // stays as it was.
    ElementOperations::moveLayer(s, +1, page);
    EXPECT_EQ(s.panelRev, rev);
    // One step down swaps the orders of the two boxes: el_4 goes from 3 to 2 and el_3 from 2 to 3.
    ElementOperations::moveLayer(s, -1, page);
    EXPECT_EQ(s.find("el_4")->order, 2);
    EXPECT_EQ(s.find("el_3")->order, 3);

    // Deleting layer 1 of 0, 1, 2 leaves 0 and 1 and nothing selected.
    TemplateEditorState three;
    for (auto t : {EditorElementType::text, EditorElementType::video, EditorElementType::sticker})
        ElementOperations::addElement(three, t, page);
    ElementOperations::select(three, QStringLiteral("el_2"));
    // The gap is closed: the sticker's order drops from 2 to 1, so the orders run on from 0
    // without a hole.
    ElementOperations::deleteSelected(three, page);
    ASSERT_EQ(three.elements.size(), 2u);
    EXPECT_EQ(three.elements[0].order, 0);
    EXPECT_EQ(three.elements[1].order, 1);
    EXPECT_FALSE(three.selectedId);
    // Nothing selected: the operations do nothing.
    ElementOperations::deleteSelected(three, page);
    ElementOperations::duplicateSelected(three, page);
    EXPECT_EQ(three.elements.size(), 2u);
}

TEST(TemplateEditor, HidingABoxKeepsItsRowAndResendsThePage)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    auto page = std::make_unique<CountingPage>();
    CountingPage* sent = page.get();
    e->setPageCanvas(std::move(page));
    e->addElement(EditorElementType::text);
    e->addElement(EditorElementType::video);
    // Adding the video has already caused a sync, so the count is taken here and only the growth
    // is checked.
    const int syncs = sent->syncs;
    auto* row = e->layerList()->findChild<QWidget*>(QStringLiteral("layerRow_el_1"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row->findChild<QToolButton*>(QStringLiteral("layerEye")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box(e, "el_1").visible);
    // The click on the eye must not count as a tap on the row, or el_1 would be selected now.
    EXPECT_EQ(e->state().selectedId, "el_2");
    EXPECT_EQ(sent->syncs, syncs + 1);
    // This is the total since the page was set, so adding the two boxes has not sent all the
    // texts.
    EXPECT_EQ(sent->allTexts, 1);
    EXPECT_EQ(e->layerList()->rowIds(), (QStringList{"el_2", "el_1"}));
    // A row tap selects its box.
    QTest::mouseClick(e->layerList()->findChild<QWidget*>(QStringLiteral("layerRow_el_1")), Qt::LeftButton,
                      {}, QPoint(40, 8));
    QCoreApplication::processEvents();
    EXPECT_EQ(e->state().selectedId, "el_1");
}

TEST(TemplateEditor, CanvasDragsAndResizesByTheRules)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    TemplateCanvas* canvas = e->canvas();
    e->addElement(EditorElementType::sticker);
    EditorElement& b = box(e, "el_1");
    // 200 wide makes the right-hand limit differ from that of a new sticker, whose width is 120.
    b.w = 200;
    e->changed();
    QWidget* overlay = canvas->overlay();
    // The panel's name is kept to show later that the finished drag gave it a new key.
    const QString keyBefore = e->panelContent()->objectName();

    // Drag right far past the edge: stops at canvas width minus the box width.
    QPoint at = canvas->boxRect(b).center().toPoint();
    QTest::mousePress(overlay, Qt::LeftButton, {}, at);
    // The pointer moves in ten steps, as in a real drag, and ends 1200 right and 600 up, well past
    // both edges.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(overlay, at + QPoint(i * 120, -i * 60));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, at + QPoint(1200, -600));
    QCoreApplication::processEvents();
    // 1280 - 200 = 1080 is the last place where the box still fits; upwards it stops at 0.
    EXPECT_DOUBLE_EQ(b.x, 1080);
    EXPECT_DOUBLE_EQ(b.y, 0);
    EXPECT_NE(e->panelContent()->objectName(), keyBefore);

    // A box wider than the canvas is held at 0.
    canvas->dragBox(b.id, QPointF(0, 0));
    // The right-hand limit would now be 1280 - 1500 = -220, so the lower limit of 0 has to win.
    b.w = 1500;
    canvas->dragBox(b.id, QPointF(300, 0));
    EXPECT_DOUBLE_EQ(b.x, 0);

    // Left handle: a pull that would leave less than 30 is refused whole.
    b.x = 100;
    b.w = 40;
    // Handles are pulled in view pixels. Multiplying by the scale lets the steps below be given in
    // canvas units.
    const double s = canvas->scale();
    // 40 - 20 = 20 is below the smallest width of 30. Neither value changes: the box is not shrunk
    // to 30, and its left edge does not move alone.
    canvas->resizeWithHandle(TemplateCanvas::Handle::left, QPointF(20 * s, 0));
    EXPECT_DOUBLE_EQ(b.x, 100);
    EXPECT_DOUBLE_EQ(b.w, 40);
    // 5 is allowed: x becomes 105 and the width 35, so the right edge stays at 140.
    canvas->resizeWithHandle(TemplateCanvas::Handle::left, QPointF(5 * s, 0));
    // The step goes through the scale and back, which may leave a tiny rounding error.
    EXPECT_NEAR(b.x, 105, 1e-9);
    EXPECT_NEAR(b.w, 35, 1e-9);
    // Corner: each axis on its own; the height step below 20 is dropped, the width kept.
    b.h = 25;
    // The width grows from 35 to 45. The height would fall from 25 to 15, so it stays.
    canvas->resizeWithHandle(TemplateCanvas::Handle::bottomRight, QPointF(10 * s, -10 * s));
    EXPECT_NEAR(b.w, 45, 1e-9);
    EXPECT_NEAR(b.h, 25, 1e-9);

    // A tap on the empty canvas clears the selection with a new panel key; a hidden box
    // cannot be picked on the canvas.
    b.x = 0;
    // The box goes to the top left corner, which leaves the bottom right of the canvas empty for
    // the click.
    b.y = 0;
    b.w = 200;
    e->changed();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, canvas->canvasRect().bottomRight().toPoint() - QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(e->state().selectedId);
    // With nothing selected the id part is empty, so two underscores meet in the name.
    EXPECT_EQ(e->panelContent()->objectName(), QStringLiteral("panel__%1").arg(e->state().panelRev));
    b.visible = false;
    e->changed();
    // The click lands where the box would be drawn, so only its hidden state can keep it from
    // being picked. The same click after showing it again selects it.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, canvas->boxRect(b).center().toPoint());
    EXPECT_FALSE(e->state().selectedId);
    b.visible = true;
    e->changed();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, canvas->boxRect(b).center().toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(e->state().selectedId, "el_1");
    EXPECT_EQ(e->panelContent()->objectName(), QStringLiteral("panel_el_1_%1").arg(e->state().panelRev));
}

TEST(TemplateEditor, CanvasScaleFitsTheArea)
{
    TemplateEditorState s;
    PageCanvasLink page;
    // The canvas reads the state it was given whenever it is asked, so the changes to the state
    // below take effect without a notice.
    TemplateCanvas canvas(s, page);
    canvas.resize(1000, 1000);
    // The tighter side decides: 1000 / 1280 = 0.78125 for the width against 1000 / 720 = 1.39 for
    // the height. The canvas is then 720 * 0.78125 = 562.5 high.
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.78125);
    EXPECT_DOUBLE_EQ(canvas.canvasRect().height(), 562.5);
    canvas.resize(2000, 720);
    // Now the height decides: 720 / 720 = 1, although the width would allow 1.5625.
    EXPECT_DOUBLE_EQ(canvas.scale(), 1.0);
    // The veil shows only between the environment and the page's ready message.
    EXPECT_FALSE(canvas.veilShown());
    s.webEnvReady = true;
    EXPECT_TRUE(canvas.veilShown());
    // A failure lifts the veil even though the ready message never came; otherwise it would cover
    // the canvas for good.
    s.webFailed = true;
    EXPECT_FALSE(canvas.veilShown());
}
