#pragma once
// The web-page canvas of the editor: shown in the canvas box while the native canvas
// has reported that it cannot start, and dropped when the native canvas is tried again.

class CanvasPreview;
class EditorScreen;
class QWidget;

class EditorWebCanvas {
public:
    explicit EditorWebCanvas(EditorScreen& editor) : editor_(editor) {}
    ~EditorWebCanvas();

    // Creates, updates or removes the view as the editor's state asks.
    void sync(QWidget* canvasBox, bool wanted);
    // Removes the view (the page is closing).
    void drop();
    CanvasPreview* view() const { return view_; }

private:
    void create(QWidget* canvasBox);

    EditorScreen& editor_;
    bool wanted_ = false;
    bool createQueued_ = false;
    CanvasPreview* view_ = nullptr;
};
