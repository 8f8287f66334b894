#pragma once
// The shot bar under the stage: one row per 3D studio box of the program scene and, in
// studio mode, of the Preview scene when that is another scene. It takes no room
// without rows.

#include "app/screens/live_studio/scenes/keyed_panel.h"

class StudioShotBar : public KeyedPanel {
    Q_OBJECT
public:
    StudioShotBar(LiveStudio& screen, QWidget* parent);

    // Fills the desk's "pcStudioShotBar" slot with this bar.
    static void install(LiveStudio& screen);

protected:
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;
};
