// The layers list: the rows of a scene holding every kind, what each row's tap, bin and
// lock do, the look of the list in and outside layout mode, and the handle drag's
// reorder of boxes among boxes and texts among texts.

#include "app/models/live/live_table.h"
#include "app/screens/live_studio/canvas/live_pc_layers.h"
#include "app/screens/live_studio/canvas/pc_layer_row_view.h"
#include "app/screens/live_studio/canvas/pc_layers_list.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "canvas_editing_fixture.h"

#include <QMimeData>
#include <QToolButton>

namespace canvasfixtures {
namespace {

LiveText layerCell(const QString& id, int r, int c)
{
    LiveText t = canvasText(id, 0.1 + 0.1 * c, 0.6 + 0.1 * r, 0.1, 0.1);
    t.tableId = QStringLiteral("tb");
    t.cellR = r;
    t.cellC = c;
    return t;
}

// Boxes 0 (camera) and 1 (picture reflecting box 0) under the frame, 2 (clip, above the
// frame, reflecting the empty box 3), the empty box 3; the text "Headline", a table of
// two cells, a picture box; one sticker; the logo and the clock switched on.
LiveScene everyKind()
{
    LiveScene s(QStringLiteral("every"), QStringLiteral("Every kind"));
    s.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 0.5), canvasRect(0.5, 0, 0.5, 0.5),
                                           canvasRect(0, 0.5, 0.3, 0.3), canvasRect(0.6, 0.6, 0.3, 0.3)};
    LiveSource picture(LiveSourceType::image, QStringLiteral("/pictures/desk.png"));
    picture.refl = LiveReflection{};
    picture.refl->target = 0;
    LiveSource clip(LiveSourceType::video, QStringLiteral("/clips/street.mp4"));
    clip.aboveFrame = true;
    clip.refl = LiveReflection{};
    clip.refl->target = 3;
    s.windows = {LiveSource(LiveSourceType::camera), picture, clip, std::nullopt};
    s.framePath = QStringLiteral("/frames/studio.png");
    s.frameRect = std::vector<double>{0, 0, 1, 1};
    LiveText image = canvasText(QStringLiteral("img"), 0.7, 0.1);
    image.imageBox = true;
    s.texts = {canvasText(QStringLiteral("Headline"), 0.1, 0.1), layerCell(QStringLiteral("c1"), 0, 0),
               layerCell(QStringLiteral("c2"), 0, 1), image};
    s.tables.emplace_back(QStringLiteral("tb"), false, false);
    StickerItem sticker;
    sticker.id = QStringLiteral("st1");
    sticker.text = QStringLiteral("Hello");
    s.stickers.push_back(sticker);
    return s;
}

std::vector<std::optional<int>> layerBoxZ(const LiveScene& scene)
{
    std::vector<std::optional<int>> z;
    for (const SceneRect& r : *scene.customRects)
        z.push_back(r.z);
    return z;
}

// How many pixels of a row's lock slot differ from the row's own ground: a painted lock
// covers some, an empty slot none.
int lockSlotInk(PcLayerRowView& view)
{
    const QImage shot = view.grab().toImage();
    const double dpr = shot.devicePixelRatio();
    const int slot = PcLayerRowView::kButtonSlot;
    const QRect area(int((view.width() - 4 - 2 * slot) * dpr), 0, int(slot * dpr), shot.height());
    const QRgb ground = shot.pixel(area.left(), 0);
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            inked += shot.pixel(x, y) != ground;
    return inked;
}

