/*
 * Keeps a table of the edited scene in step with its cells, which are ordinary entries of the
 * scene's text list that carry the table's id, a row and a column. A new shape goes through
 * tableShape, which hands a bound table to applyTableData and an unbound one straight to
 * tableCommit; applyTableData ends in tableCommit as well, so both paths close with one layout
 * step. The loops that wait between cells work from copied ids and look table and cell up again on
 * every pass, because pointers into the scene may not outlive a wait.
 */
#include "app/screens/live_studio/canvas/pc_tables.h"

#include "app/models/live/election_board.h"
#include "app/models/live/election_field.h"
#include "app/models/live/live_ids.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_table.h"
#include "app/models/live/live_text.h"
#include "app/models/live/live_variable.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_table_gallery.h"
#include "app/screens/live_studio/canvas/pc_table_panel.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/utils/tolerant_clamp.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <algorithm>

namespace {

// In 64 bits a value like 0xFFC62828 stays positive; a signed 32-bit integer cannot hold it.
constexpr std::int64_t kPcTableHeadFill = 0xFFC62828;
constexpr std::int64_t kPcTableFootFill = 0xFF222222;
constexpr std::int64_t kPcTableBodyInk = 0xFF111111;

// True for an empty list too, so a cell with no lines counts as blank just like one holding only
// spaces.
bool pcTableBlank(const QStringList& lines)
{
    return std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); });
}

// The ids of the table's cells in the order of the scene's text list.
QStringList pcTableCellIds(const LiveScene& scene, const QString& tableId)
{
    // Ids are copied so that a caller can wait between cells; a pointer or iterator into
    // scene.texts could dangle once the list changes.
    QStringList ids;
    for (const LiveText& t : scene.texts) {
        if (t.tableId == tableId)
            ids << t.id;
    }
    return ids;
}

// The pointer goes into scene.texts and holds only until that list changes. Null means the cell
// has gone, which the loops below skip.
LiveText* pcTableCell(LiveScene& scene, const QString& id)
{
    for (LiveText& t : scene.texts) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

// The edited scene's table of that id; none without an edited scene.
LiveTable* pcDraftTable(PcLayout& layout, const QString& id, LiveScene*& scene)
{
    scene = layout.draft();
    return scene ? scene->tableById(id) : nullptr;
}

// The same after a wait: none once another scene is edited or the table is gone.
LiveTable* pcSameTable(PcLayout& layout, const PcEditTicket& ticket, const QString& id, LiveScene*& scene)
{
    scene = layout.stillSameDraft(ticket);
    return scene ? scene->tableById(id) : nullptr;
}

// Turns an image cell into a text cell. The "image" fill mode must go together with the picture it
// refers to; a solid or gradient fill stays as it is.
void pcTableMakeText(LiveText& cell)
{
    cell.imageBox = false;
    cell.fillImage.reset();
    if (cell.fillMode == QLatin1String("image"))
        cell.fillMode = QStringLiteral("none");
}

} // namespace

PcTables::PcTables(PcLayout& layout)
    : QObject(&layout)
    , layout_(layout)
{
    gallery = [](QWidget* context) { return PcTableGallery::run(context); };
    // The layout properties slot shows the selected table; a part that answers the
    // slot first keeps it.
    DeskHooks& desk = layout.screen().hooks().desk;
    // Copied before the slot is overwritten: a handler that read desk.fillSlot when called would
    // find itself there and recurse without end.
    auto previousSlot = desk.fillSlot;
    desk.fillSlot = [this, previousSlot](const QString& slot, QWidget* parent) -> QWidget* {
        QWidget* earlier = previousSlot ? previousSlot(slot, parent) : nullptr;
        if (earlier || slot != QLatin1String("pcLayoutProps"))
            return earlier;
        return new PcTablePanel(layout_, parent);
    };
}

// Waiting coroutines hold their own copy of the shared flag, so they can still read it after this
// object is destroyed and stop before touching a member.
PcTables::~PcTables()
{
    *alive_ = false;
}

// ---- Cells ----

LiveText PcTables::newImageBox()
{
    // The id carries no row or column: the clock helper keeps two made in one turn apart.
    LiveText cell(QStringLiteral("txt_") + LiveIds::next() + QStringLiteral("_img"), {QString()},
                  QStringLiteral("none"));
    cell.pinned = true;
    cell.fillMode = QStringLiteral("solid");
    cell.fillColor = 0xFFE0E0E0;
    // Position and size are fractions of the canvas: x 0.4 with width 0.2 puts the centre at 0.5,
    // y 0.35 with height 0.25 puts it at 0.475, a little above the middle.
    cell.x = 0.4;
    cell.y = 0.35;
    cell.boxW = 0.2;
    cell.boxH = 0.25;
    cell.imageBox = true;
    return cell;
}

