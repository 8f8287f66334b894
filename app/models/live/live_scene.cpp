/*
 * Converts live scenes to and from JSON and edits their boxes, windows, tables and layout.
 * LiveScenes::decode parses the stored text and passes the list elements one by one to
 * LiveScene::fromJson; toJson writes the same keys back. copy, listingJson, _contentJson and
 * _applyContent are built on that pair, so a member missing from either side is lost in them as
 * well as in storage. Boxes and windows are matched by index, and boxLooks uses the same index as
 * a text key, so a change to the box list has to carry through to both.
 */
#include "app/models/live/live_scene.h"

#include "app/models/live/live_ids.h"
#include "app/utils/app_logger.h"
#include "app/utils/tolerant_clamp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace jsonread;

namespace {

// Stands for a missing z so that boxes with one sort below boxes without.
constexpr int kLiveSceneNoZ = 1048576;

// Keeps the first occurrence of a text and drops later repeats, so ["a","b","a"] gives a, b.
// Comparison happens after textForm, so two elements with the same text form count as one.
QStringList liveSceneTextSet(const Json& map, std::string_view key)
{
    QStringList out;
    if (const Json* list = optList(map, key)) {
        for (const Json& e : *list) {
            const QString text = textForm(&e);
            if (!out.contains(text))
                out.push_back(text);
        }
    }
    return out;
}

Json liveSceneTextList(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& t : texts)
        list.push_back(ss(t));
    return list;
}

// Reads the map elements of a list with the element's own reader, other elements
// dropped; a failing element names its index.
template<class T, class F>
std::vector<T> liveSceneMapList(const Json& map, std::string_view key, F&& read)
{
    std::vector<T> out;
    if (const Json* list = optList(map, key)) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& e = (*list)[i];
            if (e.is_object())
                out.push_back(within(indexed(key, i), [&] { return read(e); }));
        }
    }
    return out;
}

