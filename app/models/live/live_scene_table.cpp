/*
 * Places the cells of a table as text boxes of the scene and keeps the set of cells in step with
 * the table's shape. Cells are ordinary entries of texts, tied to the table by tableId, with row
 * -1 for the header, -2 for the footer and 0 upwards for the body. setTableShape fits the weights,
 * erases cells outside the new shape, creates the missing ones through makeCell and calls
 * layoutTable last, so that new cells get a box too.
 */
#include "app/models/live/live_scene.h"

#include "app/utils/tolerant_clamp.h"

#include <algorithm>
#include <numeric>

namespace {

std::vector<double> liveTableStarts(const std::vector<double>& fractions)
{
    // The result has one entry more than the input: 0.25 and 0.75 give 0, 0.25 and 1.
    std::vector<double> starts{0};
    for (double f : fractions)
        starts.push_back(starts.back() + f);
    return starts;
}

// Appends the running mean until the list is long enough, or drops from the end.
void liveTableFitWeights(std::vector<double>& weights, int count)
{
    while (static_cast<int>(weights.size()) < count) {
        // Adding the mean leaves the mean unchanged, so each new entry gets the same weight: 1 and
        // 3 grown to four become 1, 3, 2, 2.
        const double mean = weights.empty()
            ? 1.0
            : std::accumulate(weights.begin(), weights.end(), 0.0) / static_cast<double>(weights.size());
        weights.push_back(mean);
    }
    weights.resize(static_cast<std::size_t>(count));
}

const QString& liveTableBandFormat(const LiveTable& table, int cellR)
{
    return cellR == -1 ? table.headFmt : table.footFmt;
}

} // namespace

void LiveScene::layoutTable(const LiveTable& table)
{
    const std::vector<double> cf = table.colFractions();
    const std::vector<double> vf = LiveTable::norm(table.vWeights());
    const std::vector<double> xs = liveTableStarts(cf);
    const std::vector<double> ys = liveTableStarts(vf);
    const double g = tolerantClamp(table.gap, 0.0, 0.05);
    const int slotCount = static_cast<int>(vf.size());
    const int columns = static_cast<int>(cf.size());
    // Without a slot or a column the index clamps below would have an upper bound of -1 and the
    // lookups nothing to read.
    if (slotCount == 0 || columns == 0)
        return;
    for (LiveText& t : texts) {
        if (t.tableId != table.id)
            continue;
        double fx = 0;
        double fy = 0;
        double fw = 1;
        double fh = 1;
        int b = 0;
        if (t.cellR == -1) {
            b = 0;
        } else if (t.cellR == -2) {
            b = slotCount - 1;
        } else {
            // The header takes slot 0, so with a header body row 2 lies in slot 3. A row beyond
            // the table is held in the last slot.
            b = tolerantClamp(t.cellR + (table.header ? 1 : 0), 0, slotCount - 1);
        }
        const auto slot = static_cast<std::size_t>(b);
        if (t.cellR == -1 || t.cellR == -2) {
            const QString& format = liveTableBandFormat(table, t.cellR);
            // The limits keep both parts of a split band visible.
            const double s = tolerantClamp(t.cellR == -1 ? table.headSplit : table.footSplit, 0.1, 0.9);
            const bool first = t.cellC == 0;
            fy = ys[slot];
            fh = vf[slot];
            // Here the split goes by height: with s at 0.6 a band 0.2 high gives 0.12 to cell 0
            // and 0.08 to the other. A format not named in this chain leaves each cell the whole
            // band.
            if (format == QLatin1String("twoLine")) {
                fy = first ? ys[slot] : ys[slot] + vf[slot] * s;
                fh = first ? vf[slot] * s : vf[slot] * (1 - s);
            } else if (format == QLatin1String("textImage")) {
                fx = first ? 0 : s;
                fw = first ? s : 1 - s;
            } else if (format == QLatin1String("imageText")) {
                // Cell 0 keeps the share s but sits on the right: with s at 0.3 it runs from 0.7
                // to 1, and the other cell from 0 to 0.7.
                fx = first ? 1 - s : 0;
                fw = first ? s : 1 - s;
            }
        } else {
            const auto c = static_cast<std::size_t>(tolerantClamp(t.cellC, 0, columns - 1));
            fx = xs[c];
            fw = cf[c];
            fy = ys[slot];
            fh = vf[slot];
        }
        // Half the gap goes on each side of a box, so neighbouring cells end up one full gap
        // apart. The sizes have a floor of 0.005, because a narrow cell minus the gap could fall
        // to zero or below.
        t.x = table.x + fx * table.w + g / 2;
        t.y = table.y + fy * table.h + g / 2;
        t.boxW = tolerantClamp(fw * table.w - g, 0.005, 1.0);
        t.boxH = tolerantClamp(fh * table.h - g, 0.005, 1.0);
    }
}

void LiveScene::setTableShape(LiveTable& table, int rows, int columns, const CellMaker& makeCell)
{
    rows = tolerantClamp(rows, 1, 30);
    columns = tolerantClamp(columns, 1, 20);
    liveTableFitWeights(table.colW, columns);
    table.colField.resize(static_cast<std::size_t>(columns));
    liveTableFitWeights(table.rowH, rows);

    const QString tid = table.id;
    // Cells of other tables and free texts stay. Header and footer rows are negative, so they pass
    // the body tests and are judged by the band tests: the band must be switched on, a "text" band
    // has only cell 0, and other formats have cells 0 and 1.
    std::erase_if(texts, [&](const LiveText& t) {
        if (t.tableId != tid)
            return false;
        if (t.cellR >= rows)
            return true;
        if (t.cellR >= 0 && t.cellC >= columns)
            return true;
        if ((t.cellR == -1 && !table.header) || (t.cellR == -2 && !table.footer))
            return true;
        if (t.cellR < 0 && t.cellC == 1 && liveTableBandFormat(table, t.cellR) == QLatin1String("text"))
            return true;
        return t.cellR < 0 && t.cellC > 1;
    });

    const auto ensure = [&](int r, int c) {
        // A cell that already exists is left alone, so its content survives a change of shape.
        const bool present = std::any_of(texts.begin(), texts.end(), [&](const LiveText& t) {
            return t.tableId == tid && t.cellR == r && t.cellC == c;
        });
        if (present)
            return;
        LiveText cell = makeCell(r, c);
        // The position is set after makeCell, so whatever it put in these three fields is
        // overwritten.
        cell.tableId = tid;
        cell.cellR = r;
        cell.cellC = c;
        texts.push_back(std::move(cell));
    };
    for (int band : {-1, -2}) {
        if ((band == -1 && !table.header) || (band == -2 && !table.footer))
            continue;
        ensure(band, 0);
        if (liveTableBandFormat(table, band) != QLatin1String("text"))
            ensure(band, 1);
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            ensure(r, c);
    }
    layoutTable(table);
}
