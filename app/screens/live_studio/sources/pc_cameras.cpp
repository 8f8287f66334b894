#include "app/screens/live_studio/sources/pc_cameras.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_logger.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>

namespace {
namespace pc_cameras_parts {

void fireCameraTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

bool isCamera(const std::optional<LiveSource>& box)
{
    return box && box->type == LiveSourceType::camera;
}

} // namespace pc_cameras_parts
} // namespace

namespace pcc = pc_cameras_parts;

PcCameras::PcCameras(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("livePcCameras"));
}

PcCameras* PcCameras::attach(LiveStudio* screen)
{
    return screen_part::attach<PcCameras>(screen);
}

PcCameras* PcCameras::of(const LiveStudio* screen)
{
    return screen_part::find<PcCameras>(screen, QStringLiteral("livePcCameras"));
}

void PcCameras::install()
{
    QPointer<PcCameras> self(this);
    StudioHooks& h = screen_->hooks();
    if (!h.syncCameraNeed)
        h.syncCameraNeed = [self] {
            if (self)
                self->syncCameraNeed();
        };
    if (!h.applySceneCamera)
        h.applySceneCamera = [self] {
            if (self)
                self->applySceneCamera();
        };
    if (!h.projectUsesCamera)
        h.projectUsesCamera = [self] { return self && self->projectUsesCamera(); };
    if (!h.toggleCamera)
        h.toggleCamera = [self] {
            if (!self)
                return;
            self->toggleCamera();
            self->screen_->toast(self->screen_->state().cameraOn ? tr("Camera on") : tr("Camera off"));
        };
    screen_->pcLayout().toggleCamera = [self] {
        if (self)
            self->toggleCamera();
    };
    screen_->pcLayout().loadCameras = [self] {
        if (self)
            pcc::fireCameraTask(self->loadPcCameras());
    };
}

void PcCameras::rebuild()
{
    screen_->pcLayout().rebuild();
}

void PcCameras::commit()
{
    try {
        screen_->saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
}

// ---- The camera switch ----

bool PcCameras::projectUsesCamera() const
{
    const auto& list = screen_->state().scenes().scenes;
    return std::any_of(list.begin(), list.end(), [](const LiveScene& scene) {
        return std::any_of(scene.windows.begin(), scene.windows.end(), pcc::isCamera);
    });
}

void PcCameras::syncCameraNeed()
{
    LiveStudioState& s = screen_->state();
    if (!s.previewOn)
        return;
    const bool need = projectUsesCamera();
    if (need == s.cameraOn)
        return;
    s.cameraOn = need;
    pcc::fireCameraTask(LiveStreamService::setCameraEnabled(need));
}

void PcCameras::toggleCamera()
{
    LiveStudioState& s = screen_->state();
    s.cameraOn = !s.cameraOn;
    rebuild();
    pcc::fireCameraTask(LiveStreamService::setCameraEnabled(s.cameraOn));
}

void PcCameras::applySceneCamera()
{
    LiveStudioState& s = screen_->state();
    const LiveScene* program = s.activeScene();
    if (!s.previewOn || !program || !program->cameraFront || *program->cameraFront == s.frontCamera)
        return;
    s.frontCamera = *program->cameraFront;
    rebuild();
    // The engine's computer cameras have no sides; the call keeps it told all the same.
    pcc::fireCameraTask(LiveStreamService::switchCamera(s.frontCamera));
}

// ---- The list and the devices ----

QCoro::Task<void> PcCameras::loadPcCameras()
{
    if (loading_)
        co_return;
    loading_ = true;
    QPointer<PcCameras> self(this);
    auto listing = LiveStreamService::availableCameras();
    std::vector<LiveDevice> list = co_await listing;
    if (!self)
        co_return;
    auto asking = LiveStreamService::currentCamera();
    const int current = co_await asking;
    if (!self)
        co_return;
    loading_ = false;
    cameras_ = std::move(list);
    cameraId_ = current;
    rebuild();
}

LiveSource* PcCameras::cameraSource()
{
    LiveStudioState& s = screen_->state();
    auto& list = s.scenes().scenes;
    const int edit = s.edit();
    if (edit < 0 || edit >= static_cast<int>(list.size()))
        return nullptr;
    auto& windows = list[static_cast<std::size_t>(edit)].windows;
    if (s.selWindow && *s.selWindow >= 0 && *s.selWindow < static_cast<int>(windows.size())
        && pcc::isCamera(windows[static_cast<std::size_t>(*s.selWindow)]))
        return &*windows[static_cast<std::size_t>(*s.selWindow)];
    const auto first = std::find_if(windows.begin(), windows.end(), pcc::isCamera);
    return first == windows.end() ? nullptr : &**first;
}

bool PcCameras::isPrimaryCameraSource(const LiveSource& source) const
{
    const LiveScene* scene = screen_->state().editScene();
    if (!scene)
        return true;
    const auto first = std::find_if(scene->windows.begin(), scene->windows.end(), pcc::isCamera);
    return first == scene->windows.end() || &**first == &source;
}

bool PcCameras::deviceUsedByAnotherBox(int id, const LiveSource& source) const
{
    const LiveScene* scene = screen_->state().editScene();
    if (!scene)
        return false;
    return std::any_of(scene->windows.begin(), scene->windows.end(), [&](const std::optional<LiveSource>& box) {
        return pcc::isCamera(box) && &*box != &source && box->camDeviceId == id;
    });
}

QCoro::Task<void> PcCameras::chooseDevice(int id)
{
    QPointer<PcCameras> self(this);
    LiveSource* source = cameraSource();
    if (!source) {
        cameraId_ = id;
        rebuild();
        auto setting = LiveStreamService::setCameraDevice(id);
        co_await setting;
        co_return;
    }
    source->camDeviceId = id;
    const bool drivesEngine = !deviceUsedByAnotherBox(id, *source) && isPrimaryCameraSource(*source);
    rebuild();
    commit();
    if (drivesEngine) {
        cameraId_ = id;
        rebuild();
        auto setting = LiveStreamService::setCameraDevice(id);
        co_await setting;
        if (!self)
            co_return;
    }
    auto pushing = screen_->pushActiveScene();
    co_await pushing;
}

int PcCameras::shownDevice()
{
    const auto listed = [&](int id) {
        return std::any_of(cameras_.begin(), cameras_.end(), [&](const LiveDevice& d) { return d.id == id; });
    };
    const LiveSource* source = cameraSource();
    int id = source && source->camDeviceId && listed(*source->camDeviceId) ? *source->camDeviceId : cameraId_;
    if (!listed(id) && !cameras_.empty())
        id = cameras_.front().id;
    return id;
}

void PcCameras::setCameraFlip(LiveSource* source, bool vertical)
{
    LiveSource* target = source ? source : cameraSource();
    if (!target)
        return;
    if (vertical)
        target->camFlipV = !target->camFlipV;
    else
        target->camFlipH = !target->camFlipH;
    rebuild();
    commit();
    pcc::fireCameraTask(screen_->pushActiveScene());
}

void PcCameras::setBrightness(double value)
{
    screen_->state().brightness = value;
    rebuild();
    pcc::fireCameraTask(LiveStreamService::setBrightness(value));
}
