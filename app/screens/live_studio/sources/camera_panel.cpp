#include "app/screens/live_studio/sources/camera_panel.h"
#include "app/screens/live_studio/sources/transform_sections.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/device_panels.h"
#include "app/screens/live_studio/sources/pc_cameras.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/utils/logged_task.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

CameraPanel::CameraPanel(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("mCamera"));
    setContentsMargins(8, 8, 8, 8);
    askAgain_.setSingleShot(true);
    askAgain_.setInterval(kAskAgainMs);
    connect(&askAgain_, &QTimer::timeout, this, [this] {
        PcCameras* p = PcCameras::of(&screen_);
        if (p && p->cameras().empty() && !p->loading() && isVisible())
            runLogged(p->loadPcCameras(), "camera-panel");
    });
    refresh();
}

void CameraPanel::install(LiveStudio& screen)
{
    QPointer<LiveStudio> guard(&screen);
    auto previous = screen.hooks().desk.fillSlot;
    screen.hooks().desk.fillSlot = [previous, guard](const QString& slot, QWidget* parent) -> QWidget* {
        if (guard && slot == QLatin1String("mCamera"))
            return new CameraPanel(*guard, parent);
        return previous ? previous(slot, parent) : nullptr;
    };
}

void CameraPanel::beforeRefresh()
{
    // An empty list is asked again, but only once the last load ended (each load is an
    // engine poll of up to ten seconds), only while the panel is in sight, and a while after
    // the last answer: each load refreshes the panel, and each ask is an enumeration that
    // the engine logs, so asking at once made a loop of hundreds a second.
    PcCameras* cams = PcCameras::of(&screen_);
    if (!cams || !cams->cameras().empty() || cams->loading() || !isVisible() || askAgain_.isActive())
        return;
    askAgain_.start();
}

void CameraPanel::showEvent(QShowEvent* event)
{
    KeyedPanel::showEvent(event);
    beforeRefresh();
}

QString CameraPanel::key() const
{
    const LiveStudioState& s = screen_.state();
    PcCameras* cams = PcCameras::of(&screen_);
    QString key = QStringLiteral("%1|%2|%3|%4|").arg(s.previewOn).arg(s.brightness).arg(s.edit()).arg(s.selWindow.value_or(-1));
    if (cams) {
        key += QString::number(cams->shownDevice()) + QLatin1Char('|');
        for (const LiveDevice& d : cams->cameras())
            key += QString::number(d.id) + QLatin1Char(':') + d.label + QLatin1Char('|');
        if (const LiveSource* source = cams->cameraSource())
            key += QString::fromStdString(source->toJson().dump());
    }
    return key;
}

void CameraPanel::build(QWidget* content, QVBoxLayout* column)
{
    const LiveStudioState& s = screen_.state();
    DevicePanels panels(screen_, content);
    column->setSpacing(0);
    column->addWidget(panels.pcCameraBody(true));
    const LiveScene* scene = s.editScene();
    if (scene && s.selWindow && *s.selWindow >= 0 && *s.selWindow < static_cast<int>(scene->windows.size())
        && scene->windows[static_cast<std::size_t>(*s.selWindow)]) {
        column->addSpacing(10);
        column->addWidget(panels.cameraActions(*s.selWindow));
        for (QWidget* w : TransformSections(screen_, content).sections(*s.selWindow))
            column->addWidget(w);
    }
    column->addStretch(1);
}
