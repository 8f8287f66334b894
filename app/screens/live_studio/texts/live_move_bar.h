#pragma once
// The bar over the full-screen text editor: which text box it is ("Box 3"), single line
// or multiline, and four arrows that step the box across the canvas by 0.005 of the
// canvas. It holds the text's id, never the text itself: after an undo the scene holds a
// new text object of that id, and the arrows move that one.

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveTextBoxes;
class QComboBox;
class QLabel;
class QToolButton;

class LiveMoveBar : public QWidget {
public:
    static constexpr double kStep = 0.005;

    LiveMoveBar(LiveTextBoxes* boxes, QString textId, QWidget* parent = nullptr);

    const QString& textId() const { return textId_; }
    QComboBox* lineMode() const { return lineMode_; }
    // The arrows in the order left, up, down, right.
    QToolButton* arrow(int index) const { return arrows_[index]; }
    QString label() const;

    // Brings the label and the controls' states up to the text as it is now.
    void refresh();

private:
    void chooseLineMode(int index);

    QPointer<LiveTextBoxes> boxes_;
    QString textId_;
    QLabel* label_ = nullptr;
    QComboBox* lineMode_ = nullptr;
    QToolButton* arrows_[4] = {};
};