class LayersList : public CanvasEditing {
protected:
    void openEvery()
    {
        SceneBook book;
        book.landscape = LiveScenes({everyKind(), presetScene()}, 1);
        open(book);
        st().logoPath = QStringLiteral("/pictures/logo.png");
        st().graphics.logoVisible = true;
        st().graphics.stampOn = true;
        st().graphics.stampVisible = true;
        studio(0);
        st().editBoxes = true;
    }
    std::vector<PcLayerRow> rows() { return pc().layers().layerRows(scene(0)); }
    PcLayerRow row(const QString& id)
    {
        for (const PcLayerRow& r : rows())
            if (r.id == id)
                return r;
        ADD_FAILURE() << "no row " << id.toStdString();
        return {};
    }
    int rowIndex(const QString& id)
    {
        const std::vector<PcLayerRow> list = rows();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].id == id)
                return static_cast<int>(i);
        return -1;
    }
    QStringList textOrder(int sceneIndex = 0)
    {
        QStringList ids;
        for (const LiveText& t : scene(sceneIndex).texts)
            ids << t.id;
        return ids;
    }
    std::vector<std::optional<int>> boxZ() { return layerBoxZ(scene(0)); }
};

TEST_F(LayersList, RowsOfEveryKindTopFirstWithoutCellsAndWithLiveReflectionsOnly)
{
    openEvery();
    QStringList got;
    for (const PcLayerRow& r : rows())
        got << r.id + QLatin1Char('=') + r.label;
    const QStringList want{
        QStringLiteral("gfx:logo=Logo"),
        QStringLiteral("sticker:0=Hello"),
        QStringLiteral("gfx:clock=Clock"),
        QStringLiteral("text:3=Image box"),
        QStringLiteral("table:tb=Table"),
        QStringLiteral("text:0=Headline"),
        QStringLiteral("box:2=") + BoxSources::srcLabel(*scene(0).windows[2]),
        QStringLiteral("frame:0=Frame"),
        QStringLiteral("box:3=Empty box"),
        QStringLiteral("box:1=") + BoxSources::srcLabel(*scene(0).windows[1]),
        QStringLiteral("refl:1=Reflection · ") + BoxSources::srcLabel(*scene(0).windows[1]),
        QStringLiteral("box:0=") + BoxSources::srcLabel(*scene(0).windows[0]),
        QStringLiteral("background=Background"),
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(row(QStringLiteral("gfx:logo")).icon, PcLayerIcon::watermark);
    EXPECT_EQ(row(QStringLiteral("box:0")).icon, PcLayerIcon::camera);
    EXPECT_EQ(row(QStringLiteral("box:3")).icon, PcLayerIcon::emptyBox);
    EXPECT_TRUE(row(QStringLiteral("refl:1")).reflection);

    // The reflection's target emptied: its row goes, the box's row stays.
    scene(0).windows[0].reset();
    EXPECT_EQ(rowIndex(QStringLiteral("refl:1")), -1);
    EXPECT_GE(rowIndex(QStringLiteral("box:1")), 0);
}

TEST_F(LayersList, DragDeleteAndLockTestsPerRowKind)
{
    openEvery();
    scene(0).texts[0].locked = true;
    scene(0).frameLocked = true;
    struct Case {
        const char* id;
        bool draggable, deletable;
        std::optional<bool> locked;
    };
    const Case cases[] = {
        {"gfx:logo", false, true, std::nullopt},   {"sticker:0", false, false, std::nullopt},
        {"text:0", true, true, true},              {"text:3", true, true, false},
        {"table:tb", false, true, std::nullopt},   {"box:1", true, true, false},
        {"refl:1", false, true, std::nullopt},     {"frame:0", false, true, true},
        {"background", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const PcLayerRow r = row(QString::fromLatin1(c.id));
        EXPECT_EQ(PcLayers::layerDraggable(r), c.draggable) << c.id;
        EXPECT_EQ(PcLayers::layerCanDelete(r), c.deletable) << c.id;
        EXPECT_EQ(PcLayers::layerLocked(scene(0), r), c.locked) << c.id;
    }
}

TEST_F(LayersList, PickSelectsWhatTheRowStandsForAndTheRowShowsSelected)
{
    openEvery();
    struct Case {
        const char* id;
        std::function<bool()> picked;
    };
    const Case cases[] = {
        {"box:1", [this] { return st().selWindow == 1 && !st().selText; }},
        {"refl:1", [this] { return st().desk.selectedRefl == 1 && !st().selWindow; }},
        {"text:3", [this] { return st().selText == 3 && st().inspector == StudioInspector::text && st().desk.sideTab == QLatin1String("props"); }},
        {"table:tb", [this] { return pc().edit().tableSel == QStringLiteral("tb") && !st().selText; }},
        {"frame:0", [this] { return st().desk.frameSelected && !st().selWindow; }},
        {"sticker:0", [this] { return st().selSticker == 0 && !pc().edit().tableSel; }},
        {"background", [this] { return st().inspector == StudioInspector::background; }},
        {"gfx:logo", [this] { return st().inspector == StudioInspector::logo; }},
    };
    for (const Case& c : cases) {
        const PcLayerRow r = row(QString::fromLatin1(c.id));
        pc().layers().layerPick(r);
        EXPECT_TRUE(c.picked()) << c.id;
        // The row now shows selected, and the other rows of the table do not.
        for (const PcLayerRow& other : rows())
            EXPECT_EQ(pc().layers().layerSelected(scene(0), other), other.id == r.id) << c.id << " / " << other.id.toStdString();
    }

    // Shift-click in layout mode offers a box, text or table row to the group; taken,
    // the primary selection stays.
    pc().layers().layerPick(row(QStringLiteral("box:0")));
    QStringList offered;
    pc().multiToggle = [&offered](const QString& elementId) {
        offered << elementId;
        return true;
    };
    for (const char* id : {"box:1", "text:0", "table:tb", "sticker:0"})
        pc().layers().layerPick(row(QString::fromLatin1(id)), true);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("box:1"), QStringLiteral("text:Headline"), QStringLiteral("table:tb")}));
    EXPECT_EQ(st().selSticker, 0);   // a sticker row is picked as usual
    // Outside layout mode the same click just selects.
    st().editBoxes = false;
    pc().layers().layerPick(row(QStringLiteral("text:0")), true);
    EXPECT_EQ(offered.size(), 3);
    EXPECT_EQ(st().selText, 0);
}

