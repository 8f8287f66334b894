#pragma once

#include <memory>

namespace tarnwicklive {

class LiveCameraBackend;
class LiveCameraPool;

// The cameras that scene windows show by their id, over the camera pool: its worker opens
// and closes the devices, so the compose thread never waits for a driver. Without a back
// end the pool opens the system's cameras.
std::unique_ptr<LiveCameraPool> makeStandardCameraPool(std::shared_ptr<LiveCameraBackend> backend = nullptr);

} // namespace tarnwicklive
