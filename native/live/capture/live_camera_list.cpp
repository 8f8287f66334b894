/*
 * Turns the scan of video nodes into a numbered camera list and a camera's number back into its
 * node path. Both directions scan anew and use the same filter and order, so an id holds only
 * while the set of capture nodes stays the same.
 */
#include "live/capture/live_camera_list.h"

#include <algorithm>
#include <cstdio>

#include <linux/videodev2.h>

namespace tarnwicklive {

// Gives 0|Front, a line feed, then 1|Back, with no line feed at the end. The unsigned cast keeps
// UTF-8 bytes from 0x80 up, which a signed char would make negative and so turn into spaces.
std::string formatDeviceList(const std::vector<DeviceListEntry>& entries)
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i)
            text += '\n';
        text += std::to_string(entries[i].id) + '|';
        // A line feed in a driver's name would split the entry; the app splits at the first "|".
        for (const char c : entries[i].name)
            text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
    return text;
}

bool isCameraCaptureNode(const CameraNodeInfo& node)
{
    // With the flag set, capabilities covers the whole device and only deviceCaps speaks for this
    // node.
    const uint32_t caps = (node.capabilities & V4L2_CAP_DEVICE_CAPS) ? node.deviceCaps : node.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

namespace {

std::vector<CameraNodeInfo> cameraNodesInOrder(LiveCameraBackend& backend)
{
    std::vector<CameraNodeInfo> nodes = backend.scanNodes();
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [](const CameraNodeInfo& n) { return !isCameraCaptureNode(n); }),
                nodes.end());
    // Sorts by number, as by path video10 would come before video2.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const CameraNodeInfo& a, const CameraNodeInfo& b) { return a.number < b.number; });
    return nodes;
}

} // namespace

void logCameraList(const std::vector<DeviceListEntry>& entries)
{
    std::fprintf(stderr, "[LiveCam] %u camera%s found\n", unsigned(entries.size()), entries.size() == 1 ? "" : "s");
    for (const DeviceListEntry& e : entries)
        std::fprintf(stderr, "[LiveCam]   %d: %s\n", e.id, e.name.c_str());
}

std::vector<DeviceListEntry> enumerateCameras(LiveCameraBackend& backend)
{
    std::vector<DeviceListEntry> entries;
    for (const CameraNodeInfo& node : cameraNodesInOrder(backend))
        entries.push_back({int(entries.size()), node.card.empty() ? std::string("Camera") : node.card});
    // Ids have no gaps: with capture nodes 0 and 2 and a metadata node 1, node 2 gets id 1.
    logCameraList(entries);
    return entries;
}

std::vector<DeviceListEntry> enumerateCameras()
{
    return enumerateCameras(*systemCameraBackend());
}

std::string openCameraSource(LiveCameraBackend& backend, int id)
{
    if (id >= 1000)
        return {};
    const std::vector<CameraNodeInfo> nodes = cameraNodesInOrder(backend);
    // The sign is checked before the cast, which would turn -1 into a huge position.
    const size_t position = id < 0 ? 0 : size_t(id);
    return position < nodes.size() ? nodes[position].path : std::string();
}

} // namespace tarnwicklive