TEST_F(LayersList, DeleteAndLockPerRowKindEachOneUndoStep)
{
    openEvery();
    // A reflection row's bin takes only the reflection.
    pc().layers().layerDelete(scene(0), row(QStringLiteral("refl:1")));
    ASSERT_TRUE(scene(0).windows[1]);
    EXPECT_FALSE(scene(0).windows[1]->refl);
    EXPECT_EQ(scene(0).windows.size(), 4u);

    // A table row's bin takes the table and its cells, and one undo brings all back.
    const std::size_t depth = pc().edit().undoStack.size();
    pc().layers().layerDelete(scene(0), row(QStringLiteral("table:tb")));
    EXPECT_TRUE(scene(0).tables.empty());
    EXPECT_EQ(textOrder(), (QStringList{QStringLiteral("Headline"), QStringLiteral("img")}));
    EXPECT_EQ(pc().edit().undoStack.size(), depth + 1);
    pc().layoutUndo();
    EXPECT_EQ(scene(0).tables.size(), 1u);
    EXPECT_EQ(textOrder(), (QStringList{QStringLiteral("Headline"), QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("img")}));

    // Locks: a box's pin, a text's lock, the frame's lock; a locked box's bin keeps it.
    pc().layers().layerToggleLock(scene(0), row(QStringLiteral("box:3")));
    EXPECT_TRUE((*scene(0).customRects)[3].pinned);
    pc().layers().layerDelete(scene(0), row(QStringLiteral("box:3")));
    EXPECT_EQ(scene(0).windows.size(), 4u);
    pc().layers().layerToggleLock(scene(0), row(QStringLiteral("text:0")));
    EXPECT_TRUE(scene(0).texts[0].locked || scene(0).texts[0].pinned);
    pc().layers().layerToggleLock(scene(0), row(QStringLiteral("frame:0")));
    EXPECT_TRUE(scene(0).frameLocked);
    EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[0].frameLocked; }));
    // An unlocked text row's bin removes the text.
    pc().layers().layerDelete(scene(0), row(QStringLiteral("text:3")));
    EXPECT_FALSE(textOrder().contains(QStringLiteral("img")));
}

