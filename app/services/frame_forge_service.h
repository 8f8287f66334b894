#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <optional>

// The app's client of the native export channel.
class FrameForgeService {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/frame_forge";

    // The hardware reply map ({"encoders", "adapters"}) or nothing when the call failed
    // or answered something else. Never throws.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> detectHardware();

    // Makes detectHardware the hardware detection of MediaCapabilitiesService.
    static void installHardwareDetector();
};
