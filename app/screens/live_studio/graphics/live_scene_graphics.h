#pragma once
// Which channel graphics a scene shows, and the desk's edits of that: each graphic's
// display name, whether it is in a scene (it has content, its master switch is on and
// the scene does not switch it off), putting it into the scene the desk edits (dropping
// the scene's own position of it, so it shows at its global place) or taking it out,
// opening its panel, and the scene's stickers as the dock lists them. An edit of a
// scene the desk does not edit asks to enter layout mode instead.

#include <QString>
#include <QStringList>

class LiveScene;
class LiveStudio;

class LiveSceneGraphics {
public:
    explicit LiveSceneGraphics(LiveStudio& screen) : screen_(screen) {}

    // Fills the studio's empty hooks with these: the canvas's graphic drop, the scene
    // inspector's graphics list and the dock's "graphics" and "stickers" bodies.
    static void install(LiveStudio& screen);

    // "Logo", "Clock", "Scroll 1", "Scroll 2", "Advertisement", "Overlay"; any other
    // text as it is.
    static QString graphicName(const QString& key);
    // The key of the graphic's own position in a scene's `layerPos`; empty for none.
    static QString ownPositionKey(const QString& key);
    // The graphics list's keys and the dock switches' keys, in their orders; the overlay
    // is in neither.
    static const QStringList& listKeys();
    static const QStringList& switchKeys();

    bool graphicIn(const LiveScene& scene, const QString& key) const;
    void addGraphic(const QString& key);
    void openGraphic(const QString& key);
    void removeGraphic(const QString& sceneId, const QString& key);
    // The graphics list's delete buttons are off: in studio mode on air while the stage
    // shows the program scene.
    bool removeLocked() const;

    // ---- Stickers of the dock ----
    void openSticker(int index);
    void removeSticker(const QString& sceneId, int index, bool editable);

private:
    LiveStudio& screen_;
};
