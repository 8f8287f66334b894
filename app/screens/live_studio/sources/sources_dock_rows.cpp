/*
 * Turns a scene into the flat rows the sources dock shows, and turns a drag in such a list back
 * into scene data. A row points at its scene item by kind plus a vector index or a table id, and
 * the selection is put into the same key form, so row and selection can be compared as strings.
 * Nothing is kept between calls. Because rows hold plain indexes, a list has to be built again
 * once the scene's windows or texts change, and a reorder needs the rows that were built from the
 * scene it is given.
 */
#include "app/screens/live_studio/sources/sources_dock_rows.h"

#include "app/models/live/elements/shape_spec.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Translates in one fixed context, since the free functions here have no QObject tr() to call.
QString dockTr(const char* text)
{
    return QCoreApplication::translate("SourcesDockRows", text);
}

QString boxIcon(const std::optional<LiveSource>& source)
{
    if (!source)
        return QStringLiteral("square");
    switch (source->type) {
    case LiveSourceType::camera:
        return QStringLiteral("camera");
    case LiveSourceType::image:
        return QStringLiteral("image");
    case LiveSourceType::video:
        return QStringLiteral("film");
    default:
        return QStringLiteral("layers");
    }
}

// A reflection is listed only while what it lands on is there.
bool reflTargetThere(const LiveScene& scene, const LiveReflection& refl)
{
    // A negative target means the scene's frame; any other value is a window index, and that
    // window must exist and hold a source.
    if (refl.target < 0)
        return scene.hasFrame();
    return refl.target < int(scene.windows.size()) && scene.windows[std::size_t(refl.target)].has_value();
}

QString shapeLabel(const Json& shape)
{
    switch (ShapeSpec::fromJson(shape).kind) {
    case ShapeKind::rect:
        return dockTr("Rectangle");
    case ShapeKind::ellipse:
        return dockTr("Circle");
    case ShapeKind::line:
        return dockTr("Line");
    case ShapeKind::arrow:
        return dockTr("Arrow");
    case ShapeKind::triangle:
        return dockTr("Triangle");
    case ShapeKind::polygon:
        return dockTr("Polygon");
    case ShapeKind::star:
        return dockTr("Star");
    case ShapeKind::icon:
        return dockTr("Icon");
    case ShapeKind::svg:
        return dockTr("Vector");
    }
    // The switch has no default, so a compiler can warn when a new kind is added; this return
    // covers a value outside the enum.
    return dockTr("Rectangle");
}

// Builds the row of one text outside a table. A shape is tested before an image box, so a text
// carrying both is listed as a shape.
SourcesDockRow textRow(const LiveText& text, int index)
{
    SourcesDockRow row;
    row.kind = QStringLiteral("text");
    row.index = index;
    row.movable = true;
    if (text.shape) {
        row.icon = QStringLiteral("shape");
        row.label = shapeLabel(*text.shape);
    } else if (text.imageBox) {
        row.icon = QStringLiteral("image");
        row.label = dockTr("Image box");
    } else {
        row.icon = QStringLiteral("title");
        // The first line, trimmed, names the row; an empty list or a blank first line falls back
        // to the word "Text".
        const QString first = text.items.isEmpty() ? QString() : text.items.first().trimmed();
        row.label = first.isEmpty() ? dockTr("Text") : first;
    }
    return row;
}

// An index outside the texts counts as not in a table, so a stale selection does not read past the
// end.
bool textInTable(const LiveScene& scene, int index)
{
    return index >= 0 && index < int(scene.texts.size()) && scene.texts[std::size_t(index)].tableId.has_value();
}

} // namespace

// Tables are keyed by id because their index stays -1; the other kinds use the index, so a text's
// key belongs to its place in the scene, not to the text itself.
QString SourcesDockRow::key() const
{
    return kind + QLatin1Char(':') + (kind == QLatin1String("table") ? tableId : QString::number(index));
}

// Unlike key(), a text is named by its own id, so the group still means the same text after a
// reorder has moved it to another index. Reflections and texts with an index out of range have no
// group id.
std::optional<QString> SourcesDockRow::groupId(const LiveScene& scene) const
{
    if (kind == QLatin1String("box"))
        return QStringLiteral("box:%1").arg(index);
    if (kind == QLatin1String("table"))
        return QStringLiteral("table:") + tableId;
    if (kind == QLatin1String("text") && index >= 0 && index < int(scene.texts.size()))
        return QStringLiteral("text:") + scene.texts[std::size_t(index)].id;
    return std::nullopt;
}

