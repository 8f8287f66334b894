#pragma once
// Tables on the edited scene: the gallery and a new table, the cells a table is made of,
// the commit every table change ends with (cells laid out, row colours matched, each
// cell rebuilt, one layout step), selection and deletion, reshaping and the binding of
// the cells to the election board's "el_" variables.
//
// A commit or a binding run waits between cells; it takes an edit ticket first and stops
// without a step when the screen closes or another scene becomes the edited one.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LiveScene;
class PcLayout;
class QWidget;
struct LiveTable;
struct LiveText;

class PcTables : public QObject {
public:
    static constexpr int kMaxRows = 30;
    static constexpr int kMaxColumns = 20;

    explicit PcTables(PcLayout& layout);
    ~PcTables() override;

    // ---- Cells ----
    // The cell factory of a table's shape: band cell 0, a body cell, or a band's cell 1
    // (an image cell on the band's colour).
    static LiveText newCell(int row, int column);
    static LiveText newImageBox();
    // An image cell whose fill is "none" or "image" takes the fill of the first text cell
    // of its row that has a solid or gradient fill; otherwise nothing changes.
    static void matchRowColour(const LiveScene& scene, const LiveTable& table, LiveText& cell);
    // A band's cell 1 takes the kind its band format needs.
    static void fixBandCells(LiveScene& scene, const LiveTable& table);
    // The "el_" variable a cell of a bound table shows; none for an unbound cell, and
    // for a band's image cell 1, which is never bound.
    static std::optional<QString> cellVariable(const LiveTable& table, const LiveText& cell);

    // ---- The gallery and a new table ----
    // The gallery's answer ("blank" or nothing); the dialog by default.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> gallery;
    QCoro::Task<void> electionTables();
    void addTable();

    // ---- Changes of a table ----
    QCoro::Task<void> tableCommit(QString tableId);
    void selectTable(const QString& tableId);
    void deleteTable(const QString& tableId);
    QCoro::Task<void> tableShape(QString tableId, int rows, int columns);
    QCoro::Task<void> applyTableData(QString tableId);
    // Body rows = the parties of the bound state (1 .. 30), then the data again.
    QCoro::Task<void> rowsFromBoard(QString tableId);

private:
    PcLayout& layout_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
