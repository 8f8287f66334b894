#pragma once
// A box's background picture: the still the program engine draws behind the box's source
// (the areas a chroma key removes show it), for a guest box the guest's photo. A picked
// picture is copied into the app's files first, so the stored path outlives the picked
// file; a copy that fails keeps the picked path. The preview's Source / Background
// toggle decides whether its gestures and the framing Reset act on the box or on its
// picture; a new selection always starts on the box.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"
#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class LiveStudio;
class QWidget;

class BoxBackgrounds : public QObject {
public:
    static BoxBackgrounds* attach(LiveStudio* screen);
    static BoxBackgrounds* of(const LiveStudio* screen);

    // The picture of box `win` of the edited scene (a guest box: its guest's photo).
    std::optional<QString> windowBgPicture(int win) const;
    bool selectedSourceHasBg() const;
    bool bgTargetActive(int win) const;
    // Whether the selected box is a guest box ("Guest" / "Photo").
    bool selectedIsGuest() const;
    void setBgTarget(bool on);

    // The picture goes into box `win` of the scene edited when the pick began, though
    // another scene is edited by the time it is copied.
    QCoro::Task<void> pickSourceBg(int win);
    // The path to store for a picked picture: its copy in live_bg, else the picked path.
    static QCoro::Task<QString> stableBackground(QString path);
    void clearSourceBg(int win);

    // The toggle for a surface of w × h, centred 8 px above its bottom edge.
    PcOverlayItem bgTargetToggle(double w, double h);

    // The media picker's one picture, none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickImage;

private:
    explicit BoxBackgrounds(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    void commit();

    LiveStudio* screen_;
};
