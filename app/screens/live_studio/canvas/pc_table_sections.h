#pragma once
// The panel sections of the selected table: "Data", "Table", "Rows", "Columns",
// "Header" and "Footer". Shape and weight changes end in the table's commit (or its
// binding, for a bound table); cell styles go through the restyle of a group of cells.
// Built afresh from the table on every rebuild; it keeps nothing of its own.

#include "app/widgets/desk/zq_icon.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class LiveScene;
class PcLayout;
class QWidget;
struct LiveTable;
struct LiveText;

class PcTableSections {
public:
    using Options = std::vector<std::pair<QString, QString>>;   // value, label

    // The six sections in one column; none when the table is not on the edited scene.
    static QWidget* build(PcLayout& layout, const QString& tableId, QWidget* parent);
    // The picture rows (pick, fit, remove) of one image box of the edited scene, a cell
    // or a free one; none when the text is not there.
    static QWidget* pictureRows(PcLayout& layout, const QString& textId, QWidget* parent);

    // Body cells of a row and/or column (all when none), or a band's cell 0.
    struct CellPick {
        std::optional<int> row;
        std::optional<int> col;
        bool header = false;
        bool footer = false;
    };
    static QStringList cells(const LiveScene& scene, const LiveTable& table, const CellPick& pick);
    // A band's cells 1 (-1 header, -2 footer).
    static QStringList bandPicture(const LiveScene& scene, const LiveTable& table, int band);
    // The "Apply to" index kept when it still names a row (column), else -1.
    static int applyIndex(int stored, int count);
    // The fill row's words: "Colour", "Gradient", "Picture", "Pattern" joined, or "None".
    static QString fillLabel(const LiveText& cell);
    // The text size in output pixels.
    static int sizePx(double sizeFrac, int outH);

    // ---- Pieces shared by the sections ----
    static QWidget* stepper(const QString& label, int value, int min, int max, std::function<void(int)> step,
                            QWidget* parent);
    static QWidget* pickTile(const QString& title, ZqIcon::Glyph glyph, const std::optional<QString>& current,
                             const Options& options, std::function<void(std::optional<QString>)> pick, QWidget* parent);
    static const Options& partyFields();
    static const Options& boardFields();
};
