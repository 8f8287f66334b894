#pragma once
// The desk's layout properties slot while a table is selected (also through one of its
// cells): the table's sections, built again when the table, its cells or the choice of
// rows and columns changed, but never under a slider that is still held.

#include <QPointer>
#include <QString>
#include <QWidget>

class PcLayout;
class QScrollArea;

class PcTablePanel : public QWidget {
public:
    explicit PcTablePanel(PcLayout& layout, QWidget* parent = nullptr);

    // The table the panel shows: the selected one, or the table of the selected cell.
    static QString shownTable(PcLayout& layout);
    // Builds again now when what it shows changed.
    void refresh();
    QWidget* sections() const { return sections_; }

private:
    QString signature();
    bool sliderHeld() const;

    PcLayout& layout_;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> sections_;
    QString shown_;
    bool queued_ = false;
};
