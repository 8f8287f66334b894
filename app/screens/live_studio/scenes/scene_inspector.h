#pragma once
// The scene kind of the properties panel: for the stage scene, its layout (the layout
// maker), its graphics (outside studio mode one switch per channel graphic; in studio
// mode the scene's graphics list), its audio, its texts (when it has any) and one tile
// per box, with its source and the on-air mark.

#include "app/screens/live_studio/scenes/keyed_panel.h"

#include <QString>

class LiveScene;
class LiveStudio;

class SceneInspector : public KeyedPanel {
    Q_OBJECT
public:
    SceneInspector(LiveStudio& screen, QWidget* parent = nullptr);

    // The sections, made under parent; owner holds their actions (and parents the dialogs
    // they open), so a view that shows one section needs no inspector of its own.
    static QWidget* layoutSection(LiveStudio& studio, const LiveScene& scene, QWidget* parent, QWidget* owner);
    static QWidget* graphicsSection(LiveStudio& studio, const LiveScene& scene, bool master, QWidget* parent,
                                    QWidget* owner);
    static QWidget* audioSection(LiveStudio& studio, const LiveScene& scene, QWidget* parent, QWidget* owner);
    // None for a scene without texts.
    static QWidget* textSection(LiveStudio& studio, const LiveScene& scene, QWidget* parent, QWidget* owner);
    // The tiles of every box of the stage scene.
    static QWidget* boxList(LiveStudio& screen, QWidget* parent);
    static QWidget* srcBoxTile(LiveStudio& screen, int sceneIndex, int box, bool onAir, QWidget* parent);
    static void addSource(LiveStudio& screen, const QString& sceneId, int box);
    static void changeSource(LiveStudio& screen, const QString& sceneId, int box);

    // The row titles of the graphics switches, by key.
    static QString graphicTitle(const QString& key);

protected:
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;
};
