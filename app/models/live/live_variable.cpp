/*
 * Manages a set of named, typed variables: seeds it with built-in ones and their sample values,
 * reads and writes it as JSON, and finds or invents names. fresh and decode both finish in
 * _seedSystem, which adds missing built-in variables and puts them first in a fixed order. The
 * sampleWords flag set there is saved by toJson and tells a later decode whether empty built-in
 * variables should still receive sample words.
 */
#include "app/models/live/live_variable.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

struct LiveSystemVar {
    const char* name;
    LiveVarType type;
    std::vector<const char*> samples;
};

// The order of this list is also the order of the variables after seeding, because liveSeedRank
// returns the index. The image, video and audio-video entries have no samples and so start without
// values.
const std::vector<LiveSystemVar>& liveSystemVars()
{
    using T = LiveVarType;
    static const std::vector<LiveSystemVar> vars = {
        {"slug", T::singleLine, {"Story slug here"}},
        {"headline", T::singleLine, {"Headline goes here", "Second headline goes here"}},
        {"breaking_title", T::singleLine, {"Breaking title here"}},
        {"topband", T::singleLine, {"Top band text here", "Second top band line here"}},
        {"location", T::singleLine, {"Location here"}},
        {"script", T::multiLine, {"Script text goes here. Type the full story in this box."}},
        {"counting", T::singleLine, {"Counting text here"}},
        {"ticker", T::singleLine, {"Ticker line one here", "Ticker line two here", "Ticker line three here"}},
        {"scroll", T::singleLine, {"Scroll text runs here"}},
        {"speed_news_text", T::singleLine, {"Speed news line one", "Speed news line two"}},
        {"reporter_name", T::singleLine, {"Reporter Name"}},
        {"reporter_photo", T::image, {}},
        {"panel_name", T::singleLine, {"Panel Guest Name"}},
        {"phono_name", T::singleLine, {"Phone Guest Name"}},
        {"phono_photo", T::image, {}},
        {"voiceover", T::audioVideo, {}},
        {"image_gallery", T::image, {}},
        {"video_1", T::video, {}},
        {"video_2", T::video, {}},
        {"video_3", T::video, {}},
        {"visual_name_1", T::singleLine, {"Visual name one"}},
        {"visual_name_2", T::singleLine, {"Visual name two"}},
        {"visual_name_3", T::singleLine, {"Visual name three"}},
        {"byte_1", T::video, {}},
        {"byte_2", T::video, {}},
        {"byte_3", T::video, {}},
        {"byte_name_1", T::singleLine, {"Byte name one"}},
        {"byte_name_2", T::singleLine, {"Byte name two"}},
        {"byte_name_3", T::singleLine, {"Byte name three"}},
    };
    return vars;
}

QStringList liveSampleList(const LiveSystemVar& v)
{
    QStringList out;
    for (const char* s : v.samples)
        out << QString::fromUtf8(s);
    return out;
}

// Position in the seed list of an exact system name; user names rank after all of them.
int liveSeedRank(const QString& name)
{
    const auto& vars = liveSystemVars();
    for (std::size_t i = 0; i < vars.size(); ++i) {
        // This match respects case, unlike byName: "Slug" ranks with the user names although
        // byName finds it for "slug".
        if (name == QLatin1String(vars[i].name))
            return int(i);
    }
    // 1048576 lies far above any index in the list. All user names share it, so the stable sort
    // keeps them in their order.
    return 1 << 20;
}

// Indexed by the enum's value, so the order must match LiveVarType. A new type needs a name here
// and a higher loop bound in liveVarTypeFromName. These names are what toJson saves, so changing
// one makes stored records read as singleLine.
const char* const kLiveVarTypeNames[] = {"single", "multi", "image", "video", "av"};

} // namespace

QString liveVarTypeName(LiveVarType type)
{
    return QString::fromLatin1(kLiveVarTypeNames[int(type)]);
}

// The match is exact, so "Video" or an unknown name gives singleLine instead of an error.
LiveVarType liveVarTypeFromName(const QString& name)
{
    for (int i = 0; i < 5; ++i) {
        if (name == QLatin1String(kLiveVarTypeNames[i]))
            return LiveVarType(i);
    }
    return LiveVarType::singleLine;
}

LiveVariable::LiveVariable(QString name_, LiveVarType type_, bool system_, QStringList values_)
    : name(std::move(name_)), type(type_), values(std::move(values_)), system(system_)
{
}

// A JsonReadError raised in here costs only this one record when the call comes from decode, which
// catches it and goes on.
LiveVariable LiveVariable::fromJson(const Json& map)
{
    jsonread::requireMap(map, "variable");
    LiveVariable v;
    v.name = jsonread::textForm(jsonread::find(map, "name"));
    if (const auto type = jsonread::optString(map, "type"))
        v.type = liveVarTypeFromName(*type);
    if (const Json* list = jsonread::optList(map, "values")) {
        for (const Json& item : *list)
            v.values << jsonread::textForm(&item);
    }
    v.system = jsonread::flag(map, "system", false);
    return v;
}

Json LiveVariable::toJson() const
{
    Json m = Json::object();
    m["name"] = jsonread::ss(name);
    m["type"] = jsonread::ss(liveVarTypeName(type));
    Json list = Json::array();
    for (const QString& value : values)
        list.push_back(jsonread::ss(value));
    m["values"] = std::move(list);
    if (system)
        m["system"] = true;
    return m;
}

// Blank values are dropped, the others keep their spaces: "" and " a " give only " a ".
// _seedSystem treats a variable as empty when this list is empty.
QStringList LiveVariable::filled() const
{
    QStringList out;
    for (const QString& value : values) {
        if (!value.trimmed().isEmpty())
            out << value;
    }
    return out;
}

