#pragma once

#include <string>
#include <vector>

#include "live/capture/device_list_entry.h"
#include "live/capture/live_camera_backend.h"

namespace tarnwicklive {

// True for a node that captures single-planar video (the device caps when the driver
// gives them); metadata and output nodes of the same camera are not cameras.
bool isCameraCaptureNode(const CameraNodeInfo& node);

// Cameras of the scan, ids 0, 1, 2 ... by position in node-number order; logs the count
// and one line per camera.
std::vector<DeviceListEntry> enumerateCameras(LiveCameraBackend& backend);
std::vector<DeviceListEntry> enumerateCameras();

// The node path of camera id: a negative id counts as 0; an id beyond the list (and so
// every id from 1000 up) gives an empty text.
std::string openCameraSource(LiveCameraBackend& backend, int id);

// "[LiveCam] %u camera%s found" and the per-camera lines.
void logCameraList(const std::vector<DeviceListEntry>& entries);

} // namespace tarnwicklive
