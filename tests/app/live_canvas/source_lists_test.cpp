// The scene's source lists on the live studio screen against the fake engines: the box
// source menu, the portrait sources view with its text lines, the sources dock of studio
// mode (rows, reorder, selection following) and the tabbed view, with screenshots of
// each under Xvfb.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <memory>

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/services/live_appearance.h"
#include "app/models/live/live_variable.h"
#include "app/screens/live_studio/base/desk_tab_strip.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/scenes/sources_view.h"
#include "app/widgets/desk/zq_tile.h"
#include "support/real_input.h"
#include "app/screens/live_studio/sources/box_source_menu.h"
#include "app/screens/live_studio/sources/dock_rail_tab.h"
#include "app/screens/live_studio/sources/dock_row.h"
#include "app/screens/live_studio/sources/dock_row_list.h"
#include "app/screens/live_studio/sources/portrait_sources_view.h"
#include "app/screens/live_studio/sources/source_map_cell.h"
#include "app/screens/live_studio/sources/source_menu_row.h"
#include "app/screens/live_studio/sources/sources_dock.h"
#include "app/screens/live_studio/sources/sources_dock_rows.h"
#include "app/screens/live_studio/sources/sources_scene_map.h"
#include "app/screens/live_studio/sources/sources_tabbed.h"
#include "app/screens/live_studio/sources/src_line_field.h"
#include "app/screens/live_studio/sources/src_text_lines.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/video_call_service.h"
#include "canvas_fixtures.h"
#include "studio_on_fakes.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using canvasfixtures::canvasRect;
using canvasfixtures::canvasText;

namespace {

LiveSource guestIn(const QString& slot)
{
    LiveSource g(LiveSourceType::guest, slot);
    g.audioOn = true;
    return g;
}

// "menu": guests A (box 1) and B (box 3) of a four-box scene; "texts": the quad preset
// with two boxes and three texts; "quiet": a second scene, never on air.
SceneBook listsBook()
{
    LiveScene menu(QStringLiteral("menu"), QStringLiteral("Guests"));
    menu.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 0.5), canvasRect(0.5, 0, 0.5, 0.5),
                                              canvasRect(0, 0.5, 0.5, 0.5), canvasRect(0.5, 0.5, 0.5, 0.5)};
    menu.windows = {guestIn(QStringLiteral("sa")), std::nullopt, guestIn(QStringLiteral("sb")), std::nullopt};
    LiveScene texts(QStringLiteral("texts"), QStringLiteral("Evening news with a long name"), SceneLayout::quad);
    texts.windows = {LiveSource(LiveSourceType::camera), LiveSource(LiveSourceType::image, QStringLiteral("/pics/map.png"))};
    LiveText headline = canvasText(QStringLiteral("t1"), 0.05, 0.7, 0.6, 0.12);
    headline.items = {QString(), QStringLiteral("   "), QStringLiteral("Storm reaches coast")};
    LiveText bound = canvasText(QStringLiteral("t2"), 0.05, 0.84, 0.5, 0.1);
    bound.items = {QStringLiteral("Anna Berg")};
    bound.variable = QStringLiteral("reporter");
    bound.varIndex = 2;
    texts.texts = {headline, bound, canvasText(QStringLiteral("t3"), 0.7, 0.05, 0.25, 0.08)};
    LiveScene quiet(QStringLiteral("quiet"), QStringLiteral("Quiet"), SceneLayout::dual);
    SceneBook book;
    book.landscape = LiveScenes({menu, texts, quiet}, 0);
    book.variables.items.push_back(LiveVariable(QStringLiteral("Reporter"), LiveVarType::singleLine, false,
                                                {QStringLiteral("a"), QStringLiteral("b")}));
    return book;
}

void saveListsShot(QWidget& w, const std::string& name)
{
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    w.grab().save(QString::fromStdString((dir / name).string()));
}

