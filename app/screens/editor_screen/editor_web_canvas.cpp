/*
 * Manages the lifetime of the browser-based canvas view and links it to the editor. A sync either
 * removes the view, updates the existing one or queues its creation for the next pass of the event
 * loop. Once made, the view reports readiness, taps and drags through callbacks that reach the
 * editor only while it is mounted.
 */
#include "app/screens/editor_screen/editor_web_canvas.h"

#include "app/models/step_data.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_selection.h"
#include "app/services/webview_bridge.h"
#include "app/widgets/canvas_preview.h"

#include <QGridLayout>
#include <QPointer>
#include <QTimer>

EditorWebCanvas::~EditorWebCanvas() { drop(); }

void EditorWebCanvas::drop()
{
    if (!view_)
        return;
    // Cleared only when the editor's bridge belongs to this view, so a bridge set by another
    // canvas survives. Leaving it would give the editor a dangling pointer once the view is
    // deleted.
    if (editor_.state().bridge == static_cast<CanvasBridge*>(view_->bridge()))
        editor_.state().bridge = nullptr;
    // It may be handing over a message right now: gone once that call returned.
    view_->hide();
    view_->deleteLater();
    view_ = nullptr;
}

void EditorWebCanvas::sync(QWidget* canvasBox, bool wanted)
{
    wanted_ = wanted;
    if (!wanted) {
        drop();
        return;
    }
    if (view_) {
        view_->setTemplate(editor_.currentStep().template_);
        view_->setSelectedInput(editor_.state().selectedInputIndex);
        return;
    }
    // Made once the rebuild that asked for it has finished: starting the browser may run
    // the event loop, and the editor's own timers must not fire inside its rebuild.
    if (createQueued_)
        return;
    createQueued_ = true;
    QPointer<QWidget> box(canvasBox);
    QTimer::singleShot(0, canvasBox, [this, box] {
        createQueued_ = false;
        // Checked again because the request may have been withdrawn, or the page closed, between
        // queuing and running.
        if (box && wanted_ && !view_ && editor_.mounted())
            create(box);
    });
}

void EditorWebCanvas::create(QWidget* canvasBox)
{
    const StepData& step = editor_.currentStep();
    QPointer<EditorScreen> self(&editor_);
    CanvasPreview::Actions actions;
    actions.bridgeReady = [self](CanvasBridge* bridge) {
        if (self && self->mounted())
            self->onBridgeReady(bridge);
    };
    actions.select = [self](int index) {
        if (self && self->mounted())
            self->selection().onCanvasElementSelected(index);
    };
    actions.stickerMoved = [self](const QString& id, double x, double y) {
        if (self && self->mounted())
            self->onWebViewStickerMoved(id, x, y);
    };
    actions.timestampMoved = [self](double x, double y) {
        if (self && self->mounted())
            self->onWebViewTimestampMoved(x, y);
    };
    view_ = new CanvasPreview(step.template_, std::move(actions), editor_.state().selectedInputIndex, canvasBox);
    // The canvas box must already have a grid layout: the cast is unchecked, and a box with
    // another layout or none would break here.
    static_cast<QGridLayout*>(canvasBox->layout())->addWidget(view_, 0, 0);
    view_->show();
}