// Row -1 is the header, -2 the footer, 0 and up the body. Only the id and the look are set here,
// not the table id or the cell's row and column, by which the rest of this class finds cells.
LiveText PcTables::newCell(int row, int column)
{
    // A body row gets the footer's colour here, but the value is read only where row is negative.
    const std::int64_t bandFill = row == -1 ? kPcTableHeadFill : kPcTableFootFill;
    if (row < 0 && column == 1) {
        LiveText image = newImageBox();
        image.fillColor = bandFill;
        return image;
    }
    const QString line = row == -1 ? QStringLiteral("Header") : row == -2 ? QStringLiteral("Footer") : QStringLiteral("Text");
    LiveText cell(QStringLiteral("txt_%1_%2_%3").arg(LiveIds::next()).arg(row).arg(column), {line},
                  QStringLiteral("none"));
    cell.pinned = true;
    cell.align = 1;
    cell.fillMode = QStringLiteral("solid");
    cell.color = row < 0 ? 0xFFFFFFFF : kPcTableBodyInk;
    cell.fillColor = row < 0 ? bandFill : 0xFFFFFFFF;
    return cell;
}

void PcTables::matchRowColour(const LiveScene& scene, const LiveTable& table, LiveText& cell)
{
    // A cell that already has a fill of its own, such as a solid one, keeps it; this makes
    // repeated calls harmless to chosen colours.
    if (cell.fillMode != QLatin1String("none") && cell.fillMode != QLatin1String("image"))
        return;
    for (const LiveText& t : scene.texts) {
        // Image cells are passed over as a source, since their own fill may have been borrowed
        // from the row in the same way.
        if (t.tableId != table.id || t.id == cell.id || t.imageBox || t.cellR != cell.cellR)
            continue;
        if (t.fillMode != QLatin1String("solid") && t.fillMode != QLatin1String("gradient"))
            continue;
        // The whole fill is taken over, gradient end, angle, opacity and radius included, while
        // fillImage is left untouched.
        cell.fillMode = t.fillMode;
        cell.fillColor = t.fillColor;
        cell.fillColor2 = t.fillColor2;
        cell.fillAngle = t.fillAngle;
        cell.fillOpacity = t.fillOpacity;
        cell.fillRadius = t.fillRadius;
        return;
    }
}

void PcTables::fixBandCells(LiveScene& scene, const LiveTable& table)
{
    for (LiveText& t : scene.texts) {
        // Only column 1 of the header and footer depends on the band's format; cell 0 and the body
        // are left alone.
        if (t.tableId != table.id || t.cellR >= 0 || t.cellC != 1)
            continue;
        const QString& format = t.cellR == -1 ? table.headFmt : table.footFmt;
        const bool wantsImage = format == QLatin1String("textImage") || format == QLatin1String("imageText");
        // A cell that is already of the right kind is not touched, so typed text and chosen
        // pictures survive repeated calls. On a change to an image the variable goes too, because
        // a band's image cell 1 is not bound.
        if (wantsImage && !t.imageBox) {
            t.imageBox = true;
            t.variable.reset();
            t.varIndex.reset();
            t.items = QStringList{QString()};
        } else if (!wantsImage && t.imageBox) {
            t.imageBox = false;
            t.fillImage.reset();
            t.items = QStringList{QStringLiteral("Subtitle")};
            t.color = 0xFFFFFFFF;
            t.align = 1;
        }
    }
}

std::optional<QString> PcTables::cellVariable(const LiveTable& table, const LiveText& cell)
{
    const bool bound = table.dataSrc == QLatin1String("election");
    if (cell.cellR < 0) {
        if (!bound || (cell.imageBox && cell.cellC != 0))
            return std::nullopt;
        const bool head = cell.cellR == -1;
        // Cell 1 of a band reads the second field, any other band cell the first. A missing or
        // empty field means the cell is unbound.
        const std::optional<QString>& field = cell.cellC == 1 ? (head ? table.headField2 : table.footField2)
                                                              : (head ? table.headField : table.footField);
        if (!field || field->isEmpty())
            return std::nullopt;
        return electionBoardVar(table.elState, *field);
    }
    // The column is raised to 0 before the cast, as a negative number would become a huge unsigned
    // index.
    const auto column = static_cast<std::size_t>(std::max(0, cell.cellC));
    if (!bound || column >= table.colField.size())
        return std::nullopt;
    const std::optional<QString>& field = table.colField[column];
    if (!field || field->isEmpty())
        return std::nullopt;
    // Parties are counted from 1 while body rows start at 0, so body row 0 shows party 1.
    return electionPartyVar(table.elState, cell.cellR + 1, *field);
}

