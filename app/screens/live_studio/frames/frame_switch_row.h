#pragma once
// The sources dock's "Frame" row for one scene: the frame's name and a switch that
// sets or removes it (a lock in its place for a template frame, which the studio does
// not remove). A tap selects the frame, or picks one when there is none.

#include <QWidget>

class LiveScene;
class StudioCanvas;
class QLabel;
class ZqSwitch;

class FrameSwitchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    // `editing`: the row's scene is the one being edited on the desk.
    FrameSwitchRow(StudioCanvas& layout, const LiveScene& scene, bool editing, QWidget* parent = nullptr);

    static QString key() { return QStringLiteral("frame:0"); }
    bool highlighted() const { return highlighted_; }
    QString name() const;
    // The switch, or null for a template frame.
    ZqSwitch* frameSwitch() const { return switch_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void flip(bool on);
    void runFrameTool();

    StudioCanvas& layout_;
    bool editing_ = false;
    bool hasFrame_ = false;
    bool highlighted_ = false;
    QLabel* name_ = nullptr;
    ZqSwitch* switch_ = nullptr;
};
