#pragma once
// A small picture of a shape: optionally on a dark rounded backdrop, fitted to an aspect
// ratio (0: the whole area), drawn at a quarter of the design scale. The shape is painted
// on a worker thread and shown when it is ready: a pasted vector may take long to paint,
// and the UI thread never waits for it.

#include "app/models/live/elements/shape_spec.h"

#include <QImage>
#include <QString>
#include <QWidget>

class ShapeThumb : public QWidget {
    Q_OBJECT
public:
    ShapeThumb(const ShapeSpec& spec, bool backdrop, double aspect, QWidget* parent = nullptr);

    // Repaints only when the shape's JSON text, the backdrop or the aspect changes.
    void setSpec(const ShapeSpec& spec);
    void setBackdrop(bool backdrop);
    void setAspect(double aspect);
    const ShapeSpec& spec() const { return spec_; }
    // Where the shape is drawn inside the widget.
    QRectF drawingArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Which picture the widget shows now: the shape's text, the area and the pixel ratio.
    QString pictureKey() const;
    void requestPicture(const QString& key);
    void takePicture(const QImage& picture, const QString& key);

    ShapeSpec spec_;
    std::string specText_;
    bool backdrop_;
    double aspect_;
    QImage picture_;
    QString pictureKey_;
    QString pendingKey_;
};