LiveVariables LiveVariables::fresh()
{
    LiveVariables set;
    // The set is still empty, so every built-in variable is created with its samples and there is
    // nothing existing to fill.
    set._seedSystem(false);
    return set;
}

// fillEmpty matters only for variables that already exist; missing ones are created with their
// samples either way. The flag is set in both cases, so the next save records that samples were
// handed out.
void LiveVariables::_seedSystem(bool fillEmpty)
{
    sampleWords = true;
    for (const LiveSystemVar& sys : liveSystemVars()) {
        const QString name = QString::fromLatin1(sys.name);
        LiveVariable* found = byName(name);
        if (!found) {
            items.emplace_back(name, sys.type, true, liveSampleList(sys));
            continue;
        }
        // Only a variable marked as system is filled. A user variable named "ticker" keeps its
        // empty values, and because byName found it, no second one is added.
        if (fillEmpty && found->system && found->filled().isEmpty() && !sys.samples.empty())
            found->values = liveSampleList(sys);
    }
    // Stable: user variables keep the order the user gave them.
    std::stable_sort(items.begin(), items.end(), [](const LiveVariable& a, const LiveVariable& b) {
        return liveSeedRank(a.name) < liveSeedRank(b.name);
    });
}

// The result is seeded even when the input is unusable. A value that is not an object gives just
// the built-in variables without setting failed; an "items" that is not a list sets failed and
// error as well.
LiveVariables::Decoded LiveVariables::decode(const Json& value)
{
    Decoded out;
    bool storedSamples = false;
    if (value.is_object()) {
        const Json* items = jsonread::find(value, "items");
        if (items && !items->is_array()) {
            out.failed = true;
            out.error = QStringLiteral("items: expected a list, found %1")
                            .arg(QString::fromLatin1(jsonread::kindName(*items)));
        } else if (items) {
            for (std::size_t i = 0; i < items->size(); ++i) {
                const Json& item = (*items)[i];
                // Entries that are not objects, and records with an empty name further down, are
                // dropped without being listed in skipped.
                if (!item.is_object())
                    continue;
                try {
                    LiveVariable v = LiveVariable::fromJson(item);
                    if (!v.name.isEmpty())
                        out.set.items.push_back(std::move(v));
                } catch (const JsonReadError&) {
                    // This is the position in the stored list, not in the resulting set: if the
                    // second of three records cannot be read, skipped holds 1.
                    out.skipped.push_back(int(i));
                }
            }
        }
        const Json* flag = jsonread::find(value, "sampleWords");
        storedSamples = flag && flag->is_boolean() && flag->get<bool>();
    }
    // When samples were stored before, a built-in variable the user has emptied stays empty.
    // Without the flag, such variables get their sample words now.
    out.set._seedSystem(!storedSamples);
    return out;
}

Json LiveVariables::toJson() const
{
    Json m = Json::object();
    Json list = Json::array();
    for (const LiveVariable& v : items)
        list.push_back(v.toJson());
    m["items"] = std::move(list);
    if (sampleWords)
        m["sampleWords"] = true;
    return m;
}

LiveVariable* LiveVariables::byName(const QString& name)
{
    // The search lives in the const overload. Casting const away is allowed because this method
    // runs on a non-const set.
    return const_cast<LiveVariable*>(std::as_const(*this).byName(name));
}

const LiveVariable* LiveVariables::byName(const QString& name) const
{
    // An empty name finds nothing, even if an item without a name is in the set.
    if (name.isEmpty())
        return nullptr;
    for (const LiveVariable& v : items) {
        // Case is ignored and the first match wins, so "Slug" and "slug" lead to the same
        // variable.
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

bool LiveVariables::isElection(const QString& name)
{
    // The underscore is part of the test: "EL_seat" counts, "election" does not.
    return name.toLower().startsWith(QLatin1String("el_"));
}

// Returns copies, so changes to the list do not reach the set.
std::vector<LiveVariable> LiveVariables::desk() const
{
    std::vector<LiveVariable> out;
    for (const LiveVariable& v : items) {
        if (!isElection(v.name))
            out.push_back(v);
    }
    return out;
}

// Builds a name from a-z, digits and single underscores: " Top Band! " becomes "top_band". If that
// is taken, "top_band_2" is tried, then "top_band_3" and so on until one is free.
QString LiveVariables::freeName(const QString& wish) const
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9_]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString base = wish.trimmed().toLower();
    base.replace(other, QStringLiteral("_"));
    // Underscores from the wish can stand next to replaced ones: "a _b" becomes "a__b" and then
    // "a_b". After this at most one is left at each end, so removing a single character there is
    // enough.
    base.replace(underscores, QStringLiteral("_"));
    if (base.startsWith(QLatin1Char('_')))
        base.remove(0, 1);
    if (base.endsWith(QLatin1Char('_')))
        base.chop(1);
    // A wish without any a-z letter or digit, such as "!!!" or a word in another script, ends up
    // empty here.
    if (base.isEmpty())
        base = QStringLiteral("field");
    // A name starting with "el_" would be left out by desk(), so "el_seat" becomes "my_el_seat".
    // This comes before the search for a free name so that the final form is the one tested.
    if (isElection(base))
        base.prepend(QStringLiteral("my_"));
    if (!has(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('_') + QString::number(n);
        if (!has(candidate))
            return candidate;
    }
}

void LiveVariables::ensureSamples()
{
    // Seeding sets the flag, so a second call does nothing and text emptied in the meantime is not
    // filled again.
    if (!sampleWords)
        _seedSystem(true);
}
