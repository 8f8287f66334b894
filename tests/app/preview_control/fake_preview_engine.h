#pragma once
// A stand-in for the export channel's engine preview: records every call, answers
// "startPreview" with the next scripted id and "getPreviewTime" with the next scripted
// position (the last one repeats).

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <deque>
#include <optional>
#include <vector>

#include "app/services/preview_engine.h"

class FakePreviewEngine : public PreviewEngine {
public:
    using Json = nlohmann::ordered_json;

    QCoro::Task<std::optional<qint64>> startPreview(Json jobMap) override
    {
        starts.push_back(std::move(jobMap));
        std::optional<qint64> id = nextId;
        if (!ids.empty()) {
            id = ids.front();
            ids.pop_front();
        }
        co_return id;
    }
    QCoro::Task<void> updateStudioPreview(Json liveMap) override
    {
        updates.push_back(std::move(liveMap));
        co_return;
    }
    QCoro::Task<double> getPreviewTime() override
    {
        ++timeAsks;
        double t = times.empty() ? -1.0 : times.front();
        if (times.size() > 1)
            times.pop_front();
        co_return t;
    }
    QCoro::Task<void> stopPreview() override
    {
        ++stops;
        co_return;
    }

    std::optional<qint64> nextId = 7;
    std::deque<std::optional<qint64>> ids; // answered first, then nextId
    std::deque<double> times{-1.0};
    std::vector<Json> starts;
    std::vector<Json> updates;
    int timeAsks = 0;
    int stops = 0;
};