class SourceListsTest : public canvasfixtures::StudioOnFakes {
protected:
    void SetUp() override
    {
        LiveStreamService::forgetLayers();
        VideoCallService::instance().reportGuests(
            {{QStringLiteral("sa"), QStringLiteral("inv-a"), {}, QStringLiteral("Ann"), QStringLiteral("Guest 1"), false},
             {QStringLiteral("sb"), QStringLiteral("inv-b"), {}, QStringLiteral("Ben"), QStringLiteral("Guest 2"), false},
             {QStringLiteral("sc"), QStringLiteral("inv-c"), {}, {}, QStringLiteral("Guest 3"), false},
             {QStringLiteral("ip1"), {}, {}, {}, QStringLiteral("IP camera 1"), true}});
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(7))});
        previewFake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(11))});
    }
    void TearDown() override
    {
        closeStudio();
        VideoCallService::instance().reportGuests({});
    }

    LiveStreamScreen& open()
    {
        return openStudio(QStringLiteral("Lists show"), listsBook());
    }
    PcLayout& pc() { return screen->pcLayout(); }
    void studio(int edit)
    {
        st().desk.studioMode = true;
        st().editIdx = edit;
        pc().undoScope();
    }
    const BoxSourceEntry* entry(const std::vector<BoxSourceEntry>& items, const QString& text)
    {
        for (const BoxSourceEntry& e : items)
            if (e.text == text)
                return &e;
        return nullptr;
    }
    QStringList marked(const std::vector<BoxSourceEntry>& items)
    {
        QStringList out;
        for (const BoxSourceEntry& e : items)
            if (e.marked)
                out << e.text;
        return out;
    }

};

} // namespace

TEST_F(SourceListsTest, TheBoxSourceMenuMarksThePresentSourceAndTheGuestsOfOtherBoxes)
{
    open();
    const auto items = BoxSourceMenu::sourceMenuItems(*screen, 0, 0);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().text, QStringLiteral("Box 1"));
    EXPECT_EQ(marked(items), QStringList{QStringLiteral("Guest 1 · Ann")});
    struct Row {
        const char* text;
        bool enabled;
        const char* note;
    };
    const Row rows[] = {
        {"Guest 1 · Ann", true, ""},
        {"Guest 2 · Ben", false, "in box 3"},
        {"Guest 3", true, "empty"},
        {"IP camera 1 (empty)", true, ""},
        {"Empty", true, ""},
        {"Video", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const BoxSourceEntry* e = entry(items, QString::fromUtf8(row.text));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->enabled, row.enabled);
        EXPECT_EQ(e->note, QString::fromUtf8(row.note));
    }

    // An empty box: "Empty" is marked and disabled, nothing else is marked.
    const auto empty = BoxSourceMenu::sourceMenuItems(*screen, 0, 1);
    EXPECT_EQ(marked(empty), QStringList{QStringLiteral("Empty")});
    EXPECT_FALSE(entry(empty, QStringLiteral("Empty"))->enabled);

    // A window capture marks "App window", not "Entire screen".
    LiveSource window(LiveSourceType::screen);
    window.screen = Json::object({{"scMode", 1}});
    scene(0).windows[3] = window;
    EXPECT_EQ(marked(BoxSourceMenu::sourceMenuItems(*screen, 0, 3)), QStringList{QStringLiteral("App window")});
}

TEST_F(SourceListsTest, TheBoxSourceMenuReadsInEitherAppearance)
{
    open();
    QWidget host;
    host.resize(400, 300);
    host.show();
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        QCoro::waitFor(LiveAppearance::instance().setMode(mode));
        QMenu* menu = BoxSourceMenu::menu(*screen, 0, 0, &host);
        menu->popup(host.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        settle();
        const QImage shot = menu->grab().toImage();
        int read = 0;
        for (SourceMenuRow* row : menu->findChildren<SourceMenuRow*>()) {
            if (row->height() != SourceMenuRow::kItemH || !row->isEnabledEntry() || row->marked())
                continue;
            // The ground at the row's empty right end against the ink its text is drawn in.
            const QRect at(row->mapTo(menu, QPoint()), row->size());
            const QColor ground = shot.pixelColor(at.right() - 3, at.center().y());
            const QColor ink = QColor::fromRgba(ZqColors::of(row).text);
            EXPECT_GE(AppTheme::contrast(ground, ink), 4.5)
                << row->text().toStdString() << " in " << (mode == ThemeMode::dark ? "dark" : "light");
            ++read;
        }
        EXPECT_GT(read, 3);
        menu->close();
    }
    LiveAppearance::instance().resetForTesting();
}