// Returns the text as stored, surrounding spaces included; trimming only decides whether it is
// blank. A blank text reads as nothing, so "  " and a missing key give the same result.
std::optional<QString> liveSceneTrimmedText(const Json& map, std::string_view key)
{
    std::optional<QString> text = optString(map, key);
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// Copies the map out, so the scene owns its value and does not depend on the document it was read
// from.
std::optional<Json> liveSceneOptMap(const Json& map, std::string_view key)
{
    if (const Json* v = optMap(map, key))
        return *v;
    return std::nullopt;
}

// Only a JSON true counts. A missing key, a number such as 1 or the text "true" all read as false,
// without failing the read.
bool liveSceneIsTrue(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

// Three cases: no value gives the default "color", an empty text or "none" gives no cover, and
// other text is kept as it is. Because a missing key means "color", toJson has to write "none"
// explicitly for a scene without a cover.
std::optional<QString> liveSceneCoverType(const Json& map)
{
    const Json* v = find(map, "coverType");
    if (!v)
        return QStringLiteral("color");
    const QString text = textForm(v);
    if (text.isEmpty() || text == QLatin1String("none"))
        return std::nullopt;
    return text;
}

} // namespace

// Windows passed in are taken as they are, without comparing their count to the layout; fromJson
// sizes its list before calling. The "mic1" entry is meant for new scenes, so a reader that fills
// audios itself must clear it first.
LiveScene::LiveScene(QString id_, QString name_, SceneLayout layout_, std::optional<Windows> windows_)
    : id(std::move(id_))
    , name(std::move(name_))
    , layout(layout_)
    , windows(windows_ ? std::move(*windows_) : Windows(static_cast<std::size_t>(layoutWindowCount(layout_))))
    , audios{LiveSceneAudio::presetRef(QStringLiteral("mic1"))}
{
}

// Strict keys (a present value of another kind fails the read): the lists windows,
// texts, tables, audios, stickers, hiddenAds, presetOff and hiddenLayers; the maps
// frameStudio and altContent; the texts id, name, bgImage, thumbPath, blankFrameId,
// framePath, frameSrcPath, coverPath and autoSwitchTo; the numbers padL..padB, bgColor,
// coverColor, coverDurMs and autoSwitchSec; the flag cameraFront. Everything else is
// read leniently.
LiveScene LiveScene::fromJson(const Json& map)
{
    requireMap(map, "scene");
    // The const operator[] may only be used on a key that exists, hence the contains test here and
    // for the other optional values below. Without the key, a null goes to the reader instead.
    const SceneLayout preset = sceneLayoutByName(map.contains("layout") ? map["layout"] : Json());

    Windows wins;
    if (const Json* list = optList(map, "windows")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            // An element that is not a map becomes an empty window instead of being dropped,
            // because later windows would otherwise slide into the wrong boxes.
            const Json& e = (*list)[i];
            if (e.is_object())
                wins.emplace_back(within(indexed("windows", i), [&] { return LiveSource::fromJson(e); }));
            else
                wins.emplace_back(std::nullopt);
        }
    }

    // Nothing here means the preset's boxes are used; an empty list means custom boxes of which
    // there are none. A value that is not a list is ignored and leaves the preset in charge.
    std::optional<std::vector<SceneRect>> rects;
    if (const Json* v = find(map, "customRects"); v && v->is_array()) {
        rects.emplace();
        for (std::size_t i = 0; i < v->size(); ++i) {
            if ((*v)[i].is_object())
                rects->push_back(within(indexed("customRects", i), [&] { return SceneRect::fromJson((*v)[i]); }));
        }
    }
    // The box count decides the number of windows: surplus windows are dropped and missing ones
    // become empty. With three customRects and five stored windows, the first three windows stay.
    const std::size_t boxes = rects ? rects->size() : static_cast<std::size_t>(layoutWindowCount(preset));
    wins.resize(boxes);

    // A stored id is kept, which is why copy() gives the same id. LiveIds::next() is called only
    // when the map has none.
    std::optional<QString> storedId = optString(map, "id");
    LiveScene s(storedId ? *storedId : LiveIds::next(), string(map, "name", QStringLiteral("Scene")), preset,
                std::move(wins));
    s.customRects = std::move(rects);
    s.padL = real(map, "padL", 0);
    s.padR = real(map, "padR", 0);
    s.padT = real(map, "padT", 0);
    s.padB = real(map, "padB", 0);
    s.bgColor = integer(map, "bgColor", 0);
    s.bgImagePath = optString(map, "bgImage");
    s.texts = liveSceneMapList<LiveText>(map, "texts", [](const Json& e) { return LiveText::fromJson(e); });
    s.thumbPath = liveSceneTrimmedText(map, "thumbPath");
    s.blankFrameId = liveSceneTrimmedText(map, "blankFrameId");
    s.framePath = optString(map, "framePath");
    s.frameSrcPath = optString(map, "frameSrcPath");
    s.frameStudio = liveSceneOptMap(map, "frameStudio");
    // Has three states: a missing key leaves the member unset, which is different from a stored
    // false. toJson therefore writes both true and false and omits only the unset state.
    if (const Json* v = find(map, "cameraFront")) {
        if (!v->is_boolean())
            throw JsonReadError("cameraFront", std::string("expected a flag, found ") + kindName(*v));
        s.cameraFront = v->get<bool>();
    }
    s.coverType = liveSceneCoverType(map);
    // The default does not fit a signed 32-bit int, so colors are read and stored as 64-bit
    // integers.
    s.coverColor = integer(map, "coverColor", 0xFFD32F2F);
    s.coverPath = optString(map, "coverPath");
    s.coverDurMs = int32(map, "coverDurMs", 1500);

    s.boxesEditable = liveSceneIsTrue(map, "boxesEditable");
    s.hiddenAds = liveSceneTextSet(map, "hiddenAds");
    s.presetOff = liveSceneTextSet(map, "presetOff");
    s.hiddenLayers = liveSceneTextSet(map, "hiddenLayers");
    s.adsOff = liveSceneIsTrue(map, "adsOff");
    s.coverChroma = liveSceneIsTrue(map, "coverChroma");
    s.frameLocked = liveSceneIsTrue(map, "frameLocked");
    s.oriPortrait = liveSceneIsTrue(map, "oriPortrait");
    // The cover sound is on unless the key holds a JSON false, the reverse of the flags read
    // above. toJson accordingly writes this key only when the sound is off.
    const Json* coverSound = find(map, "coverSound");
    s.coverSound = !(coverSound && coverSound->is_boolean() && !coverSound->get<bool>());
    s.tables = liveSceneMapList<LiveTable>(map, "tables", [](const Json& e) { return LiveTable::fromJson(e); });
    // Removes the "mic1" entry set by the constructor. toJson leaves out an empty audio list, so
    // without this a scene whose channels were all removed would get "mic1" back on the next read.
    s.audios.clear();
    for (LiveSceneAudio& a :
         liveSceneMapList<LiveSceneAudio>(map, "audios", [](const Json& e) { return LiveSceneAudio::fromJson(e); })) {
        // Entries that parse but are not valid are dropped quietly, while an entry whose read
        // throws fails the whole scene.
        if (a.isValid())
            s.audios.push_back(std::move(a));
    }
    s.layerPos = _layerPosFromJson(map.contains("layerPos") ? map["layerPos"] : Json());
    if (const Json* v = find(map, "coverStudio"); v && v->is_object())
        s.coverStudio = *v;
    s.frameRect = _frameRectFromJson(map.contains("frameRect") ? map["frameRect"] : Json());
    s.hotkey = LiveHotkey::fromJson(map.contains("hotkey") ? map["hotkey"] : Json());
    s.autoSwitchSec = int32(map, "autoSwitchSec", 0);
    s.autoSwitchTo = optString(map, "autoSwitchTo");
    s.boxLooks = _boxLooksFromJson(map.contains("boxLooks") ? map["boxLooks"] : Json());
    s.stickers = liveSceneMapList<StickerItem>(map, "stickers", [](const Json& e) { return StickerItem::fromJson(e); });
    s.altContent = liveSceneOptMap(map, "altContent");
    return s;
}

