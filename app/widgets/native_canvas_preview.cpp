/*
 * Starts a canvas bridge for one template and puts its texture on screen. The constructor launches
 * a coroutine that awaits the bridge's start and answers through one of two callbacks. Separately,
 * each textureIdChanged signal leads to showTexture(), which creates, updates or hides the texture
 * view, so the picture does not depend on the callbacks.
 */
#include "app/widgets/native_canvas_preview.h"

#include <qcoro/qcorotask.h>

#include <QVBoxLayout>

#include "app/models/template_model.h"
#include "app/services/editor_canvas_service.h"
#include "app/services/native_canvas_bridge.h"
#include "app/widgets/reported_task.h"
#include "engine_qt/texture_view.h"

namespace {
QCoro::Task<void> startNativeCanvas(QPointer<NativeCanvasPreview> view, NativeCanvasBridge* bridge, TemplateModel templ,
                                    std::function<void(NativeCanvasBridge*)> onReady,
                                    std::function<void(const QString&)> onError)
{
    // The widget can go while the start is awaited, and its child bridge with it; in that case
    // neither callback runs.
    QPointer<NativeCanvasBridge> alive(bridge);
    auto init = bridge->initTemplate(std::move(templ));
    co_await init;
    if (!view || !alive)
        co_return;
    // A missing texture id is what counts as a failed start, even though the awaited task itself
    // ended normally.
    if (!bridge->textureId()) {
        const QString error = EditorCanvasService::lastError();
        if (onError)
            onError(error.isEmpty() ? QStringLiteral("canvas_not_started") : error);
        co_return;
    }
    if (onReady)
        onReady(bridge);
}
} // namespace

NativeCanvasPreview::NativeCanvasPreview(const TemplateModel& templ, std::function<void(NativeCanvasBridge*)> onReady,
                                         std::function<void(const QString& reason)> onError, QWidget* parent)
    : QWidget(parent), bridge_(new NativeCanvasBridge(this))
{
    setObjectName(QStringLiteral("nativeCanvasPreview"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#nativeCanvasPreview { background: black; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(bridge_, &NativeCanvasBridge::textureIdChanged, this, [this] { showTexture(); });
    runReported(startNativeCanvas(this, bridge_, templ, std::move(onReady), std::move(onError)), nullptr, "[EditorCanvas]");
}

// The bridge is still alive here: as a child it is deleted only later, by the base class
// destructor.
NativeCanvasPreview::~NativeCanvasPreview() { bridge_->dispose(); }

void NativeCanvasPreview::showTexture()
{
    const std::optional<qint64> id = bridge_->textureId();
    if (!id) {
        if (view_)
            view_->hide();
        return;
    }
    // The view is made at the first id and kept from then on; losing the id only hides it.
    if (!view_) {
        view_ = new engine_qt::TextureView(this);
        view_->setObjectName(QStringLiteral("nativeCanvasTexture"));
        layout()->addWidget(view_);
    }
    view_->setTextureId(*id);
    view_->show();
}
