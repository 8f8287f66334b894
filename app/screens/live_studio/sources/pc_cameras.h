#pragma once
// The computer's cameras for the studio: the engine camera kept switched on exactly
// while the shown orientation's scenes hold a camera box, the engine's camera list and
// main device, a camera box's own device (the first camera box of the edited scene
// drives the engine's main device; the others name theirs only in the scene map), the
// two flips, the brightness and the program scene's camera side.
//
// Device ids are the engine's: the desk stores and sends them and never reads meaning
// into them. One camera-list load runs at a time: each is an engine poll of up to ten
// seconds, and the panels ask again while the list is empty.

#include "app/screens/live_studio/sources/screen_part.h"
#include "app/services/live/live_device.h"

#include <qcoro/qcorofwd.h>

#include <QObject>

#include <vector>

class LiveSource;
class LiveStudio;

class PcCameras : public QObject {
public:
    static PcCameras* attach(LiveStudio* screen);
    static PcCameras* of(const LiveStudio* screen);

    // A scene of the shown orientation has a camera box.
    bool projectUsesCamera() const;
    // While the engine runs: the camera switch follows the need, sent only on a change.
    void syncCameraNeed();
    // Flips the switch and sends it, running engine or not.
    void toggleCamera();
    // While the engine runs: the program scene's camera side, sent when it changes.
    void applySceneCamera();
    // Refreshes the list and the main device from the engine; a load that finds one
    // running does nothing.
    QCoro::Task<void> loadPcCameras();
    bool loading() const { return loading_; }

    // The camera the controls act on: the selected box's, else the edited scene's first.
    LiveSource* cameraSource();
    bool isPrimaryCameraSource(const LiveSource& source) const;
    bool deviceUsedByAnotherBox(int id, const LiveSource& source) const;
    // The user picked device `id` from the list.
    QCoro::Task<void> chooseDevice(int id);
    // The device the controls show as chosen.
    int shownDevice();
    // Toggles the upside-down (vertical) or mirror flip of `source`, else of cameraSource().
    void setCameraFlip(LiveSource* source, bool vertical);
    void setBrightness(double value);

    const std::vector<LiveDevice>& cameras() const { return cameras_; }
    int cameraId() const { return cameraId_; }

private:
    explicit PcCameras(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    void rebuild();
    void commit();

    LiveStudio* screen_;
    std::vector<LiveDevice> cameras_;
    int cameraId_ = 0;
    bool loading_ = false;
};