// Writes optional members only when they differ from what fromJson assumes for a missing key. The
// two must agree: changing a default in one place alone would change scenes on their next read.
Json LiveScene::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    m["name"] = ss(name);
    m["layout"] = sceneLayoutName(layout);
    Json wins = Json::array();
    // Empty windows are written as null to hold their place, so the positions still match the
    // boxes when read back.
    for (const auto& w : windows)
        wins.push_back(w ? w->toJson() : Json());
    m["windows"] = std::move(wins);
    if (thumbPath)
        m["thumbPath"] = ss(*thumbPath);
    if (blankFrameId)
        m["blankFrameId"] = ss(*blankFrameId);
    if (padL != 0)
        m["padL"] = padL;
    if (padR != 0)
        m["padR"] = padR;
    if (padT != 0)
        m["padT"] = padT;
    if (padB != 0)
        m["padB"] = padB;
    if (bgColor != 0)
        m["bgColor"] = bgColor;
    if (bgImagePath)
        m["bgImage"] = ss(*bgImagePath);
    if (!texts.empty()) {
        Json list = Json::array();
        for (const LiveText& t : texts)
            list.push_back(t.toJson());
        m["texts"] = std::move(list);
    }
    if (!tables.empty()) {
        Json list = Json::array();
        for (const LiveTable& t : tables)
            list.push_back(t.toJson());
        m["tables"] = std::move(list);
    }
    if (boxesEditable)
        m["boxesEditable"] = true;
    // Tests whether the list is set, not whether it has elements: an empty custom list must
    // survive, since a missing key would bring the preset's boxes back.
    if (customRects) {
        Json list = Json::array();
        for (const SceneRect& r : *customRects)
            list.push_back(r.toJson());
        m["customRects"] = std::move(list);
    }
    if (framePath)
        m["framePath"] = ss(*framePath);
    if (frameSrcPath)
        m["frameSrcPath"] = ss(*frameSrcPath);
    if (frameStudio)
        m["frameStudio"] = *frameStudio;
    if (frameRect) {
        Json list = Json::array();
        for (double d : *frameRect)
            list.push_back(d);
        m["frameRect"] = std::move(list);
    }
    if (frameLocked)
        m["frameLocked"] = true;
    if (cameraFront)
        m["cameraFront"] = *cameraFront;
    m["coverType"] = coverType ? ss(*coverType) : std::string("none");
    m["coverColor"] = coverColor;
    if (coverPath)
        m["coverPath"] = ss(*coverPath);
    m["coverDurMs"] = coverDurMs;
    if (coverChroma)
        m["coverChroma"] = true;
    if (coverStudio)
        m["coverStudio"] = *coverStudio;
    if (!coverSound)
        m["coverSound"] = false;
    if (!hiddenAds.isEmpty())
        m["hiddenAds"] = liveSceneTextList(hiddenAds);
    if (adsOff)
        m["adsOff"] = true;
    if (!presetOff.isEmpty())
        m["presetOff"] = liveSceneTextList(presetOff);
    if (!audios.empty()) {
        Json list = Json::array();
        for (const LiveSceneAudio& a : audios)
            list.push_back(a.toJson());
        m["audios"] = std::move(list);
    }
    if (!layerPos.empty())
        m["layerPos"] = layerPos;
    if (hotkey)
        m["hotkey"] = hotkey->toJson();
    // Zero and negative values are left out and read back as 0.
    if (autoSwitchSec > 0)
        m["autoSwitchSec"] = autoSwitchSec;
    if (!hiddenLayers.isEmpty())
        m["hiddenLayers"] = liveSceneTextList(hiddenLayers);
    if (autoSwitchTo)
        m["autoSwitchTo"] = ss(*autoSwitchTo);
    if (!boxLooks.empty())
        m["boxLooks"] = boxLooks;
    if (!stickers.empty()) {
        Json list = Json::array();
        for (const StickerItem& st : stickers)
            list.push_back(st.toJson());
        m["stickers"] = std::move(list);
    }
    if (oriPortrait)
        m["oriPortrait"] = true;
    if (altContent)
        m["altContent"] = *altContent;
    return m;
}

