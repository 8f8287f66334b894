#pragma once

#include <QImage>

class QWebEngineView;

// Reads the picture of an off-screen page view. The view draws through a hidden
// quick widget (its focus proxy in Qt 6.4); that detail stays in this class.
class FrameGrabber {
public:
    // Sets the view up for grabbing; a transparent page keeps its alpha.
    static void prepare(QWebEngineView& view, bool transparent);
    // The current picture, premultiplied ARGB32; null when the view has none yet.
    static QImage grab(QWebEngineView& view);
};