std::vector<SourcesDockRow> SourcesDockRows::mediaRows(const LiveScene& scene, bool portrait)
{
    // The drawing order has the bottom box first; reversed, the box drawn last heads the list.
    std::vector<int> order = scene.drawOrder(portrait);
    std::reverse(order.begin(), order.end());
    std::vector<SourcesDockRow> rows;
    for (int index : order) {
        // The order may name a box the scene has no window entry for; such an index gets no row.
        if (index < 0 || index >= int(scene.windows.size()))
            continue;
        const std::optional<LiveSource>& source = scene.windows[std::size_t(index)];
        SourcesDockRow box;
        box.kind = QStringLiteral("box");
        box.index = index;
        box.movable = true;
        box.icon = boxIcon(source);
        box.label = source ? BoxSources::srcLabel(*source) : dockTr("Empty box");
        rows.push_back(box);
        // The box row is already in the list at this point, so an empty box still shows and just
        // gets no reflection row.
        if (!source || !source->refl || !reflTargetThere(scene, *source->refl))
            continue;
        // The reflection shares its box's index, and movable stays false, so reorder() refuses to
        // drag it by itself.
        SourcesDockRow refl;
        refl.kind = QStringLiteral("refl");
        refl.index = index;
        refl.icon = QStringLiteral("drop");
        refl.label = dockTr("Reflection · ") + box.label + (source->refl->hidden ? dockTr(" (hidden)") : QString());
        rows.push_back(refl);
    }
    return rows;
}

std::vector<SourcesDockRow> SourcesDockRows::textRows(const LiveScene& scene)
{
    std::vector<SourcesDockRow> rows;
    for (const LiveTable& table : scene.tables) {
        SourcesDockRow row;
        row.kind = QStringLiteral("table");
        row.tableId = table.id;
        row.icon = QStringLiteral("table");
        row.label = dockTr("Table");
        rows.push_back(row);
    }
    // Walks backwards because later texts draw on top. Table cells are skipped here, as their
    // table already has a row.
    for (int i = int(scene.texts.size()) - 1; i >= 0; --i)
        if (!scene.texts[std::size_t(i)].tableId)
            rows.push_back(textRow(scene.texts[std::size_t(i)], i));
    return rows;
}

QStringList SourcesDockRows::keys(const std::vector<SourcesDockRow>& rows)
{
    QStringList out;
    for (const SourcesDockRow& row : rows)
        out << row.key();
    return out;
}

// Moves the row in a copy of the list, then reads back only the rows of the dragged kind. Where a
// box lands relative to reflection rows, or a text relative to table rows, therefore does not
// matter. True means the order was written, even if it came out the same as before.
bool SourcesDockRows::reorder(LiveScene& scene, const std::vector<SourcesDockRow>& rows, int from, int to)
{
    if (from < 0 || from >= int(rows.size()) || !rows[std::size_t(from)].movable)
        return false;
    const QString kind = rows[std::size_t(from)].kind;
    std::vector<SourcesDockRow> order = rows;
    const SourcesDockRow moved = order[std::size_t(from)];
    order.erase(order.begin() + from);
    // The target counts the list with the dragged row still in it, so a downward move loses one
    // place after the erase: from 0 to 2 inserts at 1, just before the row that was at 2. Targets
    // past either end are clamped.
    const int at = std::clamp(from < to ? to - 1 : to, 0, int(order.size()));
    order.insert(order.begin() + at, moved);
    std::vector<int> indexes;   // the rows of the dragged kind, top first
    for (const SourcesDockRow& row : order)
        if (row.kind == kind)
            indexes.push_back(row.index);
    if (kind == QLatin1String("box")) {
        // A preset layout has no custom rectangles, so there is no z to write the new order into.
        if (!scene.customRects)
            return false;
        std::vector<SceneRect>& rects = *scene.customRects;
        int z = 0;
        // The bottom row gets z 0 and each row above it one more: boxes listed as 2, 0, 1 from the
        // top give box 1 z 0, box 0 z 1 and box 2 z 2. The rectangles keep their places, so box
        // indexes stay valid.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it, ++z)
            if (*it >= 0 && *it < int(rects.size()))
                rects[std::size_t(*it)].z = z;
        return true;
    }
    // Texts: the bottom row draws first; table cells keep their places in the list.
    std::vector<LiveText> texts;
    // The texts are copied out in their new order first, because the loop below overwrites the
    // slots they are read from.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it >= 0 && *it < int(scene.texts.size()))
            texts.push_back(scene.texts[std::size_t(*it)]);
    std::size_t next = 0;
    // With texts A, cell B and C, the list shows C above A. Dragging A to the top yields C, A from
    // the bottom up, so the slots become C, B, A and the cell has not moved.
    for (LiveText& slot : scene.texts) {
        if (slot.tableId || next >= texts.size())
            continue;
        slot = texts[next++];
    }
    return true;
}

