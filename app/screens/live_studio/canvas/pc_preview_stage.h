#pragma once
// The preview stage: the preview surface with, under it, the output's health meter while
// on air and a player bar for every box of the program scene that plays. The meter and
// the bars belong to the output and the sources; until their owners fill the hooks the
// stage draws plain stand-ins of the same size.

#include <QWidget>

#include <functional>
#include <vector>

class PcLayout;
class PcPreviewSurface;
class QVBoxLayout;

namespace engine_qt {
class Embedding;
} // namespace engine_qt

class PcPreviewStage : public QWidget {
public:
    static constexpr int kMeterH = 15;
    static constexpr int kPlayerBarH = 34;

    PcPreviewStage(PcLayout& layout, engine_qt::Embedding* embedding, bool stage, QWidget* parent = nullptr);

    PcPreviewSurface* surface() const { return surface_; }
    // The boxes that show a player bar now (sorted), and the height under the picture.
    std::vector<int> playerBarWins() const;
    double underH() const;
    // The surface at w × h with the meter and bars under it.
    void setPictureSize(int w, int h);

private:
    void rebuildUnder();

    PcLayout& layout_;
    PcPreviewSurface* surface_ = nullptr;
    QWidget* under_ = nullptr;
    QVBoxLayout* underColumn_ = nullptr;
    QString underKey_;
};