Json LiveScene::listingJson() const
{
    Json m = toJson();
    // Removes the geometry but leaves the other keys of a box, so a change to those still shows up
    // in the listing.
    if (auto it = m.find("customRects"); it != m.end() && it->is_array())
        for (Json& rect : *it)
            for (const char* k : {"x", "y", "w", "h"})
                rect.erase(k);
    // The first entry is the order for portrait false, the second for portrait true. Both are
    // computed from the scene's real rectangles, not from the stripped JSON, so a resize that
    // changes the area ranking still changes the listing.
    m["drawOrder"] = Json::array({drawOrder(false), drawOrder(true)});
    return m;
}

// The copy follows the reader's rules rather than duplicating members: windows is resized to the
// box count, invalid audio entries disappear and a blank thumbPath becomes unset.
LiveScene LiveScene::copy() const
{
    return fromJson(toJson());
}

// The id and name belong to the receiving scene, and _applyContent puts that scene's own in.
// Taking altContent out keeps one orientation's content from carrying another inside it.
Json LiveScene::_contentJson() const
{
    Json m = toJson();
    for (const char* key : {"id", "name", "altContent", "oriPortrait"})
        m.erase(key);
    return m;
}

// The whole content is read into a separate scene before the first assignment, so a JsonReadError
// leaves this scene unchanged. Members not assigned below keep their values; a new member that
// belongs to one orientation needs its own line here.
void LiveScene::_applyContent(const Json& content)
{
    // Content that is not a map counts as an empty one, so the members below take the reader's
    // defaults. Supplying the own id also keeps fromJson from drawing a new one.
    Json own = content.is_object() ? content : Json::object();
    own["id"] = ss(id);
    own["name"] = ss(name);
    LiveScene other = fromJson(own);
    layout = other.layout;
    windows = std::move(other.windows);
    padL = other.padL;
    padR = other.padR;
    padT = other.padT;
    padB = other.padB;
    bgColor = other.bgColor;
    bgImagePath = std::move(other.bgImagePath);
    texts = std::move(other.texts);
    customRects = std::move(other.customRects);
    boxesEditable = other.boxesEditable;
    framePath = std::move(other.framePath);
    frameSrcPath = std::move(other.frameSrcPath);
    frameStudio = std::move(other.frameStudio);
    frameRect = std::move(other.frameRect);
    frameLocked = other.frameLocked;
    cameraFront = other.cameraFront;
    coverType = std::move(other.coverType);
    coverColor = other.coverColor;
    coverPath = std::move(other.coverPath);
    coverDurMs = other.coverDurMs;
    coverChroma = other.coverChroma;
    coverStudio = std::move(other.coverStudio);
    coverSound = other.coverSound;
    layerPos = std::move(other.layerPos);
    stickers = std::move(other.stickers);
    boxLooks = std::move(other.boxLooks);
}