// The order of the tests settles which item wins when several selection fields are set at once; a
// selected text, for instance, beats the box selected with it.
std::optional<std::pair<QString, QString>> SourcesDockRows::selectionKey(const LiveStudioState& s, const LiveScene& scene)
{
    const auto pair = [](const char* tab, const QString& key) {
        return std::optional<std::pair<QString, QString>>(std::pair(QString::fromLatin1(tab), key));
    };
    // The selected reflection counts only when no box, text, frame or table is selected, the same
    // condition selected() uses for its row.
    const bool nothingElse = !s.selWindow && !s.selText && !s.desk.frameSelected && !s.canvas.tableSel;
    if (nothingElse && s.desk.selectedRefl >= 0)
        return pair("media", QStringLiteral("refl:%1").arg(s.desk.selectedRefl));
    if (s.selWindow && !s.selText)
        return pair("media", QStringLiteral("box:%1").arg(*s.selWindow));
    if (s.selText) {
        // A table cell has no row of its own, so the search stops here instead of falling through
        // to a later match.
        if (textInTable(scene, *s.selText))
            return std::nullopt;
        return pair("text", QStringLiteral("text:%1").arg(*s.selText));
    }
    if (s.canvas.tableSel)
        return pair("text", QStringLiteral("table:") + *s.canvas.tableSel);
    if (s.selSticker && *s.selSticker >= 0 && *s.selSticker < int(scene.stickers.size()))
        return pair("stickers", QStringLiteral("sticker:%1").arg(*s.selSticker));
    if (s.desk.frameSelected && scene.hasFrame())
        return pair("frame", QStringLiteral("frame:0"));
    if (const std::optional<QString> graphic = InspectorRouter::inspectorGraphic(s.inspector, s.desk.scrollTab))
        if (!InspectorRouter::graphicGone(s))
            return pair("graphics", QStringLiteral("gfx:") + *graphic);
    return std::nullopt;
}

// Must agree with selectionKey() on boxes, reflections and texts. Comparing an empty optional with
// an index gives false, so no selection matches no row.
bool SourcesDockRows::selected(const LiveStudioState& s, const SourcesDockRow& row)
{
    if (row.kind == QLatin1String("box"))
        return s.selWindow == row.index && !s.selText;
    if (row.kind == QLatin1String("refl"))
        return !s.selWindow && !s.selText && !s.desk.frameSelected && !s.canvas.tableSel && s.desk.selectedRefl == row.index;
    if (row.kind == QLatin1String("text"))
        return s.selText == row.index;
    if (row.kind == QLatin1String("table"))
        return s.canvas.tableSel == row.tableId;
    return false;
}

// Scrolls by the least amount. With rows of 34 and a pad of 4, row 10 starts at 344; for a 200 px
// viewport at offset 0 its bottom, 378, is out of view, so the target is 378 - 200 + 4 = 182. Row
// 2 at offset 100 starts at 72, above the view, and gives 68.
std::optional<int> SourcesDockRows::scrollTarget(int index, int offset, int viewport, int maxScroll)
{
    const int top = index * kRowH + kListPad;
    int target = offset;
    if (top < offset)
        target = top - kListPad;
    else if (top + kRowH > offset + viewport)
        target = top + kRowH - viewport + kListPad;
    else
        return std::nullopt;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    return std::clamp(target, 0, std::max(0, maxScroll));
}

// Without a preset the audio's own id makes the key. The first microphone has a plain key, and the
// others are numbered from 0, so "mic3" gives "mic2:1" and "audio2" gives "file:1".
QString SourcesDockRows::audioKey(const QString& audioId, const std::optional<QString>& preset)
{
    if (!preset)
        return QStringLiteral("own:") + audioId;
    if (*preset == QLatin1String("mic1"))
        return QStringLiteral("mic");
    static const QStringList mics{QStringLiteral("mic2"), QStringLiteral("mic3"), QStringLiteral("mic4")};
    if (mics.contains(*preset))
        return QStringLiteral("mic2:%1").arg(mics.indexOf(*preset));
    static const QStringList files{QStringLiteral("audio1"), QStringLiteral("audio2"), QStringLiteral("audio3")};
    return QStringLiteral("file:%1").arg(files.indexOf(*preset));
}

QString SourcesDockRows::bareName(const std::optional<QString>& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    static const QRegularExpression extension(QStringLiteral("\\.[^.]+$"));
    // Splitting yields at least one piece, even for an absent path, so last() has something to
    // return. Both slash styles separate folders on every platform.
    QString last = path.value_or(QString()).split(separators).last();
    // Needs a dot with at least one character after it: "name." stays whole, while ".env" becomes
    // empty.
    return last.remove(extension);
}
