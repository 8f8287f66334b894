#pragma once
// The studio editor's "Chroma Key" sheet: the enable switch, the key swatch and its
// "Pick color from …" button, four percentage sliders and the matte preview switch
// (which turns off again when the sheet closes).

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QToolButton;
class PercentSlider;
class StudioEditorController;

class ChromaSheet : public QWidget {
    Q_OBJECT
public:
    ChromaSheet(StudioEditorController& controller, const QString& mediaNoun, QWidget* parent);

    void refresh();
    void close();
    QPushButton* pickButton() const { return pick_; }
    QCheckBox* matteSwitch() const { return matte_; }
    QCheckBox* enableSwitch() const { return enable_; }
    QToolButton* swatch() const { return swatch_; }

    std::function<void()> onPick;
    std::function<void()> onClosed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    StudioEditorController& c_;
    QCheckBox* enable_;
    void coverParent();

    QWidget* barrier_ = nullptr;
    QToolButton* swatch_;
    QPushButton* pick_;
    PercentSlider* intensity_;
    PercentSlider* spill_;
    PercentSlider* clipBlack_;
    PercentSlider* clipWhite_;
    QCheckBox* matte_;
};