// Keeps only numbers, converted to double, and drops a layer left with none:
// {"a":{"x":1,"t":"q"},"b":{}} becomes {"a":{"x":1.0}}.
Json LiveScene::_layerPosFromJson(const Json& value)
{
    Json out = Json::object();
    if (!value.is_object())
        return out;
    for (const auto& [key, inner] : value.items()) {
        if (!inner.is_object())
            continue;
        Json values = Json::object();
        for (const auto& [k, v] : inner.items()) {
            if (v.is_number())
                values[k] = v.get<double>();
        }
        if (!values.empty())
            out[key] = std::move(values);
    }
    return out;
}

// Only the shape of the values is checked. Keys pass unchecked, and one that is not a decimal
// number stays until removeBox renumbers the looks.
Json LiveScene::_boxLooksFromJson(const Json& value)
{
    Json out = Json::object();
    if (!value.is_object())
        return out;
    for (const auto& [key, inner] : value.items()) {
        if (inner.is_object())
            out[key] = inner;
    }
    return out;
}

// All or nothing: the list needs exactly four numbers with a width and height above zero, while x
// and y may be negative. For example [0, 0, 1, 0] gives nothing because the height is zero.
std::optional<std::vector<double>> LiveScene::_frameRectFromJson(const Json& value)
{
    if (!value.is_array() || value.size() != 4)
        return std::nullopt;
    std::vector<double> rect;
    // NaN marks an element that is not a number, so the loop below rejects the whole rectangle.
    for (const Json& e : value)
        rect.push_back(e.is_number() ? e.get<double>() : std::nan(""));
    for (double d : rect) {
        if (std::isnan(d))
            return std::nullopt;
    }
    if (!(rect[2] > 0) || !(rect[3] > 0))
        return std::nullopt;
    return rect;
}

int LiveScene::addBox()
{
    if (!customRects)
        customRects.emplace();
    const int n = static_cast<int>(customRects->size());
    // Steps the corner by 0.04 and starts over after five boxes: box 0 sits at 0.33, box 4 at
    // 0.49, box 5 at 0.33 again. The upper limit 0.66 is 1 minus the box size 0.34, which keeps
    // the box inside the scene.
    const double at = tolerantClamp((n % 5) * 0.04 + 0.33, 0.0, 0.66);
    SceneRect r;
    r.x = at;
    r.y = at;
    r.w = 0.34;
    r.h = 0.34;
    r.userAdded = true;
    customRects->push_back(r);
    windows.emplace_back(std::nullopt);
    return n;
}

// Works on custom boxes only; with preset boxes or an index out of range nothing happens. The
// rectangle, its window and its look go together, or the remaining boxes would show the wrong
// source or look.
void LiveScene::removeBox(int index)
{
    if (!customRects || index < 0 || index >= static_cast<int>(customRects->size()))
        return;
    customRects->erase(customRects->begin() + index);
    if (index < static_cast<int>(windows.size()))
        windows.erase(windows.begin() + index);
    if (boxLooks.empty())
        return;
    // Looks above the removed box move down by one. Removing box 1 from the keys "0", "1", "3"
    // leaves "0" and "2". Keys that are not integers are dropped here.
    Json rekeyed = Json::object();
    for (const auto& [key, look] : boxLooks.items()) {
        bool ok = false;
        const int k = QString::fromStdString(key).toInt(&ok);
        if (!ok || k == index)
            continue;
        rekeyed[std::to_string(k > index ? k - 1 : k)] = look;
    }
    boxLooks = std::move(rekeyed);
}

