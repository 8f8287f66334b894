#pragma once
// Holds one monitor picture at the output's shape: the largest rectangle of `aspect`
// (width ÷ height) that fits, centred sideways and against the top, so a wide window
// shows a 16:9 picture rather than a stretched one. A strip may lie right under the
// picture, as wide as it.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class DeskAspectBox : public QWidget {
    Q_OBJECT
public:
    DeskAspectBox(QWidget* content, double aspect, QWidget* parent = nullptr);
    // A box whose picture `build` makes inside it: a picture made elsewhere and moved in
    // is restyled whole by the move.
    DeskAspectBox(const std::function<QWidget*(QWidget*)>& build, double aspect, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // A widget laid over the content at its place (drawn above it and above the
    // overlays added before it).
    void addOverlay(QWidget* overlay);
    // A strip of `height` right under the picture, as wide as the picture; the picture
    // keeps its shape in what is left.
    void setUnder(QWidget* strip, int height);
    double aspect() const { return aspect_; }
    // Where the content goes inside a box of `size`.
    static QRect fitted(const QSize& size, double aspect);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
    QList<QPointer<QWidget>> overlays_;
    QPointer<QWidget> under_;
    int underH_ = 0;
    double aspect_;
};