// Outside studio mode the list view shows the chosen scene, the one its head names, even
// while another scene is on the program: its layout, graphics, boxes and texts in order.
TEST_F(SourceListsTest, TheListViewShowsTheSceneItsHeadNames)
{
    open();
    ASSERT_EQ(st().scenes().active, 0);
    st().desk.studioMode = false;
    st().desk.sourcesView = QStringLiteral("list");
    scene(2).windows.clear();
    // Box 2's line tells the scenes apart: the map picture, a guest, none at all.
    struct Case {
        int edit;
        const char* name;
        int boxes;
        const char* secondBox;
    };
    for (const Case c : {Case{1, "Evening news with a long name", 4, "map.png"}, Case{2, "Quiet", 0, ""},
                         Case{0, "Guests", 4, "Empty"}}) {
        SCOPED_TRACE(c.name);
        st().editIdx = c.edit;
        SourcesView panel(*screen);
        panel.resize(560, 900);
        panel.show();
        panel.refresh();
        settle();
        auto* name = panel.findChild<QLabel*>(QStringLiteral("sourcesSceneName"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QString::fromUtf8(c.name));
        int tiles = 0;
        while (panel.findChild<QWidget*>(QStringLiteral("msSrcBox.%1").arg(tiles)))
            ++tiles;
        EXPECT_EQ(tiles, c.boxes) << "the box tiles are the named scene's";
        if (auto* second = panel.findChild<ZqTile*>(QStringLiteral("msSrcBox.1"))) {
            EXPECT_TRUE(second->subtitle().contains(QString::fromLatin1(c.secondBox))) << second->subtitle().toStdString();
        }
        bool noBoxes = false;
        for (QLabel* label : panel.findChildren<QLabel*>())
            noBoxes = noBoxes || label->text() == QStringLiteral("No boxes");
        EXPECT_EQ(noBoxes, c.boxes == 0);
    }
    // The sections' order: layout, graphics, boxes, then the texts.
    st().editIdx = 1;
    SourcesView panel(*screen);
    panel.resize(560, 1400);
    panel.show();
    panel.refresh();
    settle();
    const auto top = [&](const QString& objectName) {
        QWidget* w = panel.findChild<QWidget*>(objectName);
        return w ? w->mapTo(&panel, QPoint()).y() : -1;
    };
    const int layout = top(QStringLiteral("msChangeLayout"));
    const int graphics = top(QStringLiteral("msGraphic.logo"));
    const int boxes = top(QStringLiteral("msSrcBox.0"));
    QWidget* line = nullptr;
    for (QWidget* w : panel.findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1String("msTextLine.")))
            line = w;
    ASSERT_NE(line, nullptr) << "the texts' section";
    const int texts = line->mapTo(&panel, QPoint()).y();
    EXPECT_TRUE(0 <= layout && layout < graphics && graphics < boxes && boxes < texts)
        << layout << " " << graphics << " " << boxes << " " << texts;
}

