#pragma once

#include <QDialog>
#include <QSize>

#include <functional>
#include <optional>

#include "app/models/quality_preset.h"

class ProjectModel;
class QVBoxLayout;
struct ExportRenderSettings;

namespace QCoro {
template <typename T>
class Task;
}

// "Export Video": the modal panel shown before an export starts. Default mode sums up
// size, quality and frame rate; Advanced mode offers the quality chips and the frame-rate
// grid. "Start Export" accepts; a click outside the card (or Escape) dismisses it.
class ExportSettingsPanel : public QDialog {
    Q_OBJECT
public:
    enum class Mode { standard, advanced };

    ExportSettingsPanel(const QualityPreset& quality, int fps, QSize canvas, QWidget* parent = nullptr);

    const QualityPreset& quality() const { return quality_; }
    int fps() const { return fps_; }
    Mode mode() const { return mode_; }
    void setQuality(const QualityPreset& preset);
    void setFps(int fps);
    void setMode(Mode mode);

    // Reads the render settings, shows the panel over `host` and, on "Start Export",
    // stores the chosen preset and rate as the new defaults and answers the settings the
    // export runs with. Nothing when the panel was dismissed (nothing is stored then).
    static QCoro::Task<std::optional<ExportRenderSettings>> loadCodecAndExport(QWidget* host, const ProjectModel& project);
    // Tests act on the panel once it is shown.
    static inline std::function<void(ExportSettingsPanel&)> onShownForTesting;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* header();
    QWidget* summaryBox();
    QWidget* advancedContent();

    QualityPreset quality_;
    int fps_;
    QSize canvas_;
    Mode mode_ = Mode::standard;
    QWidget* card_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};
