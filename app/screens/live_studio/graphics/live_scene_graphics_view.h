#pragma once
// The desk's views of a scene's channel graphics, each rebuilt whenever what it shows
// changes: the scene's graphics list (studio mode's scene inspector), the "Graphics"
// switches and the "Stickers" list of the sources dock, and the "Presets" side tab.
// None keeps state of its own; every change goes through LiveSceneGraphics.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class LiveScene;
class LiveStudio;
class QVBoxLayout;

class LiveSceneGraphicsView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { sceneList, switches, stickers, presets };
    static constexpr int kRowHeight = 34;

    // `sceneId`: the scene of a list; none for the dock's views (the scene the desk
    // edits, as the dock shows it) and for the presets tab.
    LiveSceneGraphicsView(LiveStudio& screen, Kind kind, std::optional<QString> sceneId, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void rebuild();

private:
    const LiveScene* scene() const;
    // The dock's scene is the one the desk edits.
    bool editable() const;
    QString viewKey() const;
    void rebuildIfChanged();
    void buildSceneList(QVBoxLayout* col, const LiveScene& scene);
    void buildSwitches(QVBoxLayout* col, const LiveScene& scene);
    void buildStickers(QVBoxLayout* col, const LiveScene& scene);
    void buildPresets(QVBoxLayout* col);
    QWidget* centredText(const QString& text);

    QPointer<LiveStudio> screen_;
    Kind kind_;
    std::optional<QString> sceneId_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QString shownKey_;
};