// A box tile names its source as the studio's lists do, never by the stored kind word.
TEST_F(SourceListsTest, TheBoxTilesNameTheirSourcesByTheirLabels)
{
    open();
    st().desk.studioMode = false;
    st().desk.sourcesView = QStringLiteral("list");
    LiveSource page(LiveSourceType::browser);
    page.browserUrl = QStringLiteral("https://www.example.org/live");
    LiveSource net(LiveSourceType::network, QStringLiteral("rtsp://10.0.0.5/live"));
    net.netName = QStringLiteral("Desk cam");
    scene(1).windows = {page, net, guestIn(QStringLiteral("sb")),
                        LiveSource(LiveSourceType::video, QStringLiteral("/clips/intro.mp4"))};
    st().editIdx = 1;
    SourcesView panel(*screen);
    panel.resize(560, 900);
    panel.show();
    panel.refresh();
    settle();
    const char* expected[] = {"Web page \u00B7 www.example.org", "Network camera \u00B7 Desk cam", "Guest \u00B7 Ben",
                              "Video \u00B7 intro.mp4"};
    for (int box = 0; box < 4; ++box) {
        auto* tile = panel.findChild<ZqTile*>(QStringLiteral("msSrcBox.%1").arg(box));
        ASSERT_NE(tile, nullptr) << box;
        EXPECT_EQ(tile->subtitle(), QString::fromUtf8(expected[box])) << box;
    }
}

TEST_F(SourceListsTest, AMenuChoiceForASceneNotOnAirIsSavedAndNotPushed)
{
    open();
    const int pushes = fake.count("setScene");
    auto menu = BoxSourceMenu::sourceMenuItems(*screen, 2, 1);
    entry(menu, QStringLiteral("Camera"))->act();
    settle();
    EXPECT_EQ(scene(2).windows[1]->type, LiveSourceType::camera);
    EXPECT_EQ(stored().landscape.scenes[2].windows[1]->type, LiveSourceType::camera);
    EXPECT_EQ(fake.count("setScene"), pushes);

    // The entry keeps the scene's id: once the scene is gone its choice does nothing.
    menu = BoxSourceMenu::sourceMenuItems(*screen, 2, 0);
    st().scenes().scenes.erase(st().scenes().scenes.begin() + 2);
    const std::string left = st().book.encode().toStdString();
    entry(menu, QStringLiteral("Camera"))->act();
    settle();
    EXPECT_EQ(st().book.encode().toStdString(), left);
}

TEST_F(SourceListsTest, TheSourcesViewMapsEveryRectangleAndText)
{
    open();
    st().editIdx = 1;   // the edited scene, which a Sources panel on show opens
    st().sourcesSceneId = QStringLiteral("texts");
    ASSERT_TRUE(BoxSourceMenu::sourcesOpen(st()));
    PortraitSourcesView view(*screen);
    view.resize(500, 700);
    view.show();
    settle();
    std::vector<SourceMapCell*> boxes;
    std::vector<SourceMapCell*> texts;
    for (SourceMapCell* cell : view.findChildren<SourceMapCell*>())
        (cell->kind() == SourceMapCell::Kind::box ? boxes : texts).push_back(cell);
    ASSERT_EQ(boxes.size(), 4u) << "the quad preset's four rectangles, two of them without a box";
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](SourceMapCell* c) { return c->label() == "Empty"; }), 2);
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("srcViewHint"))->text(), QStringLiteral("Tap a box to change what plays in it."));

    // A box cell opens the box source menu for its own box.
    SourceMapCell* fourth = *std::find_if(boxes.begin(), boxes.end(), [](SourceMapCell* c) { return c->property("box") == 3; });
    fourth->onTap();
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = view.findChild<QMenu*>(QStringLiteral("boxSourceMenu"))) != nullptr; }));
    EXPECT_EQ(menu->findChildren<SourceMenuRow*>().front()->text(), QStringLiteral("Box 4"));
    menu->close();

    struct Size {
        double width, w, h;
    };
    for (const Size& s : {Size{500, 426.67, 240}, Size{400, 400, 225}}) {
        const QSizeF size = SourcesSceneMap::mapSize(s.width, false);
        EXPECT_NEAR(size.width(), s.w, 0.01);
        EXPECT_NEAR(size.height(), s.h, 0.01);
    }
    // The desk's Sources panel opens the edited scene's view only while it is on show.
    st().sourcesSceneId = QStringLiteral("quiet");
    SourcesView panel(*screen);
    panel.refresh();
    EXPECT_EQ(st().sourcesSceneId, QStringLiteral("quiet"));
    panel.show();
    panel.refresh();
    EXPECT_EQ(st().sourcesSceneId, QStringLiteral("texts"));

    EXPECT_EQ(PortraitSourcesView::srcShort(guestIn(QStringLiteral("inv-c"))), QStringLiteral("Guest 3"));
    EXPECT_EQ(PortraitSourcesView::srcShort(guestIn(QStringLiteral("gone"))), QStringLiteral("Guest"));
    EXPECT_EQ(PortraitSourcesView::srcShort(std::nullopt), QStringLiteral("Empty"));
}

