#pragma once

#include <QImage>
#include <QWidget>

namespace engine_qt {

class Embedding;

// Paints the newest frame of a native texture, fitted into the widget on black.
class TextureView : public QWidget {
    Q_OBJECT
public:
    explicit TextureView(QWidget* parent = nullptr, Embedding* embedding = nullptr);

    void setTextureId(qint64 textureId);
    qint64 textureId() const { return textureId_; }
    // The frame painted last (for tests and grabs).
    const QImage& lastFrame() const { return frame_; }
    int framesShown() const { return framesShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onFrameAvailable(qint64 textureId);
    void onTextureRemoved(qint64 textureId);

    Embedding* embedding_;
    qint64 textureId_ = -1;
    QImage frame_;
    bool dirty_ = false;
    int framesShown_ = 0;
};

} // namespace engine_qt
