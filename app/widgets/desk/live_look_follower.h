#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps an open live window (a kit dialog or sheet) in the live look of the moment. Its
// painted parts read the colours as they paint; the colours its labels and fields were
// given when it was built are taken from the set it was built in to the same role of
// the set now in force, and it paints again. A window opened later is simply built in
// the new colours.
class LiveLookFollower : public QObject {
public:
    static void attach(QWidget* window);

private:
    explicit LiveLookFollower(QWidget* window);
    void follow();

    QPointer<QWidget> window_;
    bool shownDark_;
};
