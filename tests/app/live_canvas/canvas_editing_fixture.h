#pragma once
// The studio screen the canvas tests edit: a project made from a scene book, the fake
// program and preview engines started, and the steps every case takes (studio mode on a
// scene, one settled event-loop turn, the stored book); and the same on a real X server
// with the stage in a work area, driven by xdotool.

#include "app/models/live/scene_book.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/canvas/pc_work_area.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "canvas_bars.h"
#include "canvas_fixtures.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace canvasfixtures {

using testsupport::run;
using testsupport::waitUntil;

class CanvasEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        LiveStreamService::forgetLayers();
        LiveStreamService::layerTap = nullptr;
        LiveStreamService::presetGate = nullptr;
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(7))});
        previewFake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(11))});
    }
    void TearDown() override
    {
        // A studio closed while its picture runs stops the engine on its own, after the
        // screen is gone; against a fake that stop would run on into the next case and ask
        // that case's engine for its status. The fake has nothing to stop.
        if (screen)
            st().onAir = st().starting = st().previewOn = false;
        screen.reset();
        run(LivePreviewSession::instance().stop());
        LiveStreamService::presetGate = nullptr;
        LiveStreamService::layerTap = nullptr;
    }

    LiveStreamScreen& open(const SceneBook& book = canvasBook(), StudioHooks hooks = {})
    {
        // The first-run microphone tip is a dialog over the desk that no canvas case reads.
        run(SettingsService::setLiveMicTipSeen());
        project = run(LiveProjectService::create(QStringLiteral("Canvas show"), book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
        EXPECT_TRUE(waitUntil([&] { return screen->opened(); }));
        EXPECT_TRUE(run(LivePreviewSession::instance().start(30, 720, 1280)).has_value());
        settle();
        fake.clear();
        previewFake.clear();
        return *screen;
    }
    LiveStudioState& st() { return screen->state(); }
    // The work area of the desk's stage layout, 800 × 450, on stage scene `stage`.
    std::unique_ptr<PcWorkArea> shownWorkArea(int stage)
    {
        auto area = std::make_unique<PcWorkArea>(pc());
        area->resize(800, 450);
        area->setStage(stage, 16.0 / 9.0);
        area->show();
        return area;
    }
    PcLayout& pc() { return screen->pcLayout(); }
    LiveScene& scene(int index) { return st().scenes().scenes[static_cast<std::size_t>(index)]; }

    // Studio mode with `edit` on the Preview monitor, as the stage build leaves it.
    void studio(int edit, bool onAir = false)
    {
        st().desk.studioMode = true;
        st().onAir = onAir;
        st().editIdx = edit;
        pc().undoScope();
    }
    // Everything queued before this call (the sync, after-next-frame steps) has run.
    void settle()
    {
        bool done = false;
        QTimer::singleShot(0, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // Channel calls hop through the UI-thread queue once more.
        done = false;
        QTimer::singleShot(0, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    SceneBook stored()
    {
        const auto record = run(LiveProjectService::load(project.id));
        return record ? SceneBook::decode(record->scenes).book : SceneBook();
    }
    double storedBoxX(int sceneIndex, int box)
    {
        const SceneBook book = stored();
        const auto& list = book.landscape.scenes;
        if (sceneIndex >= static_cast<int>(list.size()) || !list[sceneIndex].customRects)
            return -1;
        return (*list[sceneIndex].customRects)[static_cast<std::size_t>(box)].x;
    }

    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
};

class CanvasOnXvfb : public CanvasEditing {
protected:
    void SetUp() override
    {
        CanvasEditing::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server";
    }
    // The work area at 800 × 450 on the stage scene, a picture under its surface.
    // The stage is the program scene (off air, so editable): its picture is the program's.
    PcWorkArea& showStage(int stage)
    {
        st().scenes().active = stage;
        studio(stage);
        st().previewOn = true;
        st().editBoxes = true;
        bars = std::make_unique<CanvasBars>();
        texture = embedding.textureRegistrar()->registerTexture(&bars->texture);
        st().previewTexture = texture;
        area = std::make_unique<PcWorkArea>(pc());
        area->resize(800, 450);
        surface = new PcPreviewSurface(pc(), &embedding, true, area.get());
        area->setSurface(surface);
        area->setStage(stage, 16.0 / 9.0);
        area->move(60, 60);
        area->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        embedding.textureRegistrar()->markTextureFrameAvailable(texture);
        settle();
        return *area;
    }
    void TearDown() override
    {
        area.reset();
        if (texture >= 0) {
            bool removed = false;
            embedding.textureRegistrar()->unregisterTexture(texture, [&] { removed = true; });
            waitUntil([&] { return removed; });
        }
        CanvasEditing::TearDown();
    }
    QWindow* window() { return area->windowHandle(); }
    // Scene 2 in studio mode with a frame picked and selected, its inspector shown in
    // `holder` (320 × 700), as the desk shows it right after the pick.
    void showFrameInspector(QWidget& holder);
    // Where the overlay item of `key` lies, in the work area's pixels (on whichever overlay
    // shows it), after a build.
    std::optional<QPoint> overlayItemAt(const QString& key)
    {
        area->build();
        for (QWidget* w : area->findChildren<QWidget*>()) {
            const auto* o = dynamic_cast<const PcOverlay*>(w);
            for (const PcOverlayItem& i : o && o->isVisible() ? o->items() : std::vector<PcOverlayItem>())
                if (i.key == key)
                    return o->mapTo(area.get(), i.rect.center().toPoint());
        }
        return std::nullopt;
    }
    // A point of the canvas (fractions) in the work area's pixels.
    QPoint onCanvas(double fx, double fy)
    {
        const QRectF c = area->canvasRect();
        return QPointF(c.left() + fx * c.width(), c.top() + fy * c.height()).toPoint();
    }
    // Real X input through xdotool at a point of the work area.
    void xdotool(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QStringList moveTo(QPoint local)
    {
        const QPoint g = area->mapToGlobal(local);
        return {QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y())};
    }
    void shot(const char* name) { saveShot(*area, name); }

    std::unique_ptr<CanvasBars> bars;
    int64_t texture = -1;
    std::unique_ptr<PcWorkArea> area;
    PcPreviewSurface* surface = nullptr;
};

} // namespace canvasfixtures
