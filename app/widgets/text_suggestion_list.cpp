/*
 * Shows a scrolling column of suggestion rows, each with a leading mark, an elided text and a
 * trailing button, and reports taps by row index through two callbacks. The constructor builds the
 * fixed frame once; setTexts then discards and rebuilds the rows on each call, so pointers from
 * row() hold only until the next call. The look decides the marks, the line limit, the note for an
 * empty list and what the trailing button does.
 */
#include "app/widgets/text_suggestion_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/elided_label.h"
#include "app/widgets/tap_area.h"

TextSuggestionList::TextSuggestionList(Look look, std::function<void(int)> onPick, std::function<void(int)> onTrailing,
                                       QWidget* parent)
    : QWidget(parent), look_(std::move(look)), onPick_(std::move(onPick)), onTrailing_(std::move(onTrailing))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(area);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(8, 4, 8, 4);
    // Rows get a layout of their own, apart from the stretch below, so clearing it leaves the
    // stretch alone and a layout index equals a text index.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    bodyColumn->addLayout(rows_);
    bodyColumn->addStretch(1);
    area->setWidget(body);
    column->addWidget(area, 1);
    empty_ = new QLabel(look_.emptyNote, this);
    empty_->setObjectName(QStringLiteral("suggestionEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    // Coloured by the panel it lies in.
    empty_->setProperty("panelInk", QStringLiteral("muted"));
    column->addWidget(empty_, 1);
    // Must come last: it uses rows_ and empty_, and sets whether the note starts visible.
    setTexts({});
}

void TextSuggestionList::setTexts(const QStringList& texts)
{
    texts_ = texts;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion is deferred because a callback may call setTexts while the clicked row is
            // still handling its event; hiding removes the row from view meanwhile.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // With no texts and a blank note, the label stays hidden too.
    const bool empty = texts_.isEmpty() && !look_.emptyNote.isEmpty();
    empty_->setVisible(empty);
    for (int i = 0; i < texts_.size(); ++i) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(8, 6, 4, 6);
        auto* lead = new QLabel(look_.leading, content);
        lead->setProperty("panelInk", QStringLiteral("muted"));
        row->addWidget(lead);
        // Cut to the width the row gives it, again whenever the list is resized.
        auto* text = new ElidedLabel(texts_[i], content);
        text->setMaxLines(look_.maxLines);
        text->setObjectName(QStringLiteral("suggestionText"));
        text->setProperty("panelInk", QStringLiteral("text"));
        row->addWidget(text, 1);
        auto* end = new QToolButton(content);
        end->setObjectName(QStringLiteral("suggestionTrailing"));
        end->setText(look_.trailing);
        end->setAutoRaise(true);
        end->setProperty("panelInk", QStringLiteral("text"));
        // Without its own action the trailing button picks the row, just as a tap does.
        if (look_.trailingActs)
            connect(end, &QToolButton::clicked, this, [this, i] {
                if (onTrailing_)
                    onTrailing_(i);
            });
        else
            connect(end, &QToolButton::clicked, this, [this, i] {
                if (onPick_)
                    onPick_(i);
            });
        row->addWidget(end);
        auto* tap = new TapArea(content, [this, i] {
            if (onPick_)
                onPick_(i);
        });
        tap->setObjectName(QStringLiteral("suggestionRow%1").arg(i));
        rows_->addWidget(tap);
    }
}

// Returns null when out of range: with 3 rows, 0 to 2 are valid.
QWidget* TextSuggestionList::row(int index) const
{
    if (index < 0 || index >= rows_->count())
        return nullptr;
    return rows_->itemAt(index)->widget();
}