TEST_F(SourceListsTest, LineFieldsEditTheLinesWorthEditingAndCommitThroughTheVariable)
{
    open();
    st().editIdx = 1;   // the edited scene, which a Sources panel on show opens
    st().sourcesSceneId = QStringLiteral("texts");
    PortraitSourcesView view(*screen);
    view.resize(500, 700);
    view.show();
    SrcTextLines& lines = *SrcTextLines::of(screen.get());

    // Two blank lines then a word: one field, hinted "Line 1", editing line 3.
    lines.selectSrcText(QStringLiteral("t1"));
    settle();
    ASSERT_EQ(lines.fields().size(), 1);
    EXPECT_EQ(lines.lines(), std::vector<int>{2});
    auto* edit = qobject_cast<QLineEdit*>(lines.fields().front()->editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Line 1"));
    EXPECT_TRUE(view.isAncestorOf(edit));

    // Typing keeps the editor and its focus; only the check lights.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("!"));
    settle();
    EXPECT_EQ(lines.fields().front()->editor(), edit);
    EXPECT_TRUE(edit->hasFocus() || !QApplication::focusWindow());
    EXPECT_TRUE(lines.fields().front()->check()->property("lit").toBool());
    // Choosing the same text again keeps the uncommitted text.
    lines.selectSrcText(QStringLiteral("t1"));
    EXPECT_EQ(edit->text(), QStringLiteral("Storm reaches coast!"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(scene(1).texts[0].items[2], QStringLiteral("Storm reaches coast!"));
    EXPECT_FALSE(lines.fields().front()->check()->property("lit").toBool());

    // A text bound to a variable with varIndex 2 writes the variable's value 2.
    lines.selectSrcText(QStringLiteral("t2"));
    ASSERT_EQ(lines.fields().size(), 1);
    qobject_cast<QLineEdit*>(lines.fields().front()->editor())->setText(QStringLiteral("Carl Dahl"));
    lines.commitSrcTextLine(QStringLiteral("t2"), 0);
    settle();
    EXPECT_EQ(st().book.variables.byName(QStringLiteral("reporter"))->values,
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Carl Dahl")}));

    // Adding a line gives an empty field after the others; nothing is stored until committed.
    lines.addSrcTextLine(QStringLiteral("t2"));
    EXPECT_EQ(lines.fields().size(), 2);
    EXPECT_EQ(lines.lines(), (std::vector<int>{0, 1}));
}

TEST_F(SourceListsTest, OnAirBoxCellsOpenNothingAndTextCellsStillSelect)
{
    open();
    st().onAir = true;   // the first scene is the program scene
    st().sourcesSceneId = QStringLiteral("menu");
    scene(0).texts = {canvasText(QStringLiteral("air"), 0.1, 0.8)};
    PortraitSourcesView view(*screen);
    view.resize(500, 700);
    view.show();
    settle();
    for (SourceMapCell* cell : view.findChildren<SourceMapCell*>()) {
        if (cell->kind() == SourceMapCell::Kind::box) {
            EXPECT_FALSE(cell->onTap);
            EXPECT_TRUE(cell->toolTip().endsWith(QStringLiteral("On air.")));
        } else {
            cell->onTap();
        }
    }
    EXPECT_EQ(SrcTextLines::of(screen.get())->textId(), QStringLiteral("air"));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("srcViewHint"))->text(), QStringLiteral("On air — tap a text to edit it."));
}

TEST_F(SourceListsTest, DockRowsListWhatTheSceneHoldsAndDropsFollowTheirRules)
{
    LiveScene s(QStringLiteral("d"), QStringLiteral("Dock"), SceneLayout::dual);
    s.windows = {LiveSource(LiveSourceType::camera), LiveSource(LiveSourceType::video, QStringLiteral("/c/a.mp4"))};
    LiveReflection toEmpty;
    toEmpty.target = 5;
    s.windows[0]->refl = toEmpty;
    LiveReflection toVideo;
    toVideo.target = 1;
    toVideo.hidden = true;
    s.windows[1]->refl = LiveReflection();   // onto the frame, which the scene lacks
    // A reflection whose target box is empty, or the missing frame, is not listed.
    auto media = SourcesDockRows::mediaRows(s, false);
    EXPECT_EQ(SourcesDockRows::keys(media), (QStringList{"box:1", "box:0"}));
    s.windows[0]->refl = toVideo;
    media = SourcesDockRows::mediaRows(s, false);
    ASSERT_EQ(SourcesDockRows::keys(media), (QStringList{"box:1", "box:0", "refl:0"}));
    EXPECT_TRUE(media[2].label.endsWith(QStringLiteral(" (hidden)")));

    // A preset layout: the box drop changes nothing.
    const LiveScene before = s.copy();
    EXPECT_FALSE(SourcesDockRows::reorder(s, media, 0, 2));
    EXPECT_EQ(s.toJson(), before.toJson());
    // Custom rectangles take z from the bottom row up.
    s.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 1), canvasRect(0.5, 0, 0.5, 1)};
    EXPECT_TRUE(SourcesDockRows::reorder(s, media, 0, 2));
    EXPECT_EQ((*s.customRects)[1].z, 0);
    EXPECT_EQ((*s.customRects)[0].z, 1);

    // Texts moved across table rows: table cells keep their list positions.
    LiveScene t(QStringLiteral("t"), QStringLiteral("Texts"));
    LiveTable table(QStringLiteral("tb"), false, false);
    t.tables = {table};
    LiveText cell = canvasText(QStringLiteral("cell"), 0, 0);
    cell.tableId = QStringLiteral("tb");
    t.texts = {canvasText(QStringLiteral("a"), 0, 0), cell, canvasText(QStringLiteral("b"), 0, 0), canvasText(QStringLiteral("c"), 0, 0)};
    const auto rows = SourcesDockRows::textRows(t);
    ASSERT_EQ(SourcesDockRows::keys(rows), (QStringList{"table:tb", "text:3", "text:2", "text:0"}));
    EXPECT_TRUE(SourcesDockRows::reorder(t, rows, 1, 4));   // c to the bottom, above the table row's move
    QStringList ids;
    for (const LiveText& text : t.texts)
        ids << text.id;
    EXPECT_EQ(ids, (QStringList{"c", "cell", "a", "b"}));

    struct Name {
        std::optional<QString> path;
        const char* bare;
    };
    for (const Name& n : {Name{QStringLiteral("a\\b/intro.final.mp4"), "intro.final"}, Name{std::nullopt, ""},
                          Name{QStringLiteral("/x/.mp4"), ""}, Name{QStringLiteral("clip"), "clip"}})
        EXPECT_EQ(SourcesDockRows::bareName(n.path), QString::fromUtf8(n.bare));

    struct Scroll {
        int index, offset, viewport, max;
        std::optional<int> target;
    };
    for (const Scroll& c : {Scroll{0, 100, 200, 500, 0}, Scroll{10, 0, 200, 500, 182}, Scroll{2, 0, 200, 500, std::nullopt},
                            Scroll{20, 0, 200, 300, 300}})
        EXPECT_EQ(SourcesDockRows::scrollTarget(c.index, c.offset, c.viewport, c.max), c.target) << c.index;
}

