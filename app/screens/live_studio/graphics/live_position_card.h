#pragma once
// "Global" / "This scene": whether the scene the desk edits keeps its own position for a
// channel graphic ("stamp", "scroll", "scroll2", "logo"). Inline it is one row with a
// layers icon; otherwise a section titled "Position".

#include <QString>
#include <QWidget>

class LiveChannelGraphics;
class LiveScene;

class LivePositionCard : public QWidget {
    Q_OBJECT
public:
    LivePositionCard(LiveChannelGraphics* graphics, const QString& layerKey, bool inlineForm, QWidget* parent = nullptr);

    // True when the edited scene holds its own position for the key.
    bool ownPosition() const;
    void choose(bool own);

    // Gives `scene` its own position for the graphic, a copy of the global one, or takes
    // it away; then the positions, the preview monitor and the scene book follow.
    static void setLayerOwn(LiveChannelGraphics& graphics, LiveScene& scene, const QString& layerKey, bool own);

private:
    LiveChannelGraphics* graphics_;
    QString key_;
};