// ---- The gallery and a new table ----

QCoro::Task<void> PcTables::electionTables()
{
    auto alive = alive_;
    QPointer<QWidget> context(&layout_.screen());
    auto asking = gallery(context);
    const std::optional<QString> choice = co_await asking;
    // The flag is tested first because everything else hangs on this object still existing. A
    // dismissed gallery gives no value, which also differs from "blank", so nothing is added.
    if (!*alive || !context || choice != QLatin1String("blank"))
        co_return;
    addTable();
}

void PcTables::addTable()
{
    if (!layout_.draft())
        return;
    // The history is the scene's before the table: its commit is then an undo step.
    layout_.undoScope();
    LiveScene* scene = layout_.draft();
    scene->tables.emplace_back(QStringLiteral("tb_") + LiveIds::next(), true, true);
    LiveTable& table = scene->tables.back();
    scene->setTableShape(table, 3, 3, &PcTables::newCell);
    // Copied because table refers into scene->tables, and selectTable rebuilds the layout before
    // the id is used again.
    const QString id = table.id;
    selectTable(id);
    // Not awaited: a QCoro task starts at the call and runs on after its handle is dropped.
    auto committing = tableCommit(id);
    Q_UNUSED(committing);
}

// ---- Changes of a table ----

QCoro::Task<void> PcTables::tableCommit(QString tableId)
{
    auto alive = alive_;
    const PcEditTicket ticket = layout_.editTicket();
    LiveScene* scene = nullptr;
    LiveTable* table = pcDraftTable(layout_, tableId, scene);
    if (!table)
        co_return;
    scene->layoutTable(*table);
    LiveTextRenderer* renderer = LiveTextRenderer::of(&layout_.screen());
    for (const QString& id : pcTableCellIds(*scene, tableId)) {
        // The wait at the end of the previous pass may have let the scene, its tables or its texts
        // change, so nothing found earlier is reused.
        table = pcSameTable(layout_, ticket, tableId, scene);
        if (!table)
            co_return;
        LiveText* cell = pcTableCell(*scene, id);
        // A cell deleted during a wait is skipped; the remaining cells are still rebuilt and the
        // commit still ends in its step.
        if (!cell)
            continue;
        if (cell->imageBox && cell->cellR >= 0)
            matchRowColour(*scene, *table, *cell);
        const std::optional<LiveTextRef> ref = renderer ? renderer->refOf(id) : std::nullopt;
        if (!ref)
            continue;
        auto building = renderer->buildLiveText(*ref);
        co_await building;
        // The flag comes before layout_, which is reached through this object and must not be read
        // once it is destroyed.
        if (!*alive || !layout_.stillSameDraft(ticket))
            co_return;
    }
    layout_.state().desk.previewSentScene.clear();
    layout_.rebuild();
    layout_.layoutCheckpoint();
}

void PcTables::selectTable(const QString& tableId)
{
    LiveStudioState& s = layout_.state();
    // Text, window and frame selections are cleared before the table's is set, leaving the table
    // as the one thing selected when the rebuild reads the state.
    s.selWindow.reset();
    s.selText.reset();
    s.desk.frameSelected = false;
    // The table's sections live in the scene's layout panel: a text's or a graphic's card
    // left up from the last selection would show in their place.
    s.inspector = StudioInspector::scene;
    layout_.edit().tableSel = tableId;
    layout_.rebuild();
}

void PcTables::deleteTable(const QString& tableId)
{
    LiveScene* scene = nullptr;
    LiveTable* table = pcDraftTable(layout_, tableId, scene);
    if (!table)
        return;
    // table points into the scene and is not used after this call. The method ends in
    // layoutChanged because tableCommit would find no table of that id and return at once.
    scene->removeTable(*table);
    layout_.edit().tableSel.reset();
    layout_.state().selText.reset();
    layout_.layoutChanged();
}

QCoro::Task<void> PcTables::tableShape(QString tableId, int rows, int columns)
{
    LiveScene* scene = nullptr;
    LiveTable* table = pcDraftTable(layout_, tableId, scene);
    if (!table)
        co_return;
    scene->setTableShape(*table, rows, columns, &PcTables::newCell);
    // Must follow the reshaping: newCell makes a band's cell 1 an image without knowing the
    // format, and a text-only band needs it turned back.
    fixBandCells(*scene, *table);
    // Read before the rebuild, so that the table pointer is not needed afterwards.
    const bool bound = table->dataSrc.has_value();
    layout_.rebuild();
    if (bound) {
        auto applying = applyTableData(tableId);
        co_await applying;
    } else {
        auto committing = tableCommit(tableId);
        co_await committing;
    }
}

