#pragma once
// The area above the timeline that holds the canvas box: the box keeps the template's
// aspect ratio, as large as the area allows, aligned to the top centre.

#include <QWidget>

class EditorCanvasArea : public QWidget {
    Q_OBJECT
public:
    // `box` is the page's canvas box; the page takes it back before a rebuild.
    EditorCanvasArea(QWidget* box, double aspectRatio, QWidget* parent = nullptr);
    ~EditorCanvasArea() override;

    // The box's rectangle for an area of `size`.
    static QRect boxRect(const QSize& size, double aspectRatio);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* box_;
    double aspect_;
};
