#pragma once
// The side list of the full-screen typing view: one entry per text box of the stage
// scene (select, delete unless locked), a close button and "Add box"; 210 px wide.

#include <QFrame>
#include <QPointer>

class LiveTextBoxes;
class QVBoxLayout;

class LiveTextSideList : public QFrame {
    Q_OBJECT
public:
    explicit LiveTextSideList(LiveTextBoxes* boxes, QWidget* parent = nullptr);

    void rebuild();

private:
    QPointer<LiveTextBoxes> boxes_;
    QVBoxLayout* entries_ = nullptr;
};
