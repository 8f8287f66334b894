#pragma once

#include <QScrollArea>

#include <vector>

class QVBoxLayout;

// A scrolled column of record cards, top-aligned. Setting new cards takes the old ones
// out of the tree at once (no lookup finds a card of the previous drawing) and deletes
// them later, since a click on one of them may have asked for the redraw.
class CardColumn : public QScrollArea {
public:
    CardColumn(int spacing, const QMargins& margins, QWidget* parent);
    void setCards(const std::vector<QWidget*>& cards);

private:
    QVBoxLayout* column_ = nullptr;
};
