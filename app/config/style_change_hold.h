#pragma once

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QWidget>

#include <vector>

// Holds back the style-change notices widgets get while the application's style sheet is
// swapped, and hands each widget one when it ends. Swapping the sheet restyles the
// window twice over (through no sheet, then the new one), and a widget inside restyled
// parts is told once per restyled ancestor: each notice re-measures it (a scroll area
// its whole content), and only the last one, in the new style, counts.
class StyleChangeHold : public QObject {
public:
    StyleChangeHold();
    ~StyleChangeHold() override;
    StyleChangeHold(const StyleChangeHold&) = delete;
    StyleChangeHold& operator=(const StyleChangeHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> held_;
    // Where each widget stands in held_; a widget made at the address of one that went
    // meanwhile is a new one.
    QHash<const QObject*, size_t> at_;
};