TEST_F(SourceListsTest, TheDockEditsOnlyTheEditedSceneAndFollowsTheSelection)
{
    open();
    studio(1);
    st().desk.dockTab = QStringLiteral("media");
    SourcesDock other(*screen, scene(0), {});
    auto* list = other.findChild<DockRowList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(other.editable());
    for (DockRow* row : list->findChildren<DockRow*>()) {
        EXPECT_FALSE(row->hasHandle());
        EXPECT_EQ(row->deleteButton(), nullptr);
    }
    // Rows still select.
    list->rowWidget(0)->onPick(Qt::NoModifier);

    SourcesDock edited(*screen, scene(1), {});
    EXPECT_TRUE(edited.editable());
    EXPECT_TRUE(edited.findChild<DockRowList*>()->rowWidget(0)->hasHandle());

    // A canvas selection with the Layers tab open keeps the tab and marks the row to scroll to.
    st().desk.dockTab = QStringLiteral("layers");
    st().desk.dockSceneId = scene(1).id;
    st().selWindow = 1;
    SourcesDock::prepare(*screen);
    settle();
    EXPECT_EQ(st().desk.dockTab, QStringLiteral("layers"));
    EXPECT_EQ(st().desk.dockScrollKey, QStringLiteral("box:1"));
    QScrollArea area;
    SourcesDock::scrollToSel(*screen, {QStringLiteral("box:0"), QStringLiteral("box:1")}, &area);
    EXPECT_TRUE(st().desk.dockScrollKey.isEmpty()) << "consumed by the list that holds it";

    // On another tab the selection moves the dock to its tab after the frame.
    st().desk.dockTab = QStringLiteral("audio");
    st().selWindow.reset();
    st().selText = 0;
    SourcesDock::prepare(*screen);
    EXPECT_EQ(st().desk.dockTab, QStringLiteral("audio"));
    settle();
    EXPECT_EQ(st().desk.dockTab, QStringLiteral("text"));
    // The tabbed view asked for "text" on a scene without texts shows Audio and keeps the choice.
    st().desk.sourcesTab = QStringLiteral("text");
    EXPECT_EQ(SourcesTabbed(*screen, 2, scene(2), 2, false).shownTab(), QStringLiteral("audio"));
    EXPECT_EQ(st().desk.sourcesTab, QStringLiteral("text"));

    // The view toggle of the panel's head: the current view is marked, a tap changes it.
    std::unique_ptr<QWidget> toggle(SourcesTabbed::viewToggle(*screen, nullptr));
    EXPECT_TRUE(toggle->findChild<QToolButton*>(QStringLiteral("srcView.list"))->property("current").toBool());
    toggle->findChild<QToolButton*>(QStringLiteral("srcView.tabs"))->click();
    EXPECT_EQ(st().desk.sourcesView, QStringLiteral("tabs"));

    // Another scene starts on the graphics tab.
    studio(2);
    st().selText.reset();
    SourcesDock::prepare(*screen);
    EXPECT_EQ(st().desk.dockTab, QStringLiteral("graphics"));
}

