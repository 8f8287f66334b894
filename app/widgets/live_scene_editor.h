#pragma once
// The older scene editor panel: a sources section that folds on its header (its list is
// filled by the owner) and the frame gap, one "All" slider while the sides are linked,
// or "Top", "Bottom", "Left" and "Right" once the link icon separates them. Slider
// moves go to the owner's callback; the panel keeps no values of its own beyond what it
// shows. Both switches start on (expanded, linked) each time the panel is made and are
// never stored.

#include <QWidget>

#include <array>
#include <functional>

class QToolButton;
class QVBoxLayout;
class ZqSliderRow;

class LiveSceneEditor : public QWidget {
    Q_OBJECT
public:
    enum class GapSide { all, top, bottom, left, right };
    static constexpr double kGapMax = 100;

    explicit LiveSceneEditor(QWidget* parent = nullptr);

    bool sourcesExpanded() const { return sourcesExpanded_; }
    bool gapLinked() const { return gapLinked_; }
    // Where the owner puts the scene's source rows.
    QWidget* sourcesBody() const { return sourcesBody_; }
    // The shown gaps in design pixels: top, bottom, left, right (the "All" slider shows the top).
    void setGaps(double top, double bottom, double left, double right);
    // The labels of the gap sliders shown now, in order.
    QStringList gapLabels() const;
    ZqSliderRow* gapSlider(const QString& label) const;

    void toggleSources();
    void toggleGapLink();

    std::function<void(GapSide side, double value)> onGapChanged;

private:
    QWidget* sourcesSection();
    QWidget* gapSection();
    void rebuildGapRows();
    void refreshHeaders();

    bool sourcesExpanded_ = true;
    bool gapLinked_ = true;
    std::array<double, 4> gaps_{0, 0, 0, 0};
    QToolButton* sourcesHeader_ = nullptr;
    QWidget* sourcesBody_ = nullptr;
    QToolButton* linkButton_ = nullptr;
    QVBoxLayout* gapRows_ = nullptr;
};
