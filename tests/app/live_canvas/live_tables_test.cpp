// Tables on the studio's edited scene against the fake engines: a new table and its
// cells, the commit (row colours, a screen closed in the middle), the binding to the
// election board's variables, the panel's sections and the canvas frames' drags.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/models/live/election_board.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/scene_book.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_layer_row_view.h"
#include "app/screens/live_studio/canvas/pc_layers_list.h"
#include "app/screens/live_studio/canvas/pc_cell_font_dialog.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/canvas/pc_props_host.h"
#include "app/screens/live_studio/canvas/pc_table_frames.h"
#include "app/screens/live_studio/canvas/pc_table_gallery.h"
#include "app/screens/live_studio/canvas/pc_table_panel.h"
#include "app/screens/live_studio/canvas/pc_table_sections.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"
#include "canvas_fixtures.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using Answer = testsupport::FakeLiveChannel::Answer;
using namespace canvasfixtures;

namespace {

// Each test works on a real project with two blank scenes: "a" is on the program and "b" is being
// edited. Table changes finish in a commit that runs over several turns of the event loop, so the
// helpers either run it to its end or wait for its undo step.
class LiveTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layers the service remembers are shared by the whole process, so they are dropped
        // before the screen of this test is opened.
        LiveStreamService::forgetLayers();
        fake.script("startPreview", {Answer::of(int64_t(7))});
        previewFake.script("startPreview", {Answer::of(int64_t(11))});
    }
    void TearDown() override
    {
        // The screen has to go before the preview session is stopped, as the session is a
        // singleton that the screen still uses while it exists.
        screen.reset();
        run(LivePreviewSession::instance().stop());
    }

    void open(bool studioMode = true)
    {
        SceneBook book;
        book.landscape = LiveScenes({blankScene(QStringLiteral("a")), blankScene(QStringLiteral("b"))}, 0);
        // The scenes go through encoding and a stored project, so the screen loads them the way it
        // loads a saved show.
        project = run(LiveProjectService::create(QStringLiteral("Tables"), book.encode()));
        // The first-run microphone tip is a dialog over the desk that no case here reads.
        run(SettingsService::setLiveMicTipSeen());
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
        // Loading is asynchronous, and the state below must not be set before it has finished. A
        // failed ASSERT only leaves this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] { return screen->opened(); }));
        st().desk.studioMode = studioMode;
        st().onAir = false;
        // Edits scene "b" while "a" stays on the program, so ordinary table edits do not touch
        // what is on air.
        st().editIdx = 1;
        // Opens the undo history for the scene being edited, which is why it comes after editIdx
        // is set.
        pc().undoScope();
    }
    LiveStudioState& st() { return screen->state(); }
    PcLayout& pc() { return screen->pcLayout(); }
    PcTables& tables() { return pc().tables(); }
    // The edited scene exists only while editing is possible. Outside studio mode, tests count
    // tables through the state instead of dereferencing the draft here.
    LiveScene& stage() { return *pc().draft(); }
    // The table added last; there must be at least one. Tests ask again after a commit or an undo
    // instead of keeping the reference, since the list may have changed.
    LiveTable& table() { return stage().tables.back(); }
    // The cells are ordinary texts of the scene that carry the table's id. The pointers lead into
    // the scene's own list and become invalid when texts are added or removed.
    std::vector<LiveText*> cells(const QString& tableId)
    {
        std::vector<LiveText*> out;
        for (LiveText& t : stage().texts) {
            if (t.tableId == tableId)
                out.push_back(&t);
        }
        return out;
    }
    // Body rows and columns count from 0. Row -1 is the header and row -2 the footer, where column
    // 1 is the band's second cell. Gives null when there is no such cell.
    LiveText* cell(int r, int c)
    {
        for (LiveText* t : cells(table().id)) {
            if (t->cellR == r && t->cellC == c)
                return t;
        }
        return nullptr;
    }
    // A new table, its commit run to the end.
    QString addTable()
    {
        tables().addTable();
        // The commit is finished when its undo step appears. This waits properly only for the
        // first edit of a test, because afterwards the stack is already filled.
        EXPECT_TRUE(waitUntil([&] { return pc().edit().undoStack.size() > 0; }));
        return table().id;
    }
    // Runs the reshape to its end. Calling it with the present size is useful too: it creates or
    // removes band cells after a format was changed.
    void shape(int rows, int cols) { run(tables().tableShape(table().id, rows, cols)); }
    LiveVariableFeed& feed() { return *LiveVariableFeed::of(screen.get()); }

    // The order of the members matters, as they are destroyed from the bottom up: the screen goes
    // first, then the fakes that hold the embedding, and the home folder last.
    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
};

// The parties are numbered from 0, so the first is "P0", while the variables bound to it count
// from 1, as in "el_p1_short".
ElectionState stateWith(const QString& id, int parties)
{
    std::vector<ElectionParty> list;
    for (int i = 0; i < parties; ++i)
        list.emplace_back(QStringLiteral("#336699"), QString(), QStringLiteral("Party %1").arg(i), QStringLiteral("P%1").arg(i));
    return ElectionState(QStringLiteral("State ") + id, id, 100, false, std::move(list));
}