QCoro::Task<void> PcTables::applyTableData(QString tableId)
{
    auto alive = alive_;
    const PcEditTicket ticket = layout_.editTicket();
    LiveScene* scene = nullptr;
    LiveTable* table = pcDraftTable(layout_, tableId, scene);
    if (!table)
        co_return;
    LiveStudio& screen = layout_.screen();
    LiveVariableFeed* feed = LiveVariableFeed::of(&screen);
    // Comes before the loop because the loop reads the variables' values from the book.
    if (feed && table->dataSrc == QLatin1String("election"))
        feed->syncElectionVariables();
    for (const QString& id : pcTableCellIds(*scene, tableId)) {
        table = pcSameTable(layout_, ticket, tableId, scene);
        if (!table)
            co_return;
        LiveText* cell = pcTableCell(*scene, id);
        if (!cell)
            continue;
        if (cell->cellR < 0 && cell->imageBox && cell->cellC != 0)
            continue;
        const std::optional<QString> name = cellVariable(*table, *cell);
        if (!name) {
            // Only a leftover "el_" variable is cleared. A cell tied to some other variable, or to
            // none, keeps its content.
            if (!cell->variable || !cell->variable->toLower().startsWith(QLatin1String("el_")))
                continue;
            cell->variable.reset();
            cell->varIndex.reset();
            if (cell->cellR >= 0 && cell->imageBox)
                pcTableMakeText(*cell);
            if (cell->fillMode == QLatin1String("image"))
                cell->fillMode = QStringLiteral("none");
            // A cell emptied by losing its variable gets a visible placeholder; one that still
            // holds words from the board keeps them as plain text.
            if (!cell->imageBox && pcTableBlank(cell->items))
                cell->items = QStringList{QStringLiteral("Text")};
            continue;
        }
        cell->variable = *name;
        cell->varIndex.reset();
        const LiveVariable* variable = layout_.state().book.variables.byName(*name);
        // The range is checked before the index is used, since a cell's column may lie beyond the
        // fields stored for the table.
        const bool logo = cell->cellR >= 0 && cell->cellC >= 0
                          && static_cast<std::size_t>(cell->cellC) < table->colField.size()
                          && table->colField[static_cast<std::size_t>(cell->cellC)] == QLatin1String("logo");
        if (!logo) {
            // Happens when a column that showed logos is switched to another field: the picture
            // has to go before the words come in.
            if (cell->imageBox)
                pcTableMakeText(*cell);
            // An unknown variable or one without values gives a single empty line, so items is not
            // left empty.
            cell->items = variable && !variable->values.isEmpty() ? variable->values : QStringList{QString()};
            continue;
        }
        cell->imageBox = true;
        matchRowColour(*scene, *table, *cell);
        std::optional<QString> picture;
        // Without a filled value picture stays empty and is still passed on below.
        if (variable && !variable->filled().isEmpty())
            picture = variable->filled().first();
        LiveTextRenderer* renderer = LiveTextRenderer::of(&screen);
        const std::optional<LiveTextRef> ref = renderer ? renderer->refOf(id) : std::nullopt;
        if (!feed || !ref)
            continue;
        auto applying = feed->applyBoxPicture(*ref, picture);
        co_await applying;
        if (!*alive || !layout_.stillSameDraft(ticket))
            co_return;
    }
    auto committing = tableCommit(tableId);
    co_await committing;
}

QCoro::Task<void> PcTables::rowsFromBoard(QString tableId)
{
    LiveScene* scene = nullptr;
    LiveTable* table = pcDraftTable(layout_, tableId, scene);
    LiveVariableFeed* feed = LiveVariableFeed::of(&layout_.screen());
    if (!table || !feed)
        co_return;
    const ElectionBoard& board = feed->board();
    // A table without a chosen state follows the board's open one. With neither, parties is 0 and
    // the clamp below gives one body row; 45 parties would give 30.
    const ElectionState* state = table->elState ? board.byId(*table->elState) : board.open();
    const int parties = state ? static_cast<int>(state->parties.size()) : 0;
    const int columns = static_cast<int>(table->colW.size());
    auto shaping = tableShape(tableId, tolerantClamp(parties, 1, kMaxRows), columns);
    co_await shaping;
}
