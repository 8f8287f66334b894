#pragma once
// Motions as data and time: the camera trajectory of a motion at a time, its easing and
// its length. Key lists are sorted when the workspace opens and by every edit, so reading
// a motion never changes the document.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class StudioMotion {
public:
    using Json = nlohmann::ordered_json;

    enum Ease { Smooth = 0, Straight = 1, Hold = 2 };
    enum End { Stop = 0, Loop = 1, BackAndForth = 2 };

    // The pose {"pos", "target", "fov"} of a sorted camera key list at time t, or nothing
    // for an empty list.
    static std::optional<Json> evalCam(const Json& keys, double t);
    // Ease-in on the first segment, ease-out on the last, both for a two-key motion.
    static double easeSeg(bool first, bool last, double s);

    // The camera key list of a motion (an empty list when it has none).
    static const Json& camKeys(const Json& motion);
    // The key list of a track: "cam", "glow", or a light id; created empty when missing.
    static Json& trackKeys(Json& motion, const std::string& track);
    // The same list for reading: an empty list when the track has none (nothing is made).
    static const Json& keysOf(const Json& motion, const std::string& track);
    // The largest of the set length and every key time of every track.
    static double motionLength(const Json& motion);
    // Sorts every key list of every motion by "t", keeping the order of equal times.
    static void sortAllKeys(Json& asset);
    static void sortKeys(Json& keys);

    // A key's number, its default when missing or not a number.
    static double num(const Json& key, const char* name, double fallback);
};