// The texts of the last scene a channel was sent, with the first line of each.
std::vector<std::string> tablesSentLines(const testsupport::FakeLiveChannel& channel)
{
    const engine::EncodableValue args = channel.lastArgs("setScene");
    // When nothing usable has been sent the result is an empty list, not a failure, so a caller
    // inside waitUntil() simply goes on waiting.
    const auto* map = args.getIf<engine::EncodableMap>();
    if (!map)
        return {};
    const auto it = map->find(engine::EncodableValue("scene"));
    const auto* text = it == map->end() ? nullptr : it->second.getIf<std::string>();
    if (!text)
        return {};
    std::vector<std::string> lines;
    // Parsing is told not to throw; broken text gives a discarded value, which the is_object()
    // check below turns away.
    const nlohmann::json scene = nlohmann::json::parse(*text, nullptr, false);
    if (!scene.is_object() || !scene.contains("texts"))
        return lines;
    for (const nlohmann::json& t : scene["texts"]) {
        const nlohmann::json& items = t.value("items", nlohmann::json::array());
        // A text without items still adds an empty line, so the list keeps one entry per text and
        // undrawn cells can be told from drawn ones.
        lines.push_back(items.empty() ? std::string() : items[0].value("text", std::string()));
    }
    return lines;
}

} // namespace

// A new table has 3 x 3 body cells plus one header and one footer cell, 11 in all. The loop
// samples both bands and two opposite corners of the body.
TEST_F(LiveTables, ANewTableHasElevenPinnedCentredCellsWithTheirColoursAndIsSelected)
{
    open();
    const QString id = addTable();
    EXPECT_EQ(pc().edit().tableSel, id);
    EXPECT_TRUE(id.startsWith(QLatin1String("tb_")));
    // A table and a text are not selected together: picking the new table clears the text
    // selection.
    EXPECT_FALSE(st().selText.has_value());
    ASSERT_EQ(cells(id).size(), 11u);
    struct Row {
        int r;
        int c;
        const char* line;
        std::int64_t ink;
        std::int64_t fill;
    };
    for (const Row& row : {Row{-1, 0, "Header", 0xFFFFFFFF, 0xFFC62828}, Row{-2, 0, "Footer", 0xFFFFFFFF, 0xFF222222},
                           Row{0, 0, "Text", 0xFF111111, 0xFFFFFFFF}, Row{2, 2, "Text", 0xFF111111, 0xFFFFFFFF}}) {
        const LiveText* t = cell(row.r, row.c);
        ASSERT_NE(t, nullptr) << row.r << "," << row.c;
        EXPECT_EQ(t->items, QStringList{QString::fromLatin1(row.line)});
        EXPECT_EQ(t->color, row.ink);
        EXPECT_EQ(t->fillMode, QStringLiteral("solid"));
        EXPECT_EQ(t->fillColor, row.fill);
        EXPECT_TRUE(t->pinned);
        EXPECT_EQ(t->align, 1);
        EXPECT_EQ(t->animation, QStringLiteral("none"));
    }
    // Both bands in "textImage" from one shape change: two image cells, two ids.
    table().headFmt = QStringLiteral("textImage");
    table().footFmt = QStringLiteral("textImage");
    // The size stays 3 x 3 and only the formats changed, so this adds one image cell to each band:
    // 9 + 2 + 2 = 13.
    shape(3, 3);
    QSet<QString> ids;
    // A set drops repeated ids, so its size shows whether the two image cells made in the same run
    // got different ones.
    for (const LiveText* t : cells(id))
        ids.insert(t->id);
    EXPECT_EQ(ids.size(), 13);
    ASSERT_NE(cell(-1, 1), nullptr);
    EXPECT_TRUE(cell(-1, 1)->imageBox);
    // Each image cell takes the fill of its own band, red above and dark grey below, and not the
    // colour of the band made first.
    EXPECT_EQ(cell(-1, 1)->fillColor, 0xFFC62828);
    EXPECT_EQ(cell(-2, 1)->fillColor, 0xFF222222);
    EXPECT_TRUE(cell(-2, 1)->id.endsWith(QLatin1String("_img")));
}

TEST_F(LiveTables, ATableOnTheSceneInProgramReachesTheProgramWithItsCellsDrawn)
{
    open();
    // The desk in its side-by-side layout takes no undo history before the first edit:
    // the scene in Preview is the one on Program, and nothing was edited in it yet.
    st().editIdx = st().scenes().active;
    // Puts the history back to the untaken state, undoing what open() did, so that the first edit
    // has to take it on its own.
    pc().edit().undoScope.reset();
    ASSERT_TRUE(st().previewOn);
    const QString id = addTable();
    // Counts the texts whose first line is not empty. A scene sent before the cells were drawn has
    // the same number of texts but fails this count.
    const auto drawn = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
    };
    EXPECT_TRUE(waitUntil([&] { return drawn(tablesSentLines(fake)) == 11; }))
        << "program got " << drawn(tablesSentLines(fake)) << " drawn texts";
    EXPECT_TRUE(waitUntil([&] { return drawn(tablesSentLines(previewFake)) == 11; }));
    // A later change in a history taken afresh (the studio opened again) still goes out.
    pc().edit().undoScope.reset();
    // Without the header, 9 body cells and one footer cell remain, hence the 10 expected below.
    table().header = false;
    // Noted before the change, so the wait can insist on a scene sent after it and not on one
    // already received.
    const int sent = fake.count("setScene");
    run(tables().tableShape(id, 3, 3));
    EXPECT_TRUE(waitUntil([&] { return fake.count("setScene") > sent && drawn(tablesSentLines(fake)) == 10; }))
        << "program got " << drawn(tablesSentLines(fake)) << " drawn texts";
}

