#pragma once
// The layout chooser of studio mode: a modal popup over the desk holding the layout maker,
// used to change the edited scene's layout and to add a scene whose layout is chosen
// first (a blank canvas then opens for layout editing as the Preview scene). A new scene
// joins the list only once a layout is chosen, numbered at that moment.
//
// Everything after the popup is checked again: the screen may be gone and the edited
// scene may be another one.

#include "app/models/project_type_config.h"
#include "app/screens/live_studio/frames/layout_maker_result.h"
#include "app/screens/live_studio/frames/live_layout_maker.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class LiveScene;
class PcLayout;
class QDialog;

class PcLayoutChooser : public QObject {
public:
    static constexpr int kInset = 24;
    static constexpr int kRadius = 10;

    explicit PcLayoutChooser(PcLayout& layout);

    // ---- Seams ----
    // Answers the popup in place of the user (tests); unset, the dialog asks.
    std::function<QCoro::Task<std::optional<LayoutMakerResult>>(QDialog* dialog, LiveLayoutMakerScreen::Options options)>
        answer;
    // The screen's orientation lock, put back after the popup; nothing on a desktop.
    std::function<void()> applyOrientationLock;

    // The popup's size on a screen of `screen`: min(0.9·W, 980) × min(0.88·H, 680).
    static QSize popupSize(QSize screen);
    // The canvas size record of the orientation: 720 × 1280 or 1280 × 720.
    static const ProjectTypeConfig* canvasSize(bool portrait);

    QCoro::Task<void> changeLayout();
    // The chooser for the scene (none for a fresh one); what it answered, or none.
    QCoro::Task<std::optional<LayoutMakerResult>> layoutMakerPopup(QString sceneId, ProjectTypeConfig size,
                                                                   bool fresh = false);
    QCoro::Task<void> addSceneWithLayout();
    // The scene of that id becomes an empty, editable Preview scene in layout mode, and
    // the fresh scene that is removed again when left empty.
    void startBlankScene(const QString& sceneId);
    // Pins every box rectangle and every text that is not a table cell.
    static void lockTemplateParts(LiveScene& scene);

private:
    void installHooks();
    LiveLayoutMakerScreen::Options options(const LiveScene* scene, const ProjectTypeConfig& size, bool fresh) const;
    void applyChoice(LiveScene& scene, const LayoutMakerResult& result);

    PcLayout& layout_;
};