TEST_F(SourceListsTest, TheTabbedViewsTabsCarryTheirIconsAndAClickOpensOne)
{
    open();
    st().desk.studioMode = false;
    // Asked for "text" on a scene without texts: Audio shows, and the wish is kept.
    st().desk.sourcesTab = QStringLiteral("text");
    {
        SourcesTabbed quiet(*screen, 2, scene(2), int(scene(2).windows.size()), false);
        EXPECT_EQ(quiet.shownTab(), QStringLiteral("audio"));
        EXPECT_EQ(st().desk.sourcesTab, QStringLiteral("text"));
        auto* strip = quiet.findChild<DeskTabStrip*>(QStringLiteral("srcTabs"));
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->ids(), QStringList({"audio", "graphics", "layout", "boxes"}));
    }
    st().desk.sourcesTab = QStringLiteral("boxes");
    auto* tabbed = new SourcesTabbed(*screen, 1, scene(1), int(scene(1).windows.size()), false);
    tabbed->resize(420, 360);
    tabbed->show();
    settle();
    auto* strip = tabbed->findChild<DeskTabStrip*>(QStringLiteral("srcTabs"));
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->ids(), QStringList({"audio", "graphics", "layout", "boxes", "text"}));
    const std::vector<ZqIcon::Glyph> glyphs{ZqIcon::Glyph::speaker, ZqIcon::Glyph::palette, ZqIcon::Glyph::layers,
                                            ZqIcon::Glyph::frame, ZqIcon::Glyph::text};
    for (int i = 0; i < strip->ids().size(); ++i) {
        SCOPED_TRACE(strip->ids()[i].toStdString());
        auto* tab = static_cast<QToolButton*>(strip->tab(strip->ids()[i]));
        EXPECT_EQ(strip->iconOf(i).glyph(), glyphs[std::size_t(i)]);
        EXPECT_EQ(tab->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << "the icon stands over the label";
        EXPECT_EQ(tab->iconSize(), QSize(15, 15));
        EXPECT_FALSE(tab->icon().isNull());
        EXPECT_LE(tab->height(), 38);
    }
    // A real click on the Text tab stores it for the next build.
    auto* textTab = strip->tab(QStringLiteral("text"));
    testsupport::clickOn(textTab);
    ASSERT_TRUE(waitUntil([&] { return st().desk.sourcesTab == QStringLiteral("text"); }));
    delete tabbed;
}

