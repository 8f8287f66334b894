/*
 * Loads a model on a background thread and hands it to whoever polls for it. Each start takes a
 * new generation number and spawns a load, the thread leaves its result in a shared slot, and
 * take() collects it once. A result whose generation is no longer wanted is dropped.
 */
#include "live/studio3d/studio_model_loader.h"

#include <cstdio>
#include <mutex>

#include "live/sources/live_thread_reaper.h"
#include "live/studio3d/gltf_model.h"

namespace tarnwicklive {

struct StudioModelLoader::Slot {
    std::mutex lock;
    uint64_t wanted = 0; // lock
    bool done = false;   // lock
    std::shared_ptr<GltfModel> model; // lock
};

std::shared_ptr<GltfModel> studioModelLoadTask(const std::string& path)
{
    auto model = std::make_shared<GltfModel>();
    // A failed load still returns the model, which carries the error text.
    if (!loadGltfModel(path, *model, true))
        std::fprintf(stderr, "[Studio3D] could not load model: %s\n", model->error.c_str());
    return model;
}

StudioModelLoader::StudioModelLoader(LoadFunction load) : load_(std::move(load)), slot_(std::make_shared<Slot>()) {}

bool StudioModelLoader::start(const std::string& path)
{
    const uint64_t generation = ++generation_;
    {
        std::lock_guard lock(slot_->lock);
        slot_->wanted = generation;
        slot_->done = false;
        slot_->model.reset();
    }
    pending_ = false;
    path_ = path;
    // The thread keeps its own references, so it can outlive the loader.
    auto slot = slot_;
    auto load = load_;
    const bool started = LiveThreadReaper::instance().spawn("studio model", [slot, load, path, generation] {
        std::shared_ptr<GltfModel> model;
        try {
            model = load(path);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[Studio3D] could not load model: %s\n", e.what());
        }
        // Declared before the lock, so the old model is freed after unlocking.
        std::shared_ptr<GltfModel> dropped;
        std::lock_guard lock(slot->lock);
        if (slot->wanted != generation)
            return;
        dropped = std::move(slot->model);
        slot->model = std::move(model);
        slot->done = true;
    });
    pending_ = started;
    return started;
}

void StudioModelLoader::cancel()
{
    // A running load is not stopped; the new generation makes it discard its result.
    ++generation_;
    std::shared_ptr<GltfModel> dropped;
    {
        std::lock_guard lock(slot_->lock);
        slot_->wanted = generation_;
        slot_->done = false;
        dropped = std::move(slot_->model);
    }
    pending_ = false;
}

bool StudioModelLoader::take(std::shared_ptr<GltfModel>& model, std::string& path)
{
    if (!pending_)
        return false;
    {
        std::lock_guard lock(slot_->lock);
        if (!slot_->done || slot_->wanted != generation_)
            return false;
        // Null if the load threw, though take() still returns true.
        model = std::move(slot_->model);
        slot_->done = false;
    }
    pending_ = false;
    path = path_;
    return true;
}

} // namespace tarnwicklive
