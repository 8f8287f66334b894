#pragma once
// The desk's camera panel: the camera body with its brightness and, for a selected box,
// that box's camera actions. While no camera is listed and the panel is in sight it keeps
// asking the engine, one list load a while after the other.

#include "app/screens/live_studio/scenes/keyed_panel.h"

#include <QTimer>

class CameraPanel : public KeyedPanel {
    Q_OBJECT
public:
    CameraPanel(LiveStudio& screen, QWidget* parent);

    // Fills the desk's "mCamera" slot with this panel.
    static void install(LiveStudio& screen);

protected:
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;
    void beforeRefresh() override;
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int kAskAgainMs = 1000;
    QTimer askAgain_;
};
