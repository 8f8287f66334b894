#pragma once
// One scene of the live studio: which source sits in which box, the boxes' geometry,
// the scene's texts, tables, stickers and audio, its overlay frame, the cover shown
// while switching to it, what it hides, its hotkey and its automatic switch; and
// LiveScenes, the scene list of one orientation. Plain values: a copy shares nothing.

#include "app/models/json_read.h"
#include "app/models/live/live_hotkey.h"
#include "app/models/live/live_scene_audio.h"
#include "app/models/live/live_source.h"
#include "app/models/live/live_table.h"
#include "app/models/live/live_text.h"
#include "app/models/live/scene_layout.h"
#include "app/models/sticker_item.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The most windows of source type video or network one scene may hold: in effect none.
inline constexpr int kMaxLiveVideosPerScene = 1073741824;

// How the engine map reaches the 3D studios of a scene (a service that reads the studio
// library): the window numbers a studio window's settings bind to its screens, and the
// studio description the engine renders for it.
struct LiveStudioLink {
    std::function<std::vector<int>(const Json& vstudio)> slotWins;
    std::function<QString(const Json& vstudio)> engineJson;
};

class LiveScene {
public:
    using Windows = std::vector<std::optional<LiveSource>>;

    // Without windows: one empty entry per box of the layout. A new scene plays the
    // "mic1" preset channel.
    LiveScene(QString id, QString name, SceneLayout layout = SceneLayout::full,
              std::optional<Windows> windows = std::nullopt);

    // Keys of the wrong type fail the read with a JsonReadError; see the .cpp for which.
    static LiveScene fromJson(const Json& map);
    Json toJson() const;
    // The scene read back from its own JSON: same id, nothing shared.
    LiveScene copy() const;
    // toJson with the boxes' positions and sizes left out and their drawing order in both
    // orientations put in: what the lists of the scene's sources show of it, so a box
    // dragged or resized on the canvas leaves it alone unless the stacking moved.
    Json listingJson() const;

    // toJson without id, name, altContent and oriPortrait.
    Json _contentJson() const;
    // Takes the content (boxes, frame, texts, cover, looks) of another orientation's
    // _contentJson; tables, audio, hotkey and the other scene-wide settings stay.
    void _applyContent(const Json& content);

    static Json _layerPosFromJson(const Json& value);
    static Json _boxLooksFromJson(const Json& value);
    static std::optional<std::vector<double>> _frameRectFromJson(const Json& value);

    // Appends a free 0.34 × 0.34 box (staggered so new boxes do not hide each other) and
    // an empty window; answers its index. Without custom boxes the preset boxes go.
    int addBox();
    void removeBox(int index);
    // Only one video plays its sound: turning one on turns the other videos off.
    void setWindowAudio(int index, bool on);
    int videoCount(std::optional<int> exceptWindow = std::nullopt) const;
    LiveTable* tableById(const std::optional<QString>& tableId);
    // Removes the table and its cells.
    void removeTable(const LiveTable& table);
    bool hasFrame() const;

    // Switches to a preset; custom boxes take the frame and the frame's locked texts
    // with them.
    void setLayout(SceneLayout preset);
    // One rectangle per box, fitted into the scene padding.
    std::vector<SceneRect> effectiveRects(bool portrait) const;
    // Box indexes in drawing order: source boxes, then sticker boxes above them.
    std::vector<int> drawOrder(bool portrait) const;
    // customRects when set, else the preset's rectangles.
    const std::vector<SceneRect>& baseRects(bool portrait) const;

    // The engine scene map: the filled boxes in drawing order, the texts that have engine
    // lines, the advertisement layer when given and the audio files. Without a studio
    // link a 3D studio window gets an empty studio ("{}") and marks no slots.
    Json toNativePayload(bool portrait, const std::optional<Json>& ads = std::nullopt,
                         const LiveStudioLink* studio = nullptr) const;
    // toNativePayload as compact JSON text: equal scenes give equal text.
    QString encodeNative(const std::optional<Json>& ads, bool portrait, const LiveStudioLink* studio = nullptr) const;

    // Makes a new cell box for a row (or -1 header, -2 footer) and a column (or band part).
    using CellMaker = std::function<LiveText(int row, int column)>;
    // Places the cell boxes of the table; nothing else changes.
    void layoutTable(const LiveTable& table);
    // Rows 1..30, columns 1..20: new weights grow by the running mean, cells outside the
    // shape go, missing cells and band parts are made, then the table is laid out.
    void setTableShape(LiveTable& table, int rows, int columns, const CellMaker& makeCell);

    QString id;
    QString name;
    SceneLayout layout = SceneLayout::full;
    Windows windows;
    double padL = 0;
    double padR = 0;
    double padT = 0;
    double padB = 0;
    std::int64_t bgColor = 0;   // 0 = none
    std::optional<QString> bgImagePath;
    std::vector<LiveText> texts;
    std::vector<LiveTable> tables;
    std::optional<QString> thumbPath;
    std::optional<QString> blankFrameId;
    std::optional<std::vector<SceneRect>> customRects;
    bool boxesEditable = false;
    std::optional<QString> framePath;
    std::optional<QString> frameSrcPath;
    std::optional<Json> frameStudio;
    std::optional<std::vector<double>> frameRect;   // x, y, w, h
    bool frameLocked = false;
    std::optional<bool> cameraFront;
    std::optional<QString> coverType = QStringLiteral("color");   // nothing = no cover
    std::int64_t coverColor = 0xFFD32F2F;
    std::optional<QString> coverPath;
    int coverDurMs = 1500;
    bool coverChroma = false;
    std::optional<Json> coverStudio;
    bool coverSound = true;
    QStringList hiddenAds;   // sets: insertion order, no repeats
    bool adsOff = false;
    QStringList presetOff;
    std::vector<LiveSceneAudio> audios;
    Json layerPos = Json::object();   // layer key -> {value name: double}
    std::vector<StickerItem> stickers;
    Json boxLooks = Json::object();   // box index as decimal text -> look map
    QStringList hiddenLayers;
    int autoSwitchSec = 0;
    std::optional<QString> autoSwitchTo;
    std::optional<LiveHotkey> hotkey;
    bool oriPortrait = false;
    std::optional<Json> altContent;

    bool operator==(const LiveScene&) const = default;
};

class LiveScenes {
public:
    // What decode() found besides the list.
    struct Decoded;

    explicit LiveScenes(std::vector<LiveScene> scenes = {}, int active = 0);

    // Never fails. A scene that cannot be read is skipped (and logged); a text that is
    // not a scene list at all gives an empty list marked as failed, so the caller keeps
    // what it has stored rather than saving the empty list over it.
    static Decoded decode(const QString& text);
    Json toJson() const;

    std::vector<LiveScene> scenes;
    int active = 0;
};

struct LiveScenes::Decoded {
    LiveScenes list;
    bool failed = false;
    QString error;                  // why the read failed
    std::vector<int> skipped;       // indexes of the scenes that could not be read
};