TEST_F(SourceListsTest, ScreenshotsOfTheMenuTheViewTheDockTabsAndTheTabbedView)
{
    open();
    // The box source menu of the guest box.
    QWidget host;
    host.resize(400, 300);
    host.show();
    QMenu* menu = BoxSourceMenu::menu(*screen, 0, 0, &host);
    menu->popup(host.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    settle();
    saveListsShot(*menu, "source_lists_box_menu.png");
    menu->close();

    // The sources view of a scene with texts, its second text being edited.
    st().editIdx = 1;   // the edited scene, which a Sources panel on show opens
    st().sourcesSceneId = QStringLiteral("texts");
    PortraitSourcesView view(*screen);
    view.resize(420, 640);
    view.show();
    SrcTextLines::of(screen.get())->selectSrcText(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return view.findChild<SrcLineField*>() != nullptr; }));
    settle();
    saveListsShot(view, "source_lists_sources_view.png");

    // Each tab of the studio dock for the edited scene, as the Sources panel gets it.
    studio(1);
    st().selWindow = 1;
    for (const QString& tab : SourcesDock::tabs()) {
        st().desk.dockTab = tab;
        std::unique_ptr<QWidget> dock(screen->hooks().scenes.sourcesBody(QStringLiteral("obs"), nullptr));
        ASSERT_NE(qobject_cast<SourcesDock*>(dock.get()), nullptr);
        dock->resize(420, 260);
        dock->show();
        settle();
        for (DockRow* row : dock->findChildren<DockRow*>())
            if (row->isSelected()) {
                EXPECT_TRUE(waitUntil([&] { return row->tint() > 0.119; })) << "the selected row's tint fades in";
            }
        saveListsShot(*dock, "source_lists_dock_" + tab.toStdString() + ".png");
    }

    // The tabbed view outside studio mode.
    st().desk.studioMode = false;
    st().desk.sourcesTab = QStringLiteral("boxes");
    SourcesTabbed tabbed(*screen, 1, scene(1), int(scene(1).windows.size()), false);
    tabbed.resize(420, 360);
    tabbed.show();
    settle();
    EXPECT_EQ(tabbed.shownTab(), QStringLiteral("boxes"));
    saveListsShot(tabbed, "source_lists_tabbed.png");
}
