// Paint time of one frame of the editor's preview overlay at 1920 x 1080: the ticker
// (with a picture), the exclusive band and the date-and-time stamp, over a transparent
// picture. Run by hand: build/bin/overlay_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/logo_overlay_canvas.h"

namespace {

// Times the painting of overlay frames into an offscreen picture, once with a Latin and once with
// an Arabic ticker text. benchProject fills a project with the ticker, band and stamp settings,
// the benchmark hands it to the canvas by pointer, and paintFrame then draws with a painter opened
// on the picture.
ProjectModel benchProject(const QString& picture, bool arabic)
{
    ProjectModel p(QStringLiteral("bench"), QStringLiteral("bench"), {}, {}, {}, 45, true);
    p.scrollText = arabic ? QStringLiteral("عاجل: المجلس يصوت على الميزانية الجديدة اليوم في جلسة طارئة")
                          : QStringLiteral("Breaking: the council votes on the new budget tonight in an emergency session");
    p.scrollFontFamily = arabic ? QStringLiteral("Noto Naskh Arabic") : QStringLiteral("Noto Sans");
    p.scrollImagePath = picture;
    p.exclusiveText = QStringLiteral("विशेष: परिषद ने नए बजट पर मतदान किया");
    p.exclusiveFontFamily = QStringLiteral("Noto Sans Devanagari");
    p.exclusiveBgColor = 0xCC202060u;
    p.exclusiveOpacity = 0.9;
    p.timestampEnabled = true;
    return p;
}

void paintOverlayFrame(benchmark::State& state)
{
    // Holds the icon file and removes it on leaving, so it has to live as long as the canvas may
    // load the picture.
    QTemporaryDir dir;
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::yellow);
    const QString picture = dir.filePath(QStringLiteral("icon.png"));
    icon.save(picture);
    ProjectModel project = benchProject(picture, state.range(0) == 1);
    LogoOverlayCanvas overlay;
    overlay.resize(1920, 1080);
    LogoOverlayCanvas::Inputs in;
    // Only the address is passed on; the project is declared before the canvas and therefore
    // outlives it.
    in.project = &project;
    in.templateWidth = 1920;
    in.templateHeight = 1080;
    in.tickerOnStep = in.bandOnStep = in.timestampOnStep = true;
    in.timestampEditing = true;
    overlay.setInputs(in);
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // One fixed time for the whole run, so each iteration is asked for the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state) {
        // Without clearing, translucent parts would pile up over the previous frame. The fill is
        // inside the timed loop and is part of the result.
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        overlay.paintFrame(painter, now);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(state.range(0) == 1 ? "arabic ticker" : "latin ticker");
}
// Argument 0 picks the Latin text and 1 the Arabic one.
BENCHMARK(paintOverlayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
