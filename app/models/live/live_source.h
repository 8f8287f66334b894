#pragma once
// What one window of a live scene shows and how the picture sits in its box. The box
// itself belongs to the scene's layout; the scene holds one source (or none) per box.
// Plain values: a copy shares no list or map with its original.

#include "app/models/json_read.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A remote guest's sound always goes into the program mix.
inline constexpr bool kGuestOnAir = true;

// Saved by name; the order is part of the record.
enum class LiveSourceType { camera, video, image, guest, browser, network, decklink, screen, ipcam, studio };

const char* liveSourceTypeName(LiveSourceType type);
// The kind of that name; camera for anything else.
LiveSourceType liveSourceTypeByName(const Json& value);

// A mirrored copy of a window's picture, drawn on the scene's frame (target -1) or on
// another window of the scene (its index).
struct LiveReflection {
    int target = -1;
    double dx = 0;
    double dy = 0;        // gap, a fraction of the output height
    double fade = 0.6;
    double strength = 0.45;
    double blur = 0;
    double zoom = 1;
    double panX = 0;
    double panY = 0;
    std::optional<std::vector<double>> pin;   // four corners, x and y each
    bool hidden = false;
    bool locked = false;

    static LiveReflection fromJson(const Json& map);
    Json toJson() const;
    bool hasPin() const;
    bool operator==(const LiveReflection&) const = default;
};

class LiveSource {
public:
    // audioOn and loop start true for a video and false otherwise. clips: the given list
    // when not empty, else [path] when path is set and not empty, else empty.
    explicit LiveSource(LiveSourceType type, std::optional<QString> path = std::nullopt,
                        QStringList clips = {});

    static LiveSource fromJson(const Json& map);
    Json toJson() const;

    bool hasPin() const;

    // The chroma key as the studio map holds it, each value falling back to its default.
    bool chromaOn() const;
    std::int64_t chromaColor() const;
    double chromaStrength() const;
    double chromaSoftness() const;
    double chromaSpill() const;
    double chromaClipBlack() const;
    double chromaClipWhite() const;
    // A playlist of two or more clips cannot be keyed.
    bool chromaAllowed() const;
    // Writes the given values into a fresh studio map, filling every missing chroma key
    // with its default; the studio map held before is left as it was.
    void setChromaFull(std::optional<bool> enabled = std::nullopt, std::optional<std::int64_t> color = std::nullopt,
                       std::optional<double> strength = std::nullopt, std::optional<double> softness = std::nullopt,
                       std::optional<double> spill = std::nullopt, std::optional<double> clipBlack = std::nullopt,
                       std::optional<double> clipWhite = std::nullopt);

    // Clip operations keep path equal to the first clip (unset for an empty list) and
    // ignore indexes out of range.
    void addClips(const QStringList& paths);
    void removeClip(int index);
    void moveClip(int from, int to);
    std::optional<QString> currentClip() const;
    // Repeating and switching scene at the clip's end exclude each other.
    void setRepeat(bool on);
    void setAutoNextScene(bool on);

    bool isWindowCapture() const;

    LiveSourceType type;
    std::optional<QString> path;
    std::optional<QString> variable;
    QStringList clips;
    bool autoNextScene = false;
    std::optional<QString> endSceneId;
    bool audioOn = false;
    std::optional<Json> studio;   // keying settings; the chroma key under "chroma"
    double scale = 1;
    double offX = 0;
    double offY = 0;
    double alpha = 1;
    double cropL = 0;
    double cropT = 0;
    double cropR = 0;
    double cropB = 0;
    double rotationDeg = 0;
    int srcFit = 0;   // 0 cover, 1 contain, 2 fill
    double stretchX = 1;
    double stretchY = 1;
    bool fitBlur = false;
    double boxRotDeg = 0;
    std::optional<std::vector<double>> pin;
    bool aboveFrame = false;
    std::optional<LiveReflection> refl;
    bool paused = false;   // run time only
    bool loop = false;
    bool resume = false;
    bool single = false;
    std::optional<QString> presetVideo;   // "video1", "video2" or "video3"
    std::optional<QString> bgPath;
    double bgScale = 1;
    double bgOffX = 0;
    double bgOffY = 0;
    int bgFit = 0;
    bool monitorOn = true;
    double gain = 1;   // 0..2
    bool camFlipV = false;
    bool camFlipH = false;
    std::optional<int> camDeviceId;
    std::optional<QString> browserUrl;   // stored as given; checked where it is opened
    std::optional<QString> netName;
    int browserW = 1280;
    int browserH = 720;
    bool browserFit = false;
    bool browserRaw = false;
    Json deckLink = Json::object();
    Json screen = Json::object();
    Json vstudio = Json::object();
    std::optional<QString> guestPhotoPath;   // run time only
    bool guestPhotoAlways = false;           // run time only

    bool operator==(const LiveSource&) const = default;

private:
    const Json* chromaValue(const char* key) const;
    void syncPathToClips();
};

// The trimmed address when it is a stream address the network source accepts, else
// nothing.
std::optional<QString> normalizeNetworkSourceUrl(const QString& text);
// "rtsp://, rtsps://, ..." for the message that refuses an address.
QString networkSourceSchemesHint();
// The address as shown and logged: a password between the user name and the last "@"
// of the authority becomes "•••". Works on the text, so an address that does not parse
// is masked too.
QString maskedNetworkAddress(const QString& text);
