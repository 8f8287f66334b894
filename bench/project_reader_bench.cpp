// Reading project files with long lists: the reader's time must grow with the input,
// not with its square. Run by hand: build/bin/project_reader_bench
#include <benchmark/benchmark.h>

#include <string>

#include "app/models/project_model.h"

namespace {

// A valid project whose studio frame holds `count` empty maps: "[{},{},...]".
std::string projectWithEmptyMaps(int count)
{
    std::string text = R"({"steps": [], "frameStudioJson": {"items": [)";
    for (int i = 0; i < count; ++i)
        text += i ? ",{}" : "{}";
    return text + "]}}";
}

// A project of `count` steps, each with the least a step needs.
std::string projectWithMinimalSteps(int count)
{
    std::string text = R"({"steps": [)";
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ',';
        text += R"({"templateSource": {"json": {}, "id": )" + std::to_string(i) + "}}";
    }
    return text + "]}";
}

// A valid project whose studio frame is one map of `count` distinct keys.
std::string projectWithManyKeys(int count)
{
    std::string text = R"({"steps": [], "frameStudioJson": {)";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": 0";
    return text + "}}";
}

void readProject(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        ProjectModel project = ProjectModel::parse(text);
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["input_kb"] = double(text.size()) / 1024.0;
}

void BM_ProjectEmptyMaps(benchmark::State& state)
{
    readProject(state, projectWithEmptyMaps(int(state.range(0))));
}
BENCHMARK(BM_ProjectEmptyMaps)->Arg(16000)->Arg(128000)->Unit(benchmark::kMillisecond);

void BM_ProjectMinimalSteps(benchmark::State& state)
{
    readProject(state, projectWithMinimalSteps(int(state.range(0))));
}
BENCHMARK(BM_ProjectMinimalSteps)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

// The same steps through the JSON reader alone, without building the step records.
void BM_DocumentMinimalSteps(benchmark::State& state)
{
    const std::string text = projectWithMinimalSteps(int(state.range(0)));
    for (auto _ : state) {
        Json doc = jsonread::parseDocument(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DocumentMinimalSteps)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_ProjectManyKeys(benchmark::State& state)
{
    readProject(state, projectWithManyKeys(int(state.range(0))));
}
BENCHMARK(BM_ProjectManyKeys)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
