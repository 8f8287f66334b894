#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarnwicklive {

struct GltfModel;

// The studio's background model load: loads with images and logs a failure; the model
// comes back either way (its error says why it has no draws).
std::shared_ptr<GltfModel> studioModelLoadTask(const std::string& path);

// One model load at a time on the thread reaper. A newer start or a cancel supersedes the
// pending load: its result is dropped when it arrives, so nobody ever waits for a load.
// The owner's thread calls everything; the loading thread touches only the shared slot.
class StudioModelLoader {
public:
    using LoadFunction = std::function<std::shared_ptr<GltfModel>(const std::string&)>;

    explicit StudioModelLoader(LoadFunction load = studioModelLoadTask);

    // False (nothing pending) when no thread could be started.
    bool start(const std::string& path);
    void cancel();
    bool pending() const { return pending_; }
    const std::string& pendingPath() const { return path_; }
    // Without waiting: true once the pending load has finished, with its model (null when
    // the load threw) and path; the load is then no longer pending.
    bool take(std::shared_ptr<GltfModel>& model, std::string& path);

private:
    struct Slot;
    LoadFunction load_;
    std::shared_ptr<Slot> slot_;
    uint64_t generation_ = 0;
    bool pending_ = false;
    std::string path_;
};

} // namespace tarnwicklive