// An empty window or an index out of range is ignored. Turning a window on silences the other
// windows of type video whatever its own type is; windows of other types keep their sound. Turning
// one off touches nothing else.
void LiveScene::setWindowAudio(int index, bool on)
{
    if (index < 0 || index >= static_cast<int>(windows.size()) || !windows[static_cast<std::size_t>(index)])
        return;
    windows[static_cast<std::size_t>(index)]->audioOn = on;
    if (!on)
        return;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (static_cast<int>(i) != index && windows[i] && windows[i]->type == LiveSourceType::video)
            windows[i]->audioOn = false;
    }
}

// Counts video and network windows together. exceptWindow leaves one window out of the count, for
// instance one whose source is about to be replaced.
int LiveScene::videoCount(std::optional<int> exceptWindow) const
{
    int n = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (exceptWindow && *exceptWindow == static_cast<int>(i))
            continue;
        if (windows[i] && (windows[i]->type == LiveSourceType::video || windows[i]->type == LiveSourceType::network))
            ++n;
    }
    return n;
}

// The pointer refers into tables, so adding or removing tables can invalidate it. No id or an
// unknown id gives null.
LiveTable* LiveScene::tableById(const std::optional<QString>& tableId)
{
    if (!tableId)
        return nullptr;
    for (LiveTable& t : tables) {
        if (t.id == *tableId)
            return &t;
    }
    return nullptr;
}

void LiveScene::removeTable(const LiveTable& table)
{
    // Erasing from tables may move or destroy the object the reference points to, so the
    // comparisons use a copy of the id.
    const QString tid = table.id;   // the table may live in this scene's list
    std::erase_if(texts, [&](const LiveText& t) { return t.tableId == tid; });
    std::erase_if(tables, [&](const LiveTable& t) { return t.id == tid; });
}

bool LiveScene::hasFrame() const
{
    return framePath && !framePath->isEmpty();
}

// The frame is cleared only when custom boxes were in use; going from one preset to another keeps
// it. Texts that are not locked stay in both cases.
void LiveScene::setLayout(SceneLayout preset)
{
    if (customRects) {
        framePath.reset();
        frameSrcPath.reset();
        frameStudio.reset();
        frameRect.reset();
        frameLocked = false;
        std::erase_if(texts, [](const LiveText& t) { return t.locked; });
    }
    customRects.reset();
    boxesEditable = false;
    // Sources keep their index as far as the new preset has boxes; those beyond it are discarded,
    // and added boxes start empty.
    windows.resize(static_cast<std::size_t>(layoutWindowCount(preset)));
    layout = preset;
}

// With custom boxes the result refers to the scene's own list, so it must not be held across a
// change to customRects.
const std::vector<SceneRect>& LiveScene::baseRects(bool portrait) const
{
    return customRects ? *customRects : layoutRects(layout, portrait);
}

// Scales the boxes into the area left by the padding. With padL and padR at 0.1, u is 0.8, and a
// box with x 0.5 and w 0.5 lands at x 0.5 with w 0.4. The lower limit 0.05 keeps the area from
// vanishing or turning negative when the paddings add up to 1 or more. Only the geometry is filled
// in; kind and z have to be read from baseRects.
std::vector<SceneRect> LiveScene::effectiveRects(bool portrait) const
{
    const double u = tolerantClamp(1 - padL - padR, 0.05, 1.0);
    const double v = tolerantClamp(1 - padT - padB, 0.05, 1.0);
    std::vector<SceneRect> out;
    for (const SceneRect& b : baseRects(portrait)) {
        SceneRect r;
        r.x = padL + b.x * u;
        r.y = padT + b.y * v;
        r.w = b.w * u;
        r.h = b.h * v;
        out.push_back(r);
    }
    return out;
}

