#pragma once
// The clip editor's 30 px watermark row under the effect lane: "Watermark" (or
// "Watermark ✓" in watermark mode) and a check mark once a picture is set. A tap
// anywhere turns watermark mode on or off.

#include <QWidget>

#include <functional>

struct StudioEditorModel;

class StudioWatermarkLane : public QWidget {
    Q_OBJECT
public:
    StudioWatermarkLane(const StudioEditorModel& model, QWidget* parent = nullptr);
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const StudioEditorModel& m_;
};
