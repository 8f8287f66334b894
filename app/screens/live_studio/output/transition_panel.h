#pragma once
// The desk's Transition panel: how TAKE puts the Preview scene on Program (a cut, a
// fade of the chosen length, or the scene's own cover) and whether Preview then shows
// the former program scene. Every choice is kept in the desk's preferences at once.

#include <QString>
#include <QWidget>

class LiveStudio;
struct DeskState;

class TransitionPanel : public QWidget {
    Q_OBJECT
public:
    TransitionPanel(LiveStudio& screen, QWidget* parent);

    // The TAKE button's caption of the chosen transition: "Cut", "Fade 0.5 s", "Cover".
    static QString takeCaption(const DeskState& desk);
    // "0.5 s", "1.25 s": a length in milliseconds as seconds, without trailing zeros.
    static QString secondsText(int ms);

    static constexpr int kFadeMinMs = 100;
    static constexpr int kFadeMaxMs = 5000;

private:
    void rebuild();
    QWidget* transitionSection();
    // Stores the preferences, builds the desk again (the TAKE caption follows) and then
    // this panel.
    void changed();

    LiveStudio& screen_;
    QWidget* body_ = nullptr;
};
