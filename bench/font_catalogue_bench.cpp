// The font picker's catalogue list with 1,500 families: building the list, one scroll
// step (a wheel notch, repainted), and one change of the search text (the linear filter
// and the new rows laid out). Run by hand: build/bin/font_catalogue_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/models/font_subsets.h"
#include "app/services/font_service.h"
#include "app/widgets/font_catalogue_delegate.h"
#include "app/widgets/font_catalogue_model.h"

namespace {

constexpr int kFamilies = 1500;

// Built once, on the first call, and never changed afterwards, so the entry pointers benchFilter
// hands out stay valid until the program ends.
const std::vector<FontEntry>& benchCatalogue()
{
    static const std::vector<FontEntry> entries = [] {
        std::vector<FontEntry> out;
        const char* words[] = {"Sans", "Serif", "Mono", "Display", "Hand", "Slab", "Round", "Condensed"};
        for (int i = 0; i < kFamilies; ++i) {
            FontEntry e;
            // The words repeat every eight families: i = 9 gives "Family 9 Serif".
            e.family = QStringLiteral("Family %1 %2").arg(i).arg(QString::fromLatin1(words[i % 8]));
            e.variants = i % 3 ? QStringList{QStringLiteral("regular")}
                               : QStringList{QStringLiteral("regular"), QStringLiteral("italic"), QStringLiteral("700"),
                                             QStringLiteral("700italic")};
            e.subsets = {QStringLiteral("latin")};
            out.push_back(e);
        }
        return out;
    }();
    return entries;
}

// Matches by lowercasing both sides and keeps catalogue order. An empty query keeps all 1,500
// entries; "serif" keeps the 188 with i % 8 == 1.
std::vector<const FontEntry*> benchFilter(const QString& query)
{
    std::vector<const FontEntry*> shown;
    const QString needle = query.toLower();
    for (const FontEntry& e : benchCatalogue())
        if (needle.isEmpty() || e.family.toLower().contains(needle))
            shown.push_back(&e);
    return shown;
}

struct BenchList {
    BenchList()
    {
        model = std::make_unique<FontCatalogueModel>();
        model->setSubset(fontSubsets()[10]); // Latin
        view = std::make_unique<QListView>();
        view->setModel(model.get());
        // setItemDelegate leaves ownership with the caller, hence the view passed along as parent.
        view->setItemDelegate(new FontCatalogueDelegate(model.get(), view.get()));
        // Per-pixel mode makes the scroll bar count pixels rather than rows, which BM_ScrollStep's
        // step relies on.
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->resize(488, 420);
        view->show();
        model->setFonts(benchFilter(QString()));
        QApplication::processEvents();
    }
    // Declared before the view so that it is destroyed after it: the view and its delegate both
    // point to the model.
    std::unique_ptr<FontCatalogueModel> model;
    std::unique_ptr<QListView> view;
};

void BM_BuildList(benchmark::State& state)
{
    // The list is a loop local, so its teardown is timed too.
    for (auto _ : state) {
        BenchList list;
        // repaint() paints before it returns; update() would only queue the work, outside the
        // measurement.
        list.view->viewport()->repaint();
    }
}
BENCHMARK(BM_BuildList)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state)
{
    BenchList list;
    QScrollBar* bar = list.view->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        // Wraps to near the top: with a maximum of 1000, 960 goes to 80. The max with 1 avoids a
        // modulo by zero when nothing scrolls.
        value = (value + 120) % std::max(1, bar->maximum());
        bar->setValue(value);
        list.view->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

void BM_FilterChange(benchmark::State& state)
{
    BenchList list;
    // Narrows as if typed, switches to a digit, then clears, so the reported time averages small
    // and full lists.
    const QString queries[] = {QStringLiteral("s"), QStringLiteral("se"), QStringLiteral("ser"), QStringLiteral("serif"),
                               QStringLiteral("1"), QString()};
    size_t k = 0;
    for (auto _ : state) {
        list.model->setFonts(benchFilter(queries[k++ % 6]));
        list.view->viewport()->repaint();
    }
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a value already
    // set wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