TEST_F(LayersList, TheListInAndOutsideLayoutModeAndTheEyeDimsAHiddenGraphic)
{
    openEvery();
    // The sources dock's Layers tab gets this list for the scene it shows.
    std::unique_ptr<QWidget> docked(st().desk.studioMode ? screen->hooks().scenes.layersList(QStringLiteral("every"), true, nullptr) : nullptr);
    ASSERT_TRUE(dynamic_cast<PcLayersList*>(docked.get()));
    EXPECT_EQ(static_cast<PcLayersList*>(docked.get())->rows().size(), rows().size());
    docked.reset();
    PcLayersList list(pc());
    list.resize(320, 520);
    list.show();
    const auto button = [&list](const char* rowId, const char* name) {
        PcLayerRowView* view = list.rowView(QString::fromLatin1(rowId));
        QWidget* b = view ? view->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
        return b && b->isVisible();
    };
    ASSERT_TRUE(list.editable());
    // Rows built before the list was on screen carry their buttons' icons all the same.
    EXPECT_FALSE(list.rowView(QStringLiteral("box:1"))->findChild<QToolButton*>(QStringLiteral("layerLock"))->icon().isNull());
    EXPECT_TRUE(button("box:1", "layerHandle"));
    EXPECT_FALSE(button("refl:1", "layerHandle"));
    EXPECT_TRUE(button("box:1", "layerLock"));
    EXPECT_TRUE(button("gfx:logo", "layerEye"));
    EXPECT_FALSE(button("background", "layerDelete"));
    EXPECT_FALSE(button("sticker:0", "layerDelete"));
    EXPECT_TRUE(button("refl:1", "layerDelete"));
    // A graphic shown on every scene carries the globe with its tooltip; a box does not.
    EXPECT_FALSE(button("box:1", "layerGlobe"));
    ASSERT_TRUE(button("gfx:logo", "layerGlobe"));
    QWidget* globe = list.rowView(QStringLiteral("gfx:logo"))->findChild<QWidget*>(QStringLiteral("layerGlobe"));
    EXPECT_EQ(globe->toolTip(), QStringLiteral("On every scene"));
    EXPECT_GE(globe->width(), 13);
    // The background's fixed lock shows in layout mode too; a sticker's slot stays empty.
    EXPECT_GT(lockSlotInk(*list.rowView(QStringLiteral("background"))), 20);
    EXPECT_EQ(lockSlotInk(*list.rowView(QStringLiteral("sticker:0"))), 0);

    // The logo's eye hides it on this scene: the row stays, dimmed.
    auto* eye = list.rowView(QStringLiteral("gfx:logo"))->findChild<QToolButton*>(QStringLiteral("layerEye"));
    eye->click();
    EXPECT_TRUE(scene(0).presetOff.contains(QStringLiteral("logo")));
    ASSERT_TRUE(list.rowView(QStringLiteral("gfx:logo")));
    EXPECT_FALSE(list.rowView(QStringLiteral("gfx:logo"))->look().visible);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Show on this scene"));
    saveShot(list, "layers_list_layout_mode.png");

    // Outside layout mode: no handles, locks, bins or eyes; a tap still selects.
    st().editBoxes = false;
    pc().rebuild();
    ASSERT_FALSE(list.editable());
    for (const PcLayerRow& r : list.rows())
        for (const char* name : {"layerHandle", "layerLock", "layerDelete", "layerEye"})
            EXPECT_FALSE(button(r.id.toLatin1().constData(), name)) << r.id.toStdString() << " " << name;
    EXPECT_GT(lockSlotInk(*list.rowView(QStringLiteral("background"))), 20);
    PcLayerRowView* text = list.rowView(QStringLiteral("text:0"));
    sendMouse(*text, QEvent::MouseButtonPress, QPointF(120, 17));
    sendMouse(*text, QEvent::MouseButtonRelease, QPointF(120, 17));
    EXPECT_EQ(st().selText, 0);
    // The selected backing fades in.
    EXPECT_TRUE(waitUntil([&] { return list.rowView(QStringLiteral("text:0"))->backing() > 0.999; }));
    saveShot(list, "layers_list_outside_layout_mode.png");
}