// Cells store their position on the canvas, not within the table, so moving a table is complete
// only after its commit has placed the cells again.
TEST_F(LiveTables, AligningATableMovesItAndLaysItsCellsOutAgain)
{
    open();
    addTable();
    const double tableX = table().x;
    const double cellX = cell(0, 0)->x;
    // Makes sure the table does not already touch the left edge, where aligning would prove
    // nothing.
    ASSERT_GT(tableX, 0);
    const std::size_t steps = pc().edit().undoStack.size();
    pc().arrange().align(PcAlign::left);   // alone in its group: against the canvas
    EXPECT_NEAR(table().x, 0, 1e-9);
    // The distance from table to cell is cellX - tableX. With the table at 0 that distance is the
    // cell's new position. The table moves at once, the cells follow with the commit.
    ASSERT_TRUE(waitUntil([&] { return std::abs(cell(0, 0)->x - (cellX - tableX)) < 1e-3; })) << cell(0, 0)->x;
    EXPECT_GT(pc().edit().undoStack.size(), steps);
}

// Adding a table needs a scene that may be edited. It is refused outside studio mode and also when
// the edited scene is the one on air and locked.
TEST_F(LiveTables, WithoutAnEditedSceneNothingHappensAndTheGalleryAddsOnlyForBlank)
{
    struct Row {
        const char* name;
        bool studio;
        bool locked;
    };
    open();
    for (const Row& r : {Row{"outside studio mode", false, false}, Row{"stage on air and locked", true, true}}) {
        st().desk.studioMode = r.studio;
        if (r.locked) {
            st().onAir = true;
            st().editIdx = st().scenes().active;
        }
        // Both scenes are counted, so a table landing in the wrong one would be noticed too.
        const std::size_t before = st().scenes().scenes[1].tables.size() + st().scenes().scenes[0].tables.size();
        tables().addTable();
        EXPECT_EQ(st().scenes().scenes[1].tables.size() + st().scenes().scenes[0].tables.size(), before) << r.name;
    }
    st().desk.studioMode = true;
    st().onAir = false;
    st().editIdx = 1;
    for (const auto& [answer, adds] : std::vector<std::pair<std::optional<QString>, bool>>{
             {std::nullopt, false}, {QStringLiteral("other"), false}, {QStringLiteral("blank"), true}}) {
        // Replaces the dialog by a task that answers at once. The task reads its answer from the
        // closure, which stays stored in gallery until run() has finished.
        tables().gallery = [answer](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return answer; };
        const std::size_t before = stage().tables.size();
        run(tables().electionTables());
        // A dismissed gallery and an unknown choice leave the scene alone; "blank" adds exactly
        // one table.
        EXPECT_EQ(stage().tables.size(), before + (adds ? 1 : 0)) << answer.value_or(QStringLiteral("dismissed")).toStdString();
    }
}

// The fill for a new image cell comes from the first text cell in its row with a solid or gradient
// fill. Image cells are not used as an example, and an image cell with a fill of its own keeps it.
TEST_F(LiveTables, AnImageCellTakesTheRowsFirstTextFillOnlyWhenItHasNone)
{
    LiveScene scene = blankScene(QStringLiteral("s"));
    LiveTable t(QStringLiteral("tb"), false, false);
    const auto make = [&](const QString& id, int r, bool image, const char* mode, std::int64_t colour) {
        LiveText c(id, {QString()}, QStringLiteral("none"));
        c.tableId = t.id;
        c.cellR = r;
        c.imageBox = image;
        c.fillMode = QString::fromLatin1(mode);
        c.fillColor = colour;
        return c;
    };
    // For "img0" the search passes over the solid image and the text without a fill and stops at
    // the gradient, giving colour 4. "alone" shares its row only with an image, so it keeps "none"
    // and 6.
    scene.texts = {make("img0", 0, true, "none", 1), make("imgSolid", 0, true, "solid", 2),
                   make("textNone", 0, false, "none", 3), make("textGrad", 0, false, "gradient", 4),
                   make("row1Image", 1, true, "solid", 5), make("alone", 1, true, "none", 6)};
    scene.texts[3].fillColor2 = 44;
    struct Row {
        int index;
        const char* mode;
        std::int64_t colour;
        const char* why;
    };
    for (const Row& r : {Row{0, "gradient", 4, "takes the first solid or gradient text cell, never an image cell"},
                         Row{1, "solid", 2, "its own solid fill is kept"},
                         Row{5, "none", 6, "a row without an example stays"}}) {
        // Works on a copy, so one case does not change the scene the next one reads.
        LiveText c = scene.texts[static_cast<std::size_t>(r.index)];
        PcTables::matchRowColour(scene, t, c);
        EXPECT_EQ(c.fillMode, QString::fromLatin1(r.mode)) << r.why;
        EXPECT_EQ(c.fillColor, r.colour) << r.why;
    }
    LiveText c = scene.texts[0];
    PcTables::matchRowColour(scene, t, c);
    // A gradient needs both of its colours, so the second one has to come along with the mode and
    // the first.
    EXPECT_EQ(c.fillColor2, 44);
}

