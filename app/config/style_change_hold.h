#pragma once

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QWidget>

#include <vector>

// Holds back the repeats of the restyle Qt makes while the application's style sheet is
// swapped, so that each widget is restyled and told of it once.
//
// Swapping the sheet restyles the window twice over (through no sheet, then the new one),
// and a widget inside restyled parts is told once per restyled ancestor: each notice
// re-measures it (a scroll area its whole content), and only the last one, in the new
// style, counts. The notices are held and each widget gets one when the hold ends.
//
// On each of those passes Qt also restyles every widget with a style sheet of its own
// together with everything below it, and does so again for each widget below that it
// meets: a widget twenty levels under a sheet was restyled some twenty times. While held,
// the passes meet only the topmost polished widget with a sheet of each tree, whose
// restyle reaches the rest once, parents before children.
class StyleChangeHold : public QObject {
public:
    StyleChangeHold();
    ~StyleChangeHold() override;
    StyleChangeHold(const StyleChangeHold&) = delete;
    StyleChangeHold& operator=(const StyleChangeHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void holdTreesBack();
    void letTreesGo();

    std::vector<QPointer<QWidget>> held_;
    // Where each widget stands in held_; a widget made at the address of one that went
    // meanwhile is a new one.
    QHash<const QObject*, size_t> at_;
    // The widgets a restyle above them reaches, left out of the passes (see holdTreesBack).
    std::vector<QPointer<QWidget>> reached_;
};
