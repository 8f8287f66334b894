/*
 * Turns the desk's layout preferences into one JSON text and back. apply() first makes sure the
 * text is a JSON object, then reads member by member through small helpers that yield nothing for
 * an absent or mistyped value, so the desk keeps what it held there. encode() writes the same
 * member names, and the two must be changed together. Ranges and choices are enforced on reading
 * only.
 */
#include "app/screens/live_studio/desk/studio_prefs.h"

#include "app/models/json_read.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/utils/json_reader.h"
#include "app/utils/tolerant_clamp.h"

#include <cmath>

namespace {
namespace studio_prefs_parts {

constexpr int kPrefsFadeMin = 100;
constexpr int kPrefsFadeMax = 5000;
constexpr int kPrefsPropsWMin = 240;
constexpr int kPrefsPropsWMax = 560;
constexpr int kPrefsBottomMin = 160;
constexpr int kPrefsBottomMax = 600;
constexpr int kPrefsDockMin = 120;
constexpr int kPrefsDockMax = 800;

// The pointer leads into `object` and is good only while that object lives unchanged; null means
// the member is absent.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void readBool(const Json& object, const char* key, bool& into)
{
    if (const Json* v = member(object, key); v && v->is_boolean())
        into = v->get<bool>();
}

// Clamped as a double before rounding, so a huge number cannot overflow the int: for fadeMs 1e300
// gives 5000, and for propsW 300.6 gives 301.
std::optional<int> readInt(const Json& object, const char* key, int lo, int hi)
{
    const Json* v = member(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d))
        return std::nullopt;
    return static_cast<int>(std::lround(tolerantClamp(d, static_cast<double>(lo), static_cast<double>(hi))));
}

// The match is exact, case included; an unknown word counts as absent.
std::optional<QString> readChoice(const Json& object, const char* key, std::initializer_list<const char*> choices)
{
    const Json* v = member(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(v->get<std::string>());
    for (const char* choice : choices) {
        if (text == QLatin1String(choice))
            return text;
    }
    return std::nullopt;
}

// "video" and "image" each go in, when missing, right after "media" (at the front
// without it), so the list reads media, video, image.
void migratePinned(QStringList& pinned)
{
    // indexOf gives -1 without "media", so the insert position becomes 0, the front. For media,
    // text it is 1: "video" goes in at 1 and "image" at 2, giving media, video, image, text.
    int at = static_cast<int>(pinned.indexOf(QStringLiteral("media"))) + 1;
    for (const QString& tool : {QStringLiteral("video"), QStringLiteral("image")}) {
        if (pinned.contains(tool)) {
            // A tool already pinned stays where it is, and the next one missing follows it.
            at = static_cast<int>(pinned.indexOf(tool)) + 1;
            continue;
        }
        pinned.insert(at, tool);
        ++at;
    }
}

} // namespace studio_prefs_parts
} // namespace

namespace spp = studio_prefs_parts;

// Both checks on the text come before the first write to `desk`, so a rejected text changes
// nothing. A blank text returns with `problem` empty, which tells nothing stored from unreadable.
StudioPrefs::Loaded StudioPrefs::apply(const QString& text, DeskState& desk)
{
    Loaded out;
    if (text.trimmed().isEmpty())
        return out;
    JsonReadFailure failure;
    const std::string bytes = text.toStdString();
    const std::optional<Json> read = readJson(bytes, kJsonMessageCap, &failure);
    if (!read) {
        out.problem = failure.reason;
        return out;
    }
    const Json& object = *read;
    if (!object.is_object()) {
        out.problem = QStringLiteral("not a JSON object");
        return out;
    }
    spp::readBool(object, "studio", desk.studioMode);
    spp::readBool(object, "grid", desk.showGrid);
    spp::readBool(object, "safe", desk.showSafe);
    spp::readBool(object, "snap", desk.snapOn);
    // Only 10 and 20 come out: 14 becomes 10, 15 becomes 20, and 99 is first held to 20.
    if (const auto q = spp::readInt(object, "quality", 10, 20))
        desk.quality = *q < 15 ? 10 : 20;
    if (const auto take = spp::readChoice(object, "take", {"cut", "fade", "cover"}))
        desk.take = *take;
    if (const auto fade = spp::readInt(object, "fadeMs", spp::kPrefsFadeMin, spp::kPrefsFadeMax))
        desk.fadeMs = *fade;
    if (const auto w = spp::readInt(object, "propsW", spp::kPrefsPropsWMin, spp::kPrefsPropsWMax))
        desk.propsW = *w;
    spp::readBool(object, "propsPin", desk.propsPin);
    spp::readBool(object, "pvCue", desk.pvCue);
    // Unlike the choices, any string is taken here, even an empty one.
    if (const Json* v = spp::member(object, "srcView"); v && v->is_string())
        desk.sourcesView = QString::fromStdString(v->get<std::string>());
    if (const auto h = spp::readInt(object, "layoutBottomH", spp::kPrefsBottomMin, spp::kPrefsBottomMax))
        desk.layoutBottomH = *h;
    if (const auto h = spp::readInt(object, "dockH", spp::kPrefsDockMin, spp::kPrefsDockMax))
        desk.dockH = *h;
    if (const auto view = spp::readChoice(object, "bottomView", {"panels", "timeline"}))
        desk.bottomView = *view;
    // An array replaces the whole list, so an empty one unpins everything; entries that are not
    // strings are skipped.
    if (const Json* v = spp::member(object, "pinnedTools"); v && v->is_array()) {
        QStringList pinned;
        for (const Json& entry : *v) {
            if (entry.is_string())
                pinned << QString::fromStdString(entry.get<std::string>());
        }
        desk.pinnedTools = pinned;
    }
    // Runs on the list now in `desk`, even when the text held no pinnedTools. At version 2 the
    // list is left alone, so a "video" the user unpinned does not come back.
    const Json* version = spp::member(object, "pinnedV");
    if (!version || !version->is_number() || version->get<double>() != kPinnedVersion)
        spp::migratePinned(desk.pinnedTools);
    spp::readBool(object, "takeSwap", desk.takeSwap);
    if (const auto layout = spp::readChoice(object, "monLayout", {"stage", "side"}))
        desk.monLayout = *layout;
    out.restored = true;
    return out;
}

QString StudioPrefs::encode(const DeskState& desk)
{
    Json out = Json::object();
    out["studio"] = desk.studioMode;
    out["grid"] = desk.showGrid;
    out["safe"] = desk.showSafe;
    out["snap"] = desk.snapOn;
    out["quality"] = desk.quality;
    out["take"] = desk.take.toStdString();
    out["fadeMs"] = desk.fadeMs;
    out["propsW"] = desk.propsW;
    out["propsPin"] = desk.propsPin;
    out["pvCue"] = desk.pvCue;
    out["srcView"] = desk.sourcesView.toStdString();
    out["layoutBottomH"] = desk.layoutBottomH;
    // Left out while unset, so loading the text does not turn an unset height into a number.
    if (desk.dockH)
        out["dockH"] = *desk.dockH;
    out["bottomView"] = desk.bottomView.toStdString();
    Json pinned = Json::array();
    for (const QString& tool : desk.pinnedTools)
        pinned.push_back(tool.toStdString());
    out["pinnedTools"] = pinned;
    // Marks the list as migrated, so the next apply() takes it as it stands.
    out["pinnedV"] = kPinnedVersion;
    out["takeSwap"] = desk.takeSwap;
    out["monLayout"] = desk.monLayout.toStdString();
    return QString::fromStdString(out.dump());
}