// A commit draws cell after cell and yields in between, so the screen can vanish halfway. The
// commit must then stop without touching the destroyed screen and without saving a half-finished
// table.
TEST_F(LiveTables, ClosingTheScreenDuringALargeCommitStopsAfterTheCellWithoutAStep)
{
    open();
    LiveTable big(QStringLiteral("tb_big"), true, true);
    stage().tables.push_back(big);
    // Makes 30 x 20 body cells and two bands, 602 cells, directly in the scene. No commit has run
    // yet, so nothing of this has been saved.
    stage().setTableShape(stage().tables.back(), 30, 20, &PcTables::newCell);
    int builds = 0;
    // The font step is replaced by one that waits for a turn of the event loop, which gives the
    // test a point between cells at which to close the screen.
    LiveTextRenderer::of(screen.get())->ensureFont = [&builds](QString) -> QCoro::Task<void> {
        // Counted before the wait on purpose. After resuming, the task uses nothing from its
        // closure, which may be gone together with the renderer that held it.
        ++builds;
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
    };
    // The task is kept in a variable rather than given to run(), which would carry it through to
    // the end and leave no moment to close the screen.
    auto committing = tables().tableCommit(QStringLiteral("tb_big"));
    // Three cells begun out of 602 show that the commit is under way and far from finished.
    ASSERT_TRUE(waitUntil([&] { return builds >= 3; }));
    screen.reset();
    const int atClose = builds;
    bool turned = false;
    // One more turn of the event loop lets the timer that was pending at the close fire, so a
    // commit that wrongly went on would have its chance.
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(waitUntil([&] { return turned; }));
    // The cell in progress may still lead to one more count, but not to a run through the
    // remaining cells.
    EXPECT_LE(builds, atClose + 1);
    // Reads the project from storage, because the screen and its state no longer exist.
    const auto record = run(LiveProjectService::load(project.id));
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(SceneBook::decode(record->scenes).book.landscape.scenes[1].tables.empty()) << "no checkpoint saved it";
}

// A bound cell's variable is put together as "el_", the state if one is fixed, "p" with the row
// counted from 1, and the field of its column. The prefix also tells election cells from those the
// user bound.
TEST_F(LiveTables, BindingNamesCellsByStatePartyRowAndFieldAndUnbindsOnlyElectionCells)
{
    open();
    addTable();
    // One state has more parties than a table may have rows and the other has none, to reach both
    // ends of the row limit.
    feed().board().states = {stateWith(QStringLiteral("es_UP"), 45), stateWith(QStringLiteral("es_none"), 0)};
    feed().board().openId = QStringLiteral("es_UP");
    LiveTable& t = table();
    t.dataSrc = QStringLiteral("election");
    t.colField = {QStringLiteral("short"), QStringLiteral("won"), std::nullopt};
    // The third column has no field, so a variable set by hand in it must survive both binding and
    // unbinding.
    cell(0, 2)->variable = QStringLiteral("my_own");
    run(tables().applyTableData(t.id));
    // Row 1 is the second party and column 1 carries "won", which gives "el_p2_won".
    EXPECT_EQ(cell(1, 1)->variable, QStringLiteral("el_p2_won"));
    EXPECT_EQ(cell(0, 0)->variable, QStringLiteral("el_p1_short"));
    // Binding also fills in the present value at once; the first party's short name is "P0".
    EXPECT_EQ(cell(0, 0)->items, QStringList{QStringLiteral("P0")});
    table().elState = QStringLiteral("es_UP");
    run(tables().applyTableData(table().id));
    // With the state "es_UP" fixed on the table, its part "up" enters the name in lower case.
    EXPECT_EQ(cell(1, 1)->variable, QStringLiteral("el_up_p2_won"));

    // Rows follow the parties, 1 .. 30.
    for (const auto& [state, rows] : std::vector<std::pair<QString, std::size_t>>{{QStringLiteral("es_UP"), 30},
                                                                                   {QStringLiteral("es_none"), 1}}) {
        table().elState = state;
        run(tables().rowsFromBoard(table().id));
        // 45 parties are cut to 30 rows, and a state without parties still leaves one, since a
        // table cannot have zero rows.
        EXPECT_EQ(table().rowH.size(), rows) << state.toStdString();
    }

    // A logo column is made of image cells until it shows seats again.
    table().elState.reset();
    // Only row 0 is left from the step above, so the checks from here on use that row.
    table().colField[0] = QStringLiteral("logo");
    run(tables().applyTableData(table().id));
    EXPECT_TRUE(cell(0, 0)->imageBox);
    table().colField[0] = QStringLiteral("total");
    run(tables().applyTableData(table().id));
    EXPECT_FALSE(cell(0, 0)->imageBox);
    // The fixed state was reset before, so the name is again without a state part.
    EXPECT_EQ(cell(0, 0)->variable, QStringLiteral("el_p1_total"));

    // A "textImage" header: its text cell takes the field, its image cell never.
    table().headFmt = QStringLiteral("textImage");
    table().headField = QStringLiteral("seats");
    table().headField2 = QStringLiteral("majority");
    // Creates the header's second cell for the new format and leaves the body at one row and three
    // columns.
    shape(1, 3);
    EXPECT_EQ(cell(-1, 0)->variable, QStringLiteral("el_seats"));
    EXPECT_FALSE(cell(-1, 1)->variable.has_value());

    // "None": only the "el_" cells lose their binding; emptied cells read "Text".
    cell(0, 1)->items = {QStringLiteral(" ")};
    table().dataSrc.reset();
    run(tables().applyTableData(table().id));
    EXPECT_FALSE(cell(0, 1)->variable.has_value());
    EXPECT_EQ(cell(0, 1)->items, QStringList{QStringLiteral("Text")});
    // Its name does not begin with "el_", so switching the table's source off leaves it bound.
    EXPECT_EQ(cell(0, 2)->variable, QStringLiteral("my_own"));
}