// Large boxes come first so that smaller ones are drawn over them. With areas 0.2, 0.5, 0.3 and no
// z the order is 1, 2, 0; giving box 0 a z of 1 makes it 0, 1, 2.
std::vector<int> LiveScene::drawOrder(bool portrait) const
{
    const std::vector<SceneRect>& rects = baseRects(portrait);
    std::vector<int> sources;
    std::vector<int> stickerBoxes;
    bool anyZ = false;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        (rects[i].kind == QLatin1String("sticker") ? stickerBoxes : sources).push_back(static_cast<int>(i));
        // One z in either group switches on the z sort for both groups.
        anyZ = anyZ || rects[i].z.has_value();
    }
    const auto area = [&](int i) { return rects[static_cast<std::size_t>(i)].w * rects[static_cast<std::size_t>(i)].h; };
    const auto bigFirst = [&](int a, int b) { return area(a) > area(b); };
    const auto zOf = [&](int i) { return rects[static_cast<std::size_t>(i)].z.value_or(kLiveSceneNoZ); };
    for (std::vector<int>* group : {&sources, &stickerBoxes}) {
        // Stable sorts over index order: equal keys keep index order; equal z values
        // fall back to the area rule.
        std::stable_sort(group->begin(), group->end(), bigFirst);
        if (anyZ)
            std::stable_sort(group->begin(), group->end(), [&](int a, int b) { return zOf(a) < zOf(b); });
    }
    // Stickers are appended after sorting, so even a sticker with a low z is drawn above the
    // source boxes.
    sources.insert(sources.end(), stickerBoxes.begin(), stickerBoxes.end());
    return sources;
}

LiveScenes::LiveScenes(std::vector<LiveScene> scenes_, int active_)
    : scenes(std::move(scenes_))
    , active(active_)
{
}

// Problems with the document as a whole go through fail and return an empty list, while a
// JsonReadError inside one scene costs only that scene. Empty text is a valid empty list and is
// not marked as failed.
LiveScenes::Decoded LiveScenes::decode(const QString& text)
{
    Decoded out;
    if (text.isEmpty())
        return out;
    const auto fail = [&](const QString& why) {
        AppLogger::warn(QStringLiteral("LiveScenes"), QStringLiteral("scene list not read: ") + why);
        Decoded failed;
        failed.failed = true;
        failed.error = why;
        return failed;
    };
    Json doc;
    try {
        doc = parseDocument(text.toStdString());
    } catch (const JsonReadError& e) {
        return fail(qs(e.what()));
    }
    if (!doc.is_object())
        return fail(QStringLiteral("the text is not a JSON object"));
    // A missing list is accepted and gives no scenes; only a value of another kind is a failure.
    const Json* list = find(doc, "scenes");
    if (list && !list->is_array())
        return fail(QStringLiteral("scenes is not a list"));
    const Json* activeValue = find(doc, "active");
    if (activeValue && !activeValue->is_number_integer())
        return fail(QStringLiteral("active is not an integer"));
    std::int64_t active = activeValue ? activeValue->get<std::int64_t>() : 0;

    if (list) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            // The try sits inside the loop so that the scenes after a bad one are still read. The
            // recorded index is the position in the stored list, which the adjustment of active
            // below relies on.
            try {
                out.list.scenes.push_back(LiveScene::fromJson((*list)[i]));
            } catch (const JsonReadError& e) {
                out.skipped.push_back(static_cast<int>(i));
                AppLogger::warn(QStringLiteral("LiveScenes"),
                                QStringLiteral("scene %1 skipped: %2").arg(i).arg(qs(e.what())));
            }
        }
    }
    // The active index counts stored scenes; it moves with the scenes skipped before it
    // and falls back to the first scene when its own was skipped.
    if (std::find(out.skipped.begin(), out.skipped.end(), active) != out.skipped.end())
        active = 0;
    else
        active -= std::count_if(out.skipped.begin(), out.skipped.end(), [&](int i) { return i < active; });
    // With stored index 3 and scene 1 skipped, active is now 2. A stored index that is negative or
    // past the end falls back to 0, which is also the value for an empty list, so check that
    // scenes has elements before using it.
    if (active < 0 || active >= static_cast<std::int64_t>(out.list.scenes.size()))
        active = 0;
    out.list.active = static_cast<int>(active);
    return out;
}

// The saved index counts the scenes as they are in the list now, so scenes skipped by decode are
// absent from the result and no longer affect it.
Json LiveScenes::toJson() const
{
    Json m = Json::object();
    m["active"] = active;
    Json list = Json::array();
    for (const LiveScene& s : scenes)
        list.push_back(s.toJson());
    m["scenes"] = std::move(list);
    return m;
}
