#pragma once
// The native editor canvas in the page: owns a NativeCanvasBridge, starts it for a
// template and shows the canvas texture (black until it has one). Calls back once: on
// ready with the bridge after a successful start, or on error with the reason. A later
// template change goes through the bridge it handed out; removing the view disposes
// the bridge, which stops the canvas unless a newer one has taken it over.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class NativeCanvasBridge;
struct TemplateModel;

namespace engine_qt {
class TextureView;
}

class NativeCanvasPreview : public QWidget {
    Q_OBJECT
public:
    NativeCanvasPreview(const TemplateModel& templ, std::function<void(NativeCanvasBridge*)> onReady,
                        std::function<void(const QString& reason)> onError, QWidget* parent = nullptr);
    ~NativeCanvasPreview() override;

    NativeCanvasBridge* bridge() const { return bridge_; }
    engine_qt::TextureView* textureView() const { return view_; }

private:
    void showTexture();

    NativeCanvasBridge* bridge_;
    engine_qt::TextureView* view_ = nullptr;
};
