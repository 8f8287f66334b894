#pragma once
// The Scenes dock (and the portrait scene grid): one tile per scene of the shown
// orientation. A tap outside studio mode switches the program to the scene; in studio
// mode it puts the scene on Preview only, and the program waits for TAKE, so the
// operator can look at a scene before the audience does.

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveStudio;
class QGridLayout;
class QScrollArea;
class SceneTile;

class ScenesPanel : public QWidget {
    Q_OBJECT
public:
    ScenesPanel(LiveStudio& screen, QWidget* parent = nullptr);

    // Builds the tiles again when what they show changed.
    void refresh();
    void tapScene(int index);
    void toggleSources(const QString& sceneId);
    QList<SceneTile*> tiles() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString key() const;
    void rebuild();
    QWidget* addSceneButton();

    LiveStudio& screen_;
    QPointer<LiveStudio> guard_;
    QWidget* body_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QString key_;
    int columns_ = 0;
};
