// The studio workspace's frame tick at 1920 × 1080 while a motion plays: the playback
// step, the camera easing and one paint of the overlay (grid, four presenter places, four
// lights, two screens) per frame (run by hand).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio_workspace/studio_overlay_painter.h"
#include "app/screens/live_studio_workspace/studio_workspace_model.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds the whole model in code, so the run needs no saved studio. The presenters stand at x =
// -3, -1, 1 and 3, and each light hangs at the same x, 3 high, aimed at the presenter with its
// number.
StudioWorkspaceModel benchStudio()
{
    StudioWorkspaceModel m;
    Json places = Json::array();
    for (int i = 0; i < 4; ++i)
        places.push_back({{"id", "anchor_" + std::to_string(i + 1)}, {"type", "anchor"}, {"name", "Presenter"},
                         {"pos", {-3.0 + 2 * i, 0.0, 0.5}}});
    places.push_back({{"id", "screen_1"}, {"type", "screen"}, {"name", "Wall"}, {"mark", {0, 2.5, -3}}});
    places.push_back({{"id", "screen_2"}, {"type", "screen"}, {"name", "Side"}, {"mark", {4, 2, -1}}});
    Json lights = Json::array();
    for (int i = 0; i < 4; ++i)
        lights.push_back({{"id", "light_" + std::to_string(i + 1)}, {"name", "Light"}, {"pos", {-3.0 + 2 * i, 3.0, 2.0}},
                          {"aim", "anchor_" + std::to_string(i + 1)}});
    // The one motion has a length of 10 and three camera keys, at 0, 5 and 10, which take the
    // camera from left to right and closer in at the middle.
    m.asset = {{"bounds", {{"min", {-8, 0, -6}}, {"max", {8, 4, 6}}}}, {"slots", places}, {"lights", lights},
               {"motions", Json::array({{{"id", "motion_1"}, {"length", 10.0}, {"end", 1},
                                         {"cam", Json::array({{{"t", 0}, {"pos", {-6, 2, 9}}, {"target", {0, 1, 0}}},
                                                              {{"t", 5}, {"pos", {0, 1.6, 5}}, {"target", {0, 1.2, 0}}},
                                                              {{"t", 10}, {"pos", {6, 2, 9}}, {"target", {0, 1, 0}}}})}}})}};
    // Must match the id of a motion in the asset above.
    m.motionId = "motion_1";
    m.viewSize = QSizeF(1920, 1080);
    // The current camera and its goal start equal, so the first easing is caused by the playback
    // and not by a leftover distance.
    m.cur = StudioCam::fromPose({{"pos", {0, 2, 9}}, {"target", {0, 1, 0}}});
    m.goal = m.cur;
    return m;
}

// Model, overlay painter and image are made once before the loop, so only the work of a frame is
// timed.
void BM_StudioWorkspaceFrameTick(benchmark::State& state)
{
    StudioWorkspaceModel m = benchStudio();
    StudioOverlayPainter overlay(m, ZqColors::dark());
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    m.play();
    double t = 0;
    for (auto _ : state) {
        // Time advances by a fixed sixtieth per pass instead of following the clock, so a slow
        // machine steps through the same moments as a fast one; t reaches the motion's length of
        // 10 after about 600 passes.
        t += 1.0 / 60;
        m.playbackTick(t);
        m.easeStep();
        // The image is reused, so the last frame must be wiped or the overlays would pile up. The
        // wipe is counted in the frame's time.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        overlay.paint(painter, picture.size());
        painter.end();
        // Makes the pixels count as used, so the compiler cannot drop the painting.
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_StudioWorkspaceFrameTick)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of using the library's ready-made main, because the application object must
// exist before the benchmarks run.
int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is constructed, so this has to come first. A
    // platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
