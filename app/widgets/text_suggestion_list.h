#pragma once
// The Recent and Stock tabs of the text panel: a scrolling list of texts, each row with a
// leading mark, the text (up to `maxLines` lines, cut with an ellipsis) and a trailing
// mark; a tap on the row picks the text, a tap on the trailing button (when it acts)
// reports its row. With no texts the list shows a centred note instead.

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

class TextSuggestionList : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString leading;       // the mark before the text
        QString trailing;      // the mark after it
        bool trailingActs = false;
        int maxLines = 1;
        QString emptyNote;
    };

    TextSuggestionList(Look look, std::function<void(int)> onPick, std::function<void(int)> onTrailing,
                       QWidget* parent = nullptr);

    void setTexts(const QStringList& texts);
    QStringList texts() const { return texts_; }
    int rowCount() const { return int(texts_.size()); }
    QWidget* row(int index) const;
    QLabel* emptyNote() const { return empty_; }

private:
    Look look_;
    std::function<void(int)> onPick_;
    std::function<void(int)> onTrailing_;
    QStringList texts_;
    QVBoxLayout* rows_;
    QLabel* empty_;
};
