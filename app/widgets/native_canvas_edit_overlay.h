#pragma once
// The tap targets over the native canvas for picking a template input: a 26 x 26 marker
// centred on every input's box but the selected one; a text input's whole box is a
// tap area too (its marker ignores taps), any other input is picked by its marker.
// Taps elsewhere go through to what lies below.

#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class TemplateInput;

class NativeCanvasEditOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarker = 26;

    NativeCanvasEditOverlay(std::function<void(int)> onSelect, QWidget* parent = nullptr);

    // Template pixels map to view pixels by the view's width / `templateWidth` (1 when
    // that width is 0 or less).
    void setInputs(const std::vector<TemplateInput>& inputs, int templateWidth, std::optional<int> selected);
    double scale() const;
    // The input a tap at `pos` picks, or none.
    std::optional<int> inputAt(const QPoint& pos) const;
    QRectF markerRect(int index) const;
    int markerCount() const;
    // Where the overlay draws or takes taps: every marker and every text input's box.
    QRegion targetRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Target {
        int index;
        QRectF box; // template pixels
        bool text;
    };
    std::vector<Target> targets_;
    int templateWidth_ = 0;
    std::function<void(int)> onSelect_;
};