// Calls the drag arithmetic directly, without a screen or a mouse. Distances are fractions of the
// canvas, and the cases push past each limit to show which value wins.
TEST_F(LiveTables, TheDragRulesKeepTheMinimumsAndNeverCrossTheirBounds)
{
    LiveTable t(QStringLiteral("tb"), true, true);
    // Pulling the left edge 0.9 to the right would turn the table inside out. The width stops at
    // 0.05 and the left edge at 0.55, so the right edge remains at 0.6.
    PcTableFrames::grip(t, PcTableFrames::Grip::left, 0.9, 0);
    EXPECT_NEAR(t.w, 0.05, 1e-9);
    EXPECT_NEAR(t.x + t.w, 0.6, 1e-9) << "the right edge stays";
    PcTableFrames::move(t, 2, 0);
    EXPECT_DOUBLE_EQ(t.x + t.w, 1.0);
    LiveTable wide(QStringLiteral("wide"), false, false);
    wide.w = 1.4;
    // A table 1.4 wide would need x between 0 and 1 - 1.4 = -0.4, an empty range. The lower limit
    // 0 wins.
    PcTableFrames::move(wide, 0.1, 0);
    EXPECT_DOUBLE_EQ(wide.x, 0.0);
    // From x 0.98 there is only 0.02 left to the canvas edge, less than the smallest width of
    // 0.05, so the minimum wins over the edge.
    wide.x = 0.98;
    PcTableFrames::grip(wide, PcTableFrames::Grip::right, 0.1, 0);
    EXPECT_DOUBLE_EQ(wide.w, 0.05) << "a crossed bound answers the lower one";

    // The first two columns share 0.04, too little for two minimums of 0.03, so the divider does
    // not move at all.
    EXPECT_EQ(PcTableFrames::divide({0.02, 0.02, 0.96}, 1, 0.01), (std::vector<double>{0.02, 0.02, 0.96}));
    // The divider lies between the first two columns. 0.5 - 0.6 is below the minimum, so the first
    // becomes 0.03 and the second takes the rest of their 0.75, which is 0.72. The third is not
    // involved.
    const std::vector<double> moved = PcTableFrames::divide({0.5, 0.25, 0.25}, 1, -0.6);
    EXPECT_DOUBLE_EQ(moved[0], 0.03);
    EXPECT_DOUBLE_EQ(moved[1], 0.72);
    LiveTable split(QStringLiteral("split"), true, false);
    split.headFmt = QStringLiteral("twoLine");
    PcTableFrames::split(split, true, 0, 50, 0, 100);
    EXPECT_DOUBLE_EQ(split.headSplit, 0.7) << "no band height: nothing";
}

// Sends real mouse events to the overlay of an 800 x 450 stage, where 8 pixels across are 0.01 of
// the canvas. The table changes while dragging, but cells and undo history only follow on release.
TEST_F(LiveTables, FramesDragOnTheStageChangeTheFractionsAndCommitOnRelease)
{
    open();
    const QString id = addTable();
    PcPreviewSurface surface(pc(), nullptr, true);
    surface.resize(800, 450);
    surface.build();
    PcOverlay* overlay = surface.overlay();
    // Finds a frame by its key, the table's id followed by the part's suffix. A missing part gives
    // a null rectangle, which drag() reports.
    const auto rectOf = [&](const QString& suffix) {
        for (const PcOverlayItem& i : overlay->items()) {
            if (i.key == QStringLiteral("table_") + id + suffix)
                return i.rect;
        }
        return QRectF();
    };
    const auto drag = [&](const QString& suffix, QPointF by) {
        // The frames are built anew first, since the table may have been changed directly since
        // the last build.
        surface.build();
        const QRectF r = rectOf(suffix);
        EXPECT_FALSE(r.isNull()) << suffix.toStdString();
        const QPointF from = r.center();
        sendMouse(*overlay, QEvent::MouseButtonPress, from);
        // The way is covered in four moves with a rebuild after each one, so the drag must go on
        // working while the frames under the pointer are replaced.
        for (int step = 1; step <= 4; ++step) {
            sendMouse(*overlay, QEvent::MouseMove, from + by * step / 4.0);
            surface.build();
        }
        sendMouse(*overlay, QEvent::MouseButtonRelease, from + by);
    };
    // The name tab lies 22 px above the top, the outline passes the pointer on.
    EXPECT_DOUBLE_EQ(rectOf(QStringLiteral("_tab")).top(), 0.15 * 450 - 22);

    // Stored column widths need not add up to 1. Here they are 2 : 1 : 1, so the first column
    // holds half, and the drag brings the stored values to a sum of 1.
    table().colW = {2, 1, 1};
    drag(QStringLiteral("_col1"), QPointF(-40, 0));
    double sum = 0;
    for (double f : table().colW)
        sum += f;
    EXPECT_NEAR(sum, 1.0, 1e-9);
    // 40 pixels to the left on a stage 800 wide take width from the first column, so it falls
    // below its former half.
    EXPECT_LT(table().colW[0], 0.5);

    const std::size_t steps = pc().edit().undoStack.size();
    // This grip is on the left edge: 700 pixels are 0.875 of the canvas, which drives the width to
    // its minimum and keeps the right edge at 0.6.
    drag(QStringLiteral("_grip3"), QPointF(700, 0));
    EXPECT_NEAR(table().w, 0.05, 1e-9);
    EXPECT_NEAR(table().x + table().w, 0.6, 1e-9);
    ASSERT_TRUE(waitUntil([&] { return pc().edit().undoStack.size() > steps; })) << "the release commits";
    // Cells are inset by half the gap on each side, so the first one starts gap / 2 to the right
    // of the table's edge.
    EXPECT_NEAR(cell(0, 0)->x, table().x + table().gap / 2, 1e-9) << "cells laid out by the commit";

    table().w = 0.5;
    // 900 pixels are more than the whole stage, so the move ends with the right edge exactly at 1.
    drag(QStringLiteral("_body"), QPointF(900, 0));
    EXPECT_NEAR(table().x + table().w, 1.0, 1e-9);

    table().headFmt = QStringLiteral("imageText");
    // The new header format needs its second cell and its split handle, so the table is reshaped
    // before the handle can be dragged.
    shape(3, 3);
    const double before = table().headSplit;
    drag(QStringLiteral("_split_head"), QPointF(8, 0));
    EXPECT_LT(table().headSplit, before) << "the image part (1 − split) widens";

    // A table stored wider than the canvas moves to x 0 without a sanitizer report.
    table().w = 1.4;
    drag(QStringLiteral("_body"), QPointF(30, 0));
    EXPECT_DOUBLE_EQ(table().x, 0.0);
}

