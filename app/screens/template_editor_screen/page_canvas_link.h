#pragma once

class QByteArray;
class QString;

struct EditorElement;
struct TemplateEditorState;
class QWidget;

// What the editor sends to the live page canvas that draws the graphics, texts and
// preview pictures under the box outlines. The page canvas implements it; until it is
// there every send is a no-op.
class PageCanvasLink {
public:
    virtual ~PageCanvasLink() = default;
    // Rectangles and preview pictures of the visible video and sticker boxes.
    virtual void syncElements(const TemplateEditorState&) {}
    // One text box (its position, style and sample text).
    virtual void sendTextElement(const TemplateEditorState&, const EditorElement&) {}
    // Every visible text box again (after a box was hidden or shown).
    virtual void sendAllTexts(const TemplateEditorState&) {}
    // Starts the graphics video that waits for a tap.
    virtual void playGfx() {}
    // Takes a picture of the page as the new thumbnail.
    virtual void captureSnapshot() {}
    // The whole template again (after a canvas size change).
    virtual void initCanvas(const TemplateEditorState&) {}
    // The current graphics file (after a new one was picked).
    virtual void sendGfx(const TemplateEditorState&) {}
    // Makes a font file available to the page.
    virtual void loadFont(const QString& /*family*/, const QByteArray& /*fontFile*/, int /*weight*/, bool /*italic*/) {}
    // The page reported ready and statements reach it.
    virtual bool isReady() const { return false; }
};
