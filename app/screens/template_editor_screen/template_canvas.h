#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

class PageCanvasLink;
struct EditorElement;
struct TemplateEditorState;

// The middle of the template editor: the template at the largest scale that fits, its
// background, the place of the live page canvas, and above them a transparent overlay
// with one outline per visible box, the selected box's eight handles, the play cover
// and the loading veil (drawn on a layer above the page once the page is up; the
// overlay keeps the pointer). Keeps no state of its own: everything is drawn from the editor
// state, and drags change the boxes in place.
class TemplateCanvas : public QWidget {
    Q_OBJECT
public:
    enum class Handle { none, topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right };
    static constexpr double kMinW = 30;
    static constexpr double kMinH = 20;

    TemplateCanvas(TemplateEditorState& state, PageCanvasLink& page, QWidget* parent = nullptr);

    double scale() const;
    // The canvas box in this widget's coordinates.
    QRectF canvasRect() const;
    // The place of the page canvas's view (filling the canvas box); the overlay stays
    // raised above whatever is put into it.
    QWidget* pageHost() const { return pageHost_; }
    QWidget* overlay() const { return overlay_; }
    // Once the page's view is in the page place: the outlines, handles, veils and the
    // size chip are drawn on a layer above it from then on (the page would cover them).
    void liftOverlayAbovePage();
    QWidget* layerAbovePage() const { return layerAbovePage_; }
    // The stored thumbnail once loaded (a null image: it could not be loaded).
    void setStoredThumbnail(const QImage& image);
    QImage storedThumbnail() const { return storedThumb_; }
    // Re-reads the state after a change made elsewhere.
    void refresh();

    // The pointer steps, in screen pixels (also what the mouse drives).
    void dragBox(const QString& id, QPointF screenDelta);
    void resizeWithHandle(Handle handle, QPointF screenDelta);
    // The screen point of a handle of the selected box.
    QPointF handlePoint(Handle handle) const;
    // The screen rectangle of a box.
    QRectF boxRect(const EditorElement& box) const;

    bool playCoverShown() const;
    bool veilShown() const;

signals:
    // The boxes changed (during a drag or resize): the app bar and canvas redraw.
    void boxesChanged();
    // A selection or the end of a drag raised the panel revision.
    void panelChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CanvasOverlay;
    struct Target {
        enum class Kind { none, empty, box, handle, cover } kind = Kind::none;
        QString id;
        Handle handle = Handle::none;
    };
    Target hitTest(QPointF pos) const;
    bool overPage() const;
    // The thumbnail the background shows, or null for the checkerboard.
    const QImage* backgroundPicture() const;
    void paintBackground(QPainter& p, const QRectF& box);
    void paintSizeChip(QPainter& p, const QRectF& box);
    // The canvas less the boxes whose preview picture the page draws.
    QRegion outsidePreviewPictures() const;
    void repaintOverlay();
    void paintOverlay(QPainter& p);
    void paintBox(QPainter& p, const EditorElement& box);
    void paintHandles(QPainter& p);
    void paintCover(QPainter& p, const QRectF& box, double alpha);
    void pressed(QPointF pos);
    void moved(QPointF pos, bool buttonDown);
    void released(QPointF pos);
    void sendToPage(const EditorElement& box);
    void layoutChildren();

    TemplateEditorState& state_;
    PageCanvasLink& page_;
    QWidget* pageHost_ = nullptr;
    QWidget* overlay_ = nullptr;
    QWidget* veilSpinner_ = nullptr;
    QWidget* layerAbovePage_ = nullptr;
    QImage storedThumb_;
    QByteArray decodedFrom_;
    QImage newThumb_;
    // The pointer gesture under way.
    Target pressTarget_;
    QPointF pressPos_;
    QPointF lastPos_;
    bool dragging_ = false;
};
