#pragma once
// The full screen preview: the preview stage fitted on black into the room the desk
// gives it (the desk adds the text settings column beside it when a text's settings are
// open), the picture as large as fits above the meter and player bars.

#include <QWidget>

class PcLayout;
class PcPreviewStage;

namespace engine_qt {
class Embedding;
} // namespace engine_qt

class PcFullscreenView : public QWidget {
public:
    PcFullscreenView(PcLayout& layout, engine_qt::Embedding* embedding, QWidget* parent = nullptr);
    PcPreviewStage* stage() const { return stage_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    PcLayout& layout_;
    PcPreviewStage* stage_ = nullptr;
};
