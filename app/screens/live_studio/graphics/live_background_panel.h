#pragma once
// The background panel of the edited scene: a preview strip with the image or the
// colour, the image buttons, "No colour" and the colour row with its custom swatch.
// It edits through the studio's channel graphics and redraws when they change.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class LiveChannelGraphics;
class QVBoxLayout;

class LiveBackgroundPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 72;
    static const QList<quint32>& swatches();

    explicit LiveBackgroundPanel(LiveChannelGraphics* graphics, QWidget* parent = nullptr);

    // The colour dialog; the shared picker unless a test replaces it.
    std::function<QCoro::Task<std::optional<QColor>>(QWidget* context, QColor initial)> pickColor;

    void rebuild();

private:
    QCoro::Task<void> pickCustomColor();

    QPointer<LiveChannelGraphics> graphics_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};