TEST_F(LayersList, ReorderMovesBoxesAmongBoxesAndTextsAroundTableCells)
{
    openEvery();
    // A drop in place keeps the selection and takes no step.
    st().selWindow = 1;
    const std::size_t depth = pc().edit().undoStack.size();
    const int box1 = rowIndex(QStringLiteral("box:1"));
    pc().layers().layerReorder(scene(0), rows(), box1, box1);
    pc().layers().layerReorder(scene(0), rows(), box1, box1 + 1);
    EXPECT_EQ(st().selWindow, 1);
    EXPECT_EQ(pc().edit().undoStack.size(), depth);
    EXPECT_EQ(boxZ(), (std::vector<std::optional<int>>(4, std::nullopt)));

    // Box 0 (bottom) dropped among the text rows: it goes on top of the boxes only.
    pc().layers().layerReorder(scene(0), rows(), rowIndex(QStringLiteral("box:0")), rowIndex(QStringLiteral("text:0")));
    EXPECT_EQ(boxZ(), (std::vector<std::optional<int>>{3, 0, 2, 1}));
    EXPECT_EQ(textOrder(), (QStringList{QStringLiteral("Headline"), QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("img")}));
    EXPECT_FALSE(st().selWindow);
    EXPECT_EQ(pc().edit().undoStack.size(), depth + 1);

    // The headline dragged above the picture box: the free texts swap, the cells stay.
    pc().layers().layerReorder(scene(0), rows(), rowIndex(QStringLiteral("text:0")), rowIndex(QStringLiteral("text:3")));
    EXPECT_EQ(textOrder(), (QStringList{QStringLiteral("img"), QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("Headline")}));
    EXPECT_EQ(row(QStringLiteral("text:3")).label, QStringLiteral("Headline"));

    // A preset scene has no rectangles of its own: nothing changes.
    LiveScene& preset = scene(1);
    const Json before = preset.toJson();
    const std::vector<PcLayerRow> presetRows = pc().layers().layerRows(preset);
    int first = -1;
    for (std::size_t i = 0; i < presetRows.size(); ++i)
        if (presetRows[i].id.startsWith(QLatin1String("box:")) && first < 0)
            first = static_cast<int>(i);
    ASSERT_GE(first, 0);
    pc().layers().layerReorder(preset, presetRows, first, first + 2);
    EXPECT_EQ(preset.toJson(), before);
}

TEST_F(LayersList, OnlyThisListsOwnDragIsTakenAndTheDropGapCountsRowsFromThePointer)
{
    openEvery();
    EXPECT_EQ(PcLayers::dropIndex(0, 5), 0);
    EXPECT_EQ(PcLayers::dropIndex(4 + 34 * 2 + 10, 5), 2);
    EXPECT_EQ(PcLayers::dropIndex(4 + 34 * 2 + 20, 5), 3);
    EXPECT_EQ(PcLayers::dropIndex(9999, 5), 5);

    PcLayersList list(pc());
    list.resize(320, 520);
    const int from = rowIndex(QStringLiteral("box:0"));
    const double aboveBox3 = PcLayersList::kPad + rowIndex(QStringLiteral("box:3")) * PcLayersList::kRowHeight + 2;
    std::unique_ptr<QMimeData> own(list.dragData(QStringLiteral("box:0")));
    PcLayersList other(pc());
    std::unique_ptr<QMimeData> foreign(other.dragData(QStringLiteral("box:0")));
    QMimeData text;
    text.setText(QStringLiteral("box:0"));
    EXPECT_FALSE(list.dropAt(QEvent::Drop, own.get(), aboveBox3, false));   // from another program
    EXPECT_FALSE(list.dropAt(QEvent::Drop, foreign.get(), aboveBox3, true));
    EXPECT_FALSE(list.dropAt(QEvent::Drop, &text, aboveBox3, true));
    EXPECT_EQ(boxZ(), (std::vector<std::optional<int>>(4, std::nullopt)));
    ASSERT_GE(from, 0);
    // Box 0 (bottom) dropped just above box 3: above boxes 3 and 1, under box 2.
    EXPECT_TRUE(list.dropAt(QEvent::Drop, own.get(), aboveBox3, true));
    EXPECT_EQ(boxZ(), (std::vector<std::optional<int>>{2, 0, 3, 1}));
}

} // namespace
} // namespace canvasfixtures

