#pragma once
// The settings column beside the full-screen preview for one text box, 240 px wide: its
// plate (no background, five colours, more colours, the plate's opacity) and its line
// mode (single or multiple lines). Every control rests while the show is on air.

#include <QFrame>
#include <QPointer>
#include <QString>

class LiveTextBoxes;
class QVBoxLayout;

class LiveTextSettingsColumn : public QFrame {
    Q_OBJECT
public:
    explicit LiveTextSettingsColumn(LiveTextBoxes* boxes, QWidget* parent = nullptr);

    // Shows the text named by the boxes' settings id; empty when there is none.
    void rebuild();

private:
    QPointer<LiveTextBoxes> boxes_;
    QVBoxLayout* body_ = nullptr;
    bool dragging_ = false;
};
