#pragma once
// The variable chip of a live text's editing panel: the bound variable (or "Variable")
// opens the picker; the part beside it opens the characters desk.

#include <QFrame>
#include <QPointer>
#include <QString>

class LiveTextBoxes;
class QToolButton;

class LiveTextVarChip : public QFrame {
    Q_OBJECT
public:
    static constexpr int kNameWidth = 110;

    LiveTextVarChip(LiveTextBoxes* boxes, QString textId, QWidget* parent = nullptr);

    // The words the chip shows for its text now.
    QString shownName() const;
    void refresh();

private:
    QPointer<LiveTextBoxes> boxes_;
    QString textId_;
    QToolButton* pick_ = nullptr;
    QToolButton* open_ = nullptr;
};