// A shape's card (or any item's) left up in the side panel must give way to the table's
// sections when the table is picked, on the stage and in the layers list alike.
TEST_F(LiveTables, PickingATableOverAnItemCardBringsUpTheTablesSections)
{
    open();
    const QString id = addTable();
    LiveText star(QStringLiteral("star"), {QString()}, QStringLiteral("none"));
    // The shape makes this text a star. It is appended last, which is why pickShape selects the
    // index size - 1.
    star.shape = Json::object({{"kind", "star"}});
    stage().texts.push_back(star);
    LiveStudioDesk* desk = screen->desk();
    ASSERT_NE(desk, nullptr);
    st().editBoxes = true;
    st().desk.sideTab = QStringLiteral("props");
    // Puts the item card back up before each of the two picks: no table selected, the star
    // selected, the text inspector open. The check inside confirms that the layout properties are
    // hidden at this point.
    const auto pickShape = [&] {
        pc().edit().tableSel.reset();
        st().selText = static_cast<int>(stage().texts.size()) - 1;
        st().inspector = StudioInspector::text;
        ASSERT_FALSE(desk->pcShowLayoutProps());
    };

    pickShape();
    PcPreviewSurface surface(pc(), nullptr, true);
    surface.resize(800, 450);
    surface.show();
    surface.build();
    PcOverlay* overlay = surface.overlay();
    QRectF body;
    // The body frame is the part that picks the whole table; its centre is clicked below.
    for (const PcOverlayItem& i : overlay->items())
        if (i.key == QStringLiteral("table_") + id + QStringLiteral("_body"))
            body = i.rect;
    ASSERT_FALSE(body.isNull());
    testsupport::clickOn(overlay, body.center().toPoint());
    EXPECT_EQ(pc().edit().tableSel, id);
    EXPECT_FALSE(st().selText.has_value());
    EXPECT_TRUE(desk->pcShowLayoutProps()) << "the stage's pick left the text card up";

    pickShape();
    PcLayersList list(pc());
    list.resize(320, 520);
    list.show();
    // The list names its rows "table:" and the id, whereas the overlay's keys use "table_".
    PcLayerRowView* row = list.rowView(QStringLiteral("table:") + id);
    ASSERT_NE(row, nullptr);
    testsupport::clickOn(row, QPoint(row->width() / 2, row->height() / 2));
    EXPECT_EQ(pc().edit().tableSel, id);
    EXPECT_TRUE(desk->pcShowLayoutProps()) << "the layers list's pick left the text card up";
}