namespace canvasfixtures {
namespace {

// The layers list beside the work area on a real X server, driven with xdotool.
class LayersOnXvfb : public CanvasOnXvfb {
protected:
    void SetUp() override
    {
        CanvasOnXvfb::SetUp();
        if (IsSkipped())
            return;
        SceneBook book;
        book.landscape = LiveScenes({everyKind(), presetScene()}, 0);
        open(book);
        st().logoPath = QStringLiteral("/pictures/logo.png");
        st().graphics.logoVisible = true;
        showStage(0);
        list = std::make_unique<PcLayersList>(pc());
        list->resize(320, 480);
        list->move(900, 60);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void TearDown() override
    {
        list.reset();
        CanvasOnXvfb::TearDown();
    }
    QPoint onRow(const QString& id, QPoint local)
    {
        PcLayerRowView* view = list->rowView(id);
        EXPECT_TRUE(view) << id.toStdString();
        return view ? view->mapToGlobal(local) : QPoint();
    }
    // Pointer steps run by one xdotool while the event loop turns, as a hand would move:
    // a drag that starts must see the moves and the release come in.
    void pointer(const QStringList& steps, const std::function<bool()>& done)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), steps);
        EXPECT_TRUE(waitUntil(done)) << steps.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(waitUntil([&] { return p.state() == QProcess::NotRunning; }));
        settle();
    }
    QStringList at(QPoint g) { return {QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y())}; }
    QStringList click(QPoint g)
    {
        return at(g) + QStringList{QStringLiteral("click"), QStringLiteral("1")};
    }
    std::unique_ptr<PcLayersList> list;
};

TEST_F(LayersOnXvfb, ARowDraggedByItsHandleALockAndTheLogosEye)
{
    const std::vector<int> before = scene(0).drawOrder(false);
    // Box 0 (the bottom one) by its handle to just above box 3's row.
    const QPoint from = onRow(QStringLiteral("box:0"), QPoint(4 + 11, 17));
    const QPoint to = onRow(QStringLiteral("box:3"), QPoint(120, 3));
    QStringList steps = at(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int i = 1; i <= 8; ++i)
        steps += QStringList{QStringLiteral("sleep"), QStringLiteral("0.05")} + at(from + (to - from) * i / 8);
    steps += QStringList{QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")};
    pointer(steps, [&] { return (*scene(0).customRects)[0].z.has_value(); });
    EXPECT_EQ(layerBoxZ(scene(0)), (std::vector<std::optional<int>>{2, 0, 3, 1}));
    // The canvas draws in the new order: box 0 now above boxes 3 and 1.
    const std::vector<int> order = scene(0).drawOrder(false);
    EXPECT_NE(order, before);
    const auto pos = [&order](int box) { return std::find(order.begin(), order.end(), box) - order.begin(); };
    EXPECT_GT(pos(0), pos(3));
    EXPECT_GT(pos(0), pos(1));
    shot("layers_drag_canvas.png");

    // The lock of box 1's row, and the logo's eye.
    auto* lock = list->rowView(QStringLiteral("box:1"))->findChild<QWidget*>(QStringLiteral("layerLock"));
    pointer(click(lock->mapToGlobal(lock->rect().center())), [&] { return (*scene(0).customRects)[1].pinned; });
    auto* eye = list->rowView(QStringLiteral("gfx:logo"))->findChild<QWidget*>(QStringLiteral("layerEye"));
    pointer(click(eye->mapToGlobal(eye->rect().center())),
            [&] { return scene(0).presetOff.contains(QStringLiteral("logo")); });
    EXPECT_FALSE(list->rowView(QStringLiteral("gfx:logo"))->look().visible);
    saveShot(*list, "layers_list_after_drag_lock_eye.png");
}

} // namespace
} // namespace canvasfixtures
