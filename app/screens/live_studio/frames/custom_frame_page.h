#pragma once
// The page of the "liveCustomFrame" route: where the operator will choose a frame design,
// a blank frame or a layout for the canvas size it was opened with. Until the frames list
// is built here it holds a plain notice and a Close button; it closes with the chosen
// result map (or with nothing).

#include "app/models/json_read.h"

#include <QString>
#include <QWidget>

class CustomFramePage : public QWidget {
    Q_OBJECT
public:
    explicit CustomFramePage(QString canvasSize, QWidget* parent = nullptr);

    QString canvasSize() const { return canvasSize_; }
    // Closes the page with the map as its result.
    void closeWith(const Json& result);
    void closeEmpty();

private:
    QString canvasSize_;
};