namespace {

// Looks for a label with exactly this text at any depth below the widget.
bool hasLabel(QWidget& w, const QString& text)
{
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

// Fetches one of the two buttons of a named stepper, or null if the panel has no such stepper, so
// callers check one lookup before relying on the rest.
QAbstractButton* stepButton(QWidget& panel, const char* stepper, const char* which)
{
    QWidget* row = panel.findChild<QWidget*>(QString::fromLatin1(stepper));
    return row ? row->findChild<QAbstractButton*>(QString::fromLatin1(which)) : nullptr;
}

// Creates the picture folder when it is not there yet; an existing one is no error.
std::filesystem::path tableShots()
{
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

// Each check builds the sections anew, because their buttons and values reflect the table at the
// time of building. The changes themselves are made by the table code and outlive the panel that
// started them.
TEST_F(LiveTables, TheSectionsStepFallBackReshapeBandsResetHeightsAndShowPixels)
{
    open();
    const QString id = addTable();
    const auto panel = [&] { return std::unique_ptr<QWidget>(PcTableSections::build(pc(), id, nullptr)); };

    struct Limit {
        int rows;
        int cols;
        bool rowsFewer, rowsMore, colsFewer, colsMore;
    };
    // Rows run from 1 to 30 and columns from 1 to 20. At either end the button that would leave
    // the range is off, and in the middle both are on.
    for (const Limit& l : {Limit{1, 1, false, true, false, true}, Limit{30, 20, true, false, true, false},
                           Limit{3, 3, true, true, true, true}}) {
        shape(l.rows, l.cols);
        auto p = panel();
        ASSERT_NE(stepButton(*p, "pcStepper_Rows", "pcStepFewer"), nullptr);
        EXPECT_EQ(stepButton(*p, "pcStepper_Rows", "pcStepFewer")->isEnabled(), l.rowsFewer) << l.rows;
        EXPECT_EQ(stepButton(*p, "pcStepper_Rows", "pcStepMore")->isEnabled(), l.rowsMore) << l.rows;
        EXPECT_EQ(stepButton(*p, "pcStepper_Columns", "pcStepFewer")->isEnabled(), l.colsFewer) << l.cols;
        EXPECT_EQ(stepButton(*p, "pcStepper_Columns", "pcStepMore")->isEnabled(), l.colsMore) << l.cols;
    }
    // A step reshapes: one row more.
    stepButton(*panel(), "pcStepper_Rows", "pcStepMore")->click();
    // The panel was a temporary and is gone after the click, yet the reshape it began still
    // finishes.
    ASSERT_TRUE(waitUntil([&] { return table().rowH.size() == 4; }));
    shape(3, 3);

    // Row 5 chosen, 3 rows left: "All rows", over all body cells.
    pc().edit().tableRow = 4;
    {
        auto p = panel();
        // Building the sections corrects a row choice that no longer exists: index 4 is beyond
        // three rows, so it becomes -1, which stands for all rows.
        EXPECT_EQ(pc().edit().tableRow, -1);
        QWidget* apply = p->findChild<QWidget*>(QStringLiteral("pcApplyTo_All rows"));
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->findChild<QLabel*>(QStringLiteral("pcApplyToValue"))->text(), QStringLiteral("All rows"));
    }

    // The header's formats make, turn and remove its second cell.
    struct Format {
        const char* format;
        bool exists;
        bool image;
        const char* line;
    };
    // The formats follow one another on the same table, so the second cell is first created as
    // text, then turned into an image cell with its words gone, and finally removed.
    for (const Format& f : {Format{"twoLine", true, false, "Subtitle"}, Format{"textImage", true, true, ""},
                            Format{"text", false, false, ""}}) {
        table().headFmt = QString::fromLatin1(f.format);
        shape(3, 3);
        const LiveText* second = cell(-1, 1);
        ASSERT_EQ(second != nullptr, f.exists) << f.format;
        if (!second)
            continue;
        EXPECT_EQ(second->imageBox, f.image) << f.format;
        EXPECT_EQ(second->items, QStringList{QString::fromLatin1(f.line)}) << f.format;
        // Whatever its kind, the second cell carries the header's red fill.
        EXPECT_EQ(second->fillColor, 0xFFC62828) << f.format;
        if (!f.image) {
            EXPECT_EQ(second->color, 0xFFFFFFFF);
        }
    }

    table().rowH = {2, 3, 4};
    table().headH = 5;
    table().footH = 0.5;
    // Equal heights covers the body rows and both bands, so header and footer get the same share
    // as a row.
    panel()->findChild<QAbstractButton*>(QStringLiteral("pcTableButton_Equal heights"))->click();
    EXPECT_EQ(table().rowH, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(table().headH, 1);
    EXPECT_EQ(table().footH, 1);

    // A fixed size is stored as a fraction of the output height but shown in pixels: 0.06 x 1080 =
    // 64.8, which reads as 65.
    st().outputQuality = 1080;
    for (LiveText* t : cells(id)) {
        t->autoSize = false;
        t->sizeFrac = 0.06;
    }
    auto p = panel();
    auto* size = p->findChild<ZqSliderRow*>(QStringLiteral("pcCellSize"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->valueText(), QStringLiteral("65"));

    // Delete asks nothing; the checkpoint brings the table back on undo.
    p->findChild<QAbstractButton*>(QStringLiteral("pcTableButton_Delete table"))->click();
    EXPECT_TRUE(stage().tables.empty());
    EXPECT_TRUE(cells(id).empty());
    EXPECT_FALSE(pc().edit().tableSel.has_value());
    pc().layoutUndo();
    // Undo has to restore the cells as well as the table: nine body cells, a header and a footer,
    // again 11.
    ASSERT_EQ(stage().tables.size(), 1u);
    EXPECT_EQ(cells(id).size(), 11u);
}

// A band's words typed into the panel's prompt show in the panel as soon as the cell
// holds them, without waiting for some later rebuild of the studio.
TEST_F(LiveTables, ABandTextTypedInThePanelShowsThereAtOnce)
{
    open();
    addTable();
    // The desk's layout properties, as the side panel holds them with the table picked.
    PcPropsHost panel(pc());
    panel.resize(340, 900);
    panel.show();
    // Both bands have a tile with the same object name, so the right one is told apart by the
    // words it shows.
    const auto headerTile = [&]() -> ZqTile* {
        for (ZqTile* t : panel.findChildren<ZqTile*>(QStringLiteral("pcBandText")))
            if (t->findChild<QLabel*>() && hasLabel(*t, QStringLiteral("Header")))
                return t;
        return nullptr;
    };
    ZqTile* tile = headerTile();
    ASSERT_NE(tile, nullptr);
    testsupport::clickOn(tile);
    QLineEdit* field = nullptr;
    // The prompt opens after the click has been handled, so the search repeats until a visible
    // dialog with an input field is there. The field is stored as part of the condition.
    ASSERT_TRUE(waitUntil([&] {
        for (LiveDialog* d : panel.findChildren<LiveDialog*>())
            if (d->isVisible() && (field = d->findChild<QLineEdit*>()))
                return true;
        return false;
    })) << "the prompt did not open";
    ASSERT_TRUE(testsupport::typeAndReturn(field, QStringLiteral("Results")));
    ASSERT_TRUE(waitUntil([&] { return cell(-1, 0)->items == QStringList{QStringLiteral("Results")}; }));
    // The tiles are searched anew on each try, as updating the panel may replace them and leave
    // the earlier pointer dangling.
    EXPECT_TRUE(waitUntil([&] {
        for (ZqTile* t : panel.findChildren<ZqTile*>(QStringLiteral("pcBandText")))
            if (hasLabel(*t, QStringLiteral("Results")))
                return true;
        return false;
    })) << "the panel still shows the old words";
}

// The five families listed come first and in this order. Poppins must not appear a second time
// further down, even if the system has it installed.
TEST_F(LiveTables, TheFontListHoldsPoppinsOnceAndFiltersBySearch)
{
    const QStringList families = PcCellFontDialog::families();
    EXPECT_EQ(families.count(QStringLiteral("Poppins")), 1);
    EXPECT_EQ(families.mid(0, 5), (QStringList{QStringLiteral("Poppins"), QStringLiteral("Baloo2"), QStringLiteral("Hind"),
                                               QStringLiteral("Mukta"), QStringLiteral("Tiro Devanagari Hindi")}));
    // The search ignores surrounding blanks and upper or lower case, and an empty search keeps the
    // whole list.
    EXPECT_EQ(PcCellFontDialog::matching(families, QStringLiteral("  POPP ")), QStringList{QStringLiteral("Poppins")});
    EXPECT_EQ(PcCellFontDialog::matching(families, QString()).size(), families.size());
    PcCellFontDialog dialog(families, QStringLiteral("Hind"));
    EXPECT_EQ(dialog.size(), QSize(380, 480));
    dialog.search()->setText(QStringLiteral("mu"));
    ASSERT_EQ(dialog.list()->count(), 1);
    // The click signal is emitted by hand, so the dialog stays closed and no pointer is needed.
    // The choice moves from "Hind" to the only row left.
    dialog.list()->itemClicked(dialog.list()->item(0));
    EXPECT_EQ(dialog.chosen(), QStringLiteral("Mukta"));
}

// Writes pictures for a person to look at. The checks only confirm that the parts were built and
// the files saved, not how they look.
TEST_F(LiveTables, ScreenshotsOfTheGalleryTheFramesTheSectionsAndTheFontDialog)
{
    open();
    const QString id = addTable();
    feed().board().states = {stateWith(QStringLiteral("es_UP"), 4)};
    feed().board().openId = QStringLiteral("es_UP");
    table().dataSrc = QStringLiteral("election");
    table().colField = {QStringLiteral("short"), QStringLiteral("won"), QStringLiteral("lead")};
    table().headField = QStringLiteral("state_name");
    table().footFmt = QStringLiteral("twoLine");
    // Four rows for the four parties of the board; the same call creates the footer's second cell
    // and binds the fields set above.
    shape(4, 3);
    const std::filesystem::path dir = tableShots();

    // The stage: the cells as the engine would fill them (a sketch here), the frames above.
    PcPreviewSurface surface(pc(), nullptr, true);
    surface.resize(800, 450);
    surface.build();
    QImage stageShot(800, 450, QImage::Format_ARGB32);
    stageShot.fill(QColor(40, 44, 52));
    {
        // The painter lives in its own block so that it has ended before the image is saved.
        QPainter p(&stageShot);
        for (const LiveText* t : cells(id)) {
            // Cell positions and sizes are fractions of the canvas and are scaled to the 800 x 450
            // picture.
            const QRectF r(t->x * 800, t->y * 450, t->boxW * 800, t->boxH * 450);
            p.fillRect(r, QColor::fromRgba(quint32(t->fillColor)));
            p.setPen(QColor::fromRgba(quint32(t->color)));
            p.drawText(r, Qt::AlignCenter, t->items.join(QLatin1Char(' ')));
        }
        // Only the children are drawn, without the window background, which would otherwise cover
        // the cells sketched before.
        surface.overlay()->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    EXPECT_TRUE(stageShot.save(QString::fromStdString((dir / "table_frames.png").string())));

    PcTablePanel panel(pc());
    panel.resize(320, 2400);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.sections() && panel.sections()->findChild<ZqSection*>() != nullptr; }));
    // The sections fold as an accordion: each is opened before its picture.
    for (ZqSection* s : panel.sections()->findChildren<ZqSection*>()) {
        // A tap toggles, so a section that is already open must not be tapped. Opening one may
        // fold another, which is why the state is checked per section inside the loop.
        if (s->isFolded())
            s->tapHeader();
        QApplication::processEvents();
        EXPECT_FALSE(s->isFolded());
        // Gives the section its full height, so the picture is not cut off by the space the panel
        // had left for it.
        s->resize(320, s->sizeHint().height());
        const QString name = s->objectName().mid(QStringLiteral("pcTableSection_").size()).toLower();
        EXPECT_TRUE(s->grab().save(QString::fromStdString((dir / ("table_section_" + name.toStdString() + ".png")).string())));
    }

    std::unique_ptr<LiveDialog> gallery(PcTableGallery::make(nullptr));
    // The dialog is grabbed without being shown, so it gets its size here: what it asks for, but
    // at least 420 x 240.
    gallery->resize(gallery->sizeHint().expandedTo(QSize(420, 240)));
    EXPECT_TRUE(gallery->grab().save(QString::fromStdString((dir / "table_gallery.png").string())));

    PcCellFontDialog fonts(PcCellFontDialog::families(), QStringLiteral("Poppins"));
    EXPECT_TRUE(fonts.grab().save(QString::fromStdString((dir / "table_font_dialog.png").string())));
}
