// A desk panel of 300 kit controls (30 sections of tiles, switch rows, slider rows,
// buttons, segmented controls and tags) built and painted into a 420 px wide picture,
// as the desk rebuilds a panel on a redraw; and the colour lookup every control makes.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_tile.h"

namespace {

constexpr int kBenchSections = 30;

// The sections stand in a plain column (no scroll area, so no accordion folds them):
// every control is laid out and painted.
QWidget* benchPanel()
{
    auto* root = new QWidget;
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int s = 0; s < kBenchSections; ++s) {
        auto* section = new ZqSection(QStringLiteral("Section %1").arg(s));
        for (int i = 0; i < 2; ++i) {
            auto* tile = new ZqTile(QStringLiteral("Source %1").arg(i));
            tile->setIcon(ZqIcon::Glyph::camera);
            tile->setSubtitle(QStringLiteral("1080p"));
            section->addChild(tile);
        }
        section->addChild(new ZqSwitchRow(QStringLiteral("Visible"), s % 2 == 0));
        section->addChild(new ZqSwitchRow(QStringLiteral("Locked"), false));
        auto* slider = new ZqSliderRow(QStringLiteral("Opacity"), 0.8, 0, 1);
        slider->setValueText(QStringLiteral("80%"));
        section->addChild(slider);
        section->addChild(new ZqSliderRow(QStringLiteral("Volume"), 0.5, 0, 1));
        section->addChild(new ZqButton(QStringLiteral("Apply")));
        section->addChild(new ZqSegmented({{1, QStringLiteral("Stretch")}, {2, QStringLiteral("Fit")}, {3, QStringLiteral("Fill")}}, 2));
        section->addChild(new ZqTag(QStringLiteral("LIVE"), ZqTone::green));
        section->addChild(new ZqTile(QStringLiteral("Remove")));
        column->addWidget(section);
    }
    return root;
}

void BM_BuildAndPaintPanel(benchmark::State& state)
{
    QImage target;
    for (auto _ : state) {
        QWidget* panel = benchPanel();
        panel->resize(420, panel->sizeHint().height());
        panel->show();
        if (target.height() != panel->height())
            target = QImage(420, panel->height(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&target);
        panel->render(&p);
        p.end();
        delete panel;
    }
    state.SetItemsProcessed(state.iterations() * kBenchSections * 10);
}
BENCHMARK(BM_BuildAndPaintPanel)->Unit(benchmark::kMillisecond);

// The paint alone, of a panel built once (a redraw without a rebuild).
void BM_PaintPanel(benchmark::State& state)
{
    QWidget* panel = benchPanel();
    panel->resize(420, panel->sizeHint().height());
    panel->show();
    QImage target(420, panel->height(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        panel->render(&p);
    }
    delete panel;
}
BENCHMARK(BM_PaintPanel)->Unit(benchmark::kMillisecond);

void BM_ColorLookup(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ZqColors::of().panel);
}
BENCHMARK(BM_ColorLookup);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
