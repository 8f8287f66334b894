/*
 * Keeps a vertical layout inside a resizable scroll area and refills it from a list, with a
 * stretch at its end so that spare height falls below the cards.
 */
#include "app/widgets/card_column.h"

#include <QVBoxLayout>

#include "app/widgets/clear_layout_later.h"

CardColumn::CardColumn(int spacing, const QMargins& margins, QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(this);
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(margins);
    column_->setSpacing(spacing);
    column_->addStretch(1);
    setWidget(inner);
}

void CardColumn::setCards(const std::vector<QWidget*>& cards)
{
    clearLayoutLater(column_);
    for (QWidget* card : cards)
        column_->addWidget(card);
    // Clearing took the old stretch away too.
    column_->addStretch(1);
}
