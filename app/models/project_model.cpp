/*
 * Converts a project to its JSON map and back. Reading takes the steps list, or builds one step
 * from a single template, then fills each remaining field from its key or a fallback. Writing
 * leaves out many values that are unset, switched off or equal to the reader's fallback, so the
 * fallbacks in fromJson() and the conditions in toJson() form one contract and must be changed
 * together. parse() and copy() both go through fromJson(), so they share its checks and
 * normalisation.
 */
#include "app/models/project_model.h"

using namespace jsonread;

namespace {

// A missing key and text that is not a valid date both give the current time, so reading such a
// map twice can give two different dates. A value that is present but not text throws instead.
// Text with a zone is converted: "2024-01-01T10:00:00Z" becomes 12:00 on a machine two hours ahead
// of UTC.
QDateTime readDate(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (v && v->is_string()) {
        const QDateTime d = QDateTime::fromString(qs(v->get_ref<const std::string&>()), Qt::ISODateWithMs);
        if (d.isValid())
            return d.toLocalTime();
    } else if (v) {
        // This branch belongs to the outer test: it runs for a value that is not text, while text
        // that fails to parse falls through to the current time below.
        throw JsonReadError(std::string(key), std::string("expected text, got ") + kindName(*v));
    }
    return QDateTime::currentDateTime();
}

// Writes local time to the millisecond with no zone offset, for example 2024-03-05T14:07:09.250.
// readDate() takes text without an offset as local time, so the same clock reading comes back.
std::string writeDate(const QDateTime& d)
{
    return ss(d.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
}

// Returns an empty vector when optList() yields no list. Entries keep their stored order, and an
// exception from one entry ends the whole read, so no entry is silently skipped.
template<class T, class F>
std::vector<T> readList(const Json& map, std::string_view key, F read)
{
    std::vector<T> out;
    if (const Json* list = optList(map, key)) {
        for (std::size_t i = 0; i < list->size(); ++i)
            out.push_back(within(indexed(key, i), [&] { return read((*list)[i]); }));
    }
    return out;
}

} // namespace

ProjectModel::ProjectModel(QString id_, QString name_, QDateTime createdAt_, QDateTime modifiedAt_,
                           std::vector<StepData> steps_, double scrollHeight_, bool sizeLocked_)
    : id(std::move(id_))
    , name(std::move(name_))
    , createdAt(std::move(createdAt_))
    , modifiedAt(std::move(modifiedAt_))
    , steps(std::move(steps_))
    , scrollHeight(scrollHeight_)
    , sizeLocked(sizeLocked_)
{
}

// The steps are read first because the constructor takes them together with the identity, the
// dates, scrollHeight and sizeLocked. The other fields are assigned to the finished object
// afterwards, which replaces their member initialisers with the fallbacks given here.
ProjectModel ProjectModel::fromJson(const Json& map)
{
    requireMap(map, "project");

    // 1. Steps, or the older single-template form.
    std::vector<StepData> steps;
    // The presence of the key decides the form, not its content. An empty list is accepted and
    // gives a project without steps, while a "steps" value that is not a list throws, even when
    // "templateSource" is there too.
    if (map.contains("steps")) {
        // The const subscript needs the key to exist; the contains() test above guarantees that.
        const Json& list = map["steps"];
        if (!list.is_array())
            throw JsonReadError("steps", std::string("expected a list, got ") + kindName(list));
        steps.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            steps.push_back(within(indexed("steps", i), [&] { return StepData::fromJson(list[i]); }));
    } else {
        const Json* source = find(map, "templateSource");
        if (!source)
            throw JsonReadError("", "not a project: neither \"steps\" nor \"templateSource\" is present");
        if (!source->is_object())
            throw JsonReadError("templateSource", std::string("expected a map, got ") + kindName(*source));
        TemplateModel templ = within("templateSource", [&] { return TemplateModel::fromJson(*source); });
        // The input states have to be applied while templ is still owned here, since it is moved
        // into the step below.
        StepData::applyInputStates(templ, find(map, "inputStates"));
        // The template's own id is the fallback, and a stored "templateId" wins over it. It is
        // copied out before templ is moved.
        QString templateId = templ.id;
        if (auto t = optString(map, "templateId"))
            templateId = *t;
        // The step receives the raw source map as well as the model built from it; the input
        // states were applied to the model only, not to that map.
        steps.emplace_back(*source, std::move(templ), templateId);
    }

    // 2-4. Live frame, identity, dates.
    const bool liveFrame = flag(map, "liveFrame", false);
    auto frameExportPath = optString(map, "frameExportPath");
    std::optional<Json> frameStudioJson;
    if (const Json* f = optMap(map, "frameStudioJson"))
        frameStudioJson = *f;
    QString id = string(map, "id");
    QString name = string(map, "name");
    QDateTime createdAt = readDate(map, "createdAt");
    QDateTime modifiedAt = readDate(map, "modifiedAt");

    ProjectModel p(std::move(id), std::move(name), std::move(createdAt), std::move(modifiedAt), std::move(steps),
                   real(map, "scrollHeight", 45), flag(map, "sizeLocked", true));
    p.liveFrame = liveFrame;
    p.frameExportPath = std::move(frameExportPath);
    p.frameStudioJson = std::move(frameStudioJson);

    // 5-6. Scalars.
    p.scrollText = optString(map, "scrollText");
    p.scrollFontSize = real(map, "scrollFontSize", 20);
    p.scrollTextColor = colour(map, "scrollTextColor", 0xFFFFFFFFu);
    p.scrollBgColor = colour(map, "scrollBgColor", 0xFFF50000u);
    // The top byte is the alpha. A fully transparent ticker background is replaced by the opaque
    // default: 0x00123456 becomes 0xFFF50000, while 0x01123456 stays as it is. The exclusive band
    // has no such rule, and its own default is fully transparent.
    if ((p.scrollBgColor >> 24) == 0)
        p.scrollBgColor = 0xFFF50000u;
    p.scrollPosY = real(map, "scrollPosY", 0);
    p.scrollSpeed = real(map, "scrollSpeed", 100);
    p.scrollFontFamily = string(map, "scrollFontFamily", QStringLiteral("Poppins"));
    p.scrollBold = flag(map, "scrollBold", false);
    p.scrollItalic = flag(map, "scrollItalic", false);
    p.scrollStrokeEnabled = flag(map, "scrollStrokeEnabled", false);
    p.scrollStrokeColor = colour(map, "scrollStrokeColor", 0xFF000000u);
    p.scrollStrokeWidth = real(map, "scrollStrokeWidth", 2);
    p.scrollShadowEnabled = flag(map, "scrollShadowEnabled", false);
    p.scrollShadowColor = colour(map, "scrollShadowColor", 0x80000000u);
    p.scrollShadowBlur = real(map, "scrollShadowBlur", 4);
    p.scrollShadowDx = real(map, "scrollShadowDx", 2);
    p.scrollShadowDy = real(map, "scrollShadowDy", 2);
    p.scrollImagePath = optString(map, "scrollImagePath");
    p.scrollImagePosition = string(map, "scrollImagePosition", QStringLiteral("start"));
    p.scrollDirection = string(map, "scrollDirection", QStringLiteral("auto"));

    p.exclusiveText = optString(map, "exclusiveText");
    p.exclusiveFontSize = real(map, "exclusiveFontSize", 20);
    p.exclusiveTextColor = colour(map, "exclusiveTextColor", 0xFFFFFFFFu);
    p.exclusiveBgColor = colour(map, "exclusiveBgColor", 0x00000000u);
    p.exclusivePosY = real(map, "exclusivePosY", -1);
    p.exclusiveSpeed = real(map, "exclusiveSpeed", 100);
    p.exclusiveFontFamily = string(map, "exclusiveFontFamily", QStringLiteral("Poppins"));
    p.exclusiveBold = flag(map, "exclusiveBold", true);
    p.exclusiveItalic = flag(map, "exclusiveItalic", false);
    p.exclusiveOpacity = real(map, "exclusiveOpacity", 1);
    p.exclusiveImagePath = optString(map, "exclusiveImagePath");
    p.exclusiveImagePosition = string(map, "exclusiveImagePosition", QStringLiteral("start"));
    p.exclusiveDirection = string(map, "exclusiveDirection", QStringLiteral("auto"));

    p.timestampEnabled = flag(map, "timestampEnabled", false);
    p.timestampType = string(map, "timestampType", QStringLiteral("both"));
    p.timestampCustomText = string(map, "timestampCustomText");
    p.timestampDateFormat = string(map, "timestampDateFormat", QStringLiteral("dd/MM/yyyy"));
    p.timestampTimeFormat = string(map, "timestampTimeFormat", QStringLiteral("hh:mm a"));
    p.timestampSource = string(map, "timestampSource", QStringLiteral("current"));
    p.timestampCustomEpochMs = optInteger(map, "timestampCustomEpochMs");
    p.timestampRectColor = colour(map, "timestampRectColor", 0xCC000000u);
    p.timestampTextColor = colour(map, "timestampTextColor", 0xFFFFFFFFu);
    p.timestampFontFamily = string(map, "timestampFontFamily", QStringLiteral("Poppins"));
    p.timestampFontSize = real(map, "timestampFontSize", 28);
    p.timestampBold = flag(map, "timestampBold", true);
    p.timestampPosX = real(map, "timestampPosX", 0.15);
    p.timestampPosY = real(map, "timestampPosY", 0.9);
    p.timestampAlternateSec = real(map, "timestampAlternateSec", 3);

    // 7. Lists of the overlays and saved parts.
    p.lbandItems = readList<LBandItem>(map, "lbandItems", [](const Json& m) { return LBandItem::fromJson(m); });
    p.lbandType = string(map, "lbandType", QStringLiteral("lband"));
    p.lbandBannerPos = string(map, "lbandBannerPos", QStringLiteral("bottom"));
    p.lbandAdvanced = flag(map, "lbandAdvanced", false);
    p.lbandAnimate = flag(map, "lbandAnimate", true);
    p.lbandShrinkLogo = flag(map, "lbandShrinkLogo", false);

    // Width and height are read independently, so one can be set without the other.
    p.overrideWidth = optInt32(map, "overrideWidth");
    p.overrideHeight = optInt32(map, "overrideHeight");
    p.savedParts = readList<SavedVideoPart>(map, "savedParts", [](const Json& m) { return SavedVideoPart::fromJson(m); });
    p.reporterScript = optString(map, "reporterScript");

    // 8. The export thumbnail is the one lenient key: anything but a map reads as none.
    if (const Json* t = find(map, "exportThumbnail"); t && t->is_object())
        p.exportThumbnail = within("exportThumbnail", [&] { return VideoFileItem::fromJson(*t); });
    // Read whether or not a thumbnail was found, so the time survives without one.
    p.exportThumbnailMs = integer(map, "exportThumbnailMs", 100);

    // 9. Items stored without a type take the project's kind.
    for (auto& item : p.lbandItems) {
        // This has to come after lbandType has been read. An untyped item becomes "banner" only
        // when the project's type is exactly "banner"; any other value gives "lband". No item
        // leaves fromJson() with an empty type.
        if (item.type.isEmpty())
            item.type = p.lbandType == QLatin1String("banner") ? QStringLiteral("banner") : QStringLiteral("lband");
    }
    return p;
}

// Writes modifiedAt as it stands; a caller that wants a new modification time must set it first.
Json ProjectModel::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    m["name"] = ss(name);
    m["liveFrame"] = liveFrame;
    if (frameExportPath)
        m["frameExportPath"] = ss(*frameExportPath);
    if (frameStudioJson)
        m["frameStudioJson"] = *frameStudioJson;
    m["createdAt"] = writeDate(createdAt);
    m["modifiedAt"] = writeDate(modifiedAt);
    Json list = Json::array();
    for (const auto& s : steps)
        list.push_back(s.toJson());
    m["steps"] = std::move(list);

    // Without ticker text none of these settings are stored, scrollHeight included, and they read
    // back as the fallbacks of fromJson(). Text that is set but empty still counts as text here.
    if (scrollText) {
        m["scrollText"] = ss(*scrollText);
        m["scrollFontSize"] = scrollFontSize;
        m["scrollTextColor"] = scrollTextColor;
        m["scrollBgColor"] = scrollBgColor;
        m["scrollHeight"] = scrollHeight;
        m["scrollPosY"] = scrollPosY;
        m["scrollSpeed"] = scrollSpeed;
        m["scrollFontFamily"] = ss(scrollFontFamily);
        m["scrollBold"] = scrollBold;
        m["scrollItalic"] = scrollItalic;
        m["scrollStrokeEnabled"] = scrollStrokeEnabled;
        m["scrollStrokeColor"] = scrollStrokeColor;
        m["scrollStrokeWidth"] = scrollStrokeWidth;
        m["scrollShadowEnabled"] = scrollShadowEnabled;
        m["scrollShadowColor"] = scrollShadowColor;
        m["scrollShadowBlur"] = scrollShadowBlur;
        m["scrollShadowDx"] = scrollShadowDx;
        m["scrollShadowDy"] = scrollShadowDy;
    }
    // Kept apart from the text block so that an image is stored even when there is no ticker text.
    if (scrollImagePath) {
        m["scrollImagePath"] = ss(*scrollImagePath);
        m["scrollImagePosition"] = ss(scrollImagePosition);
    }
    // "auto" is what the reader assumes for a missing key, so only another direction needs
    // storing.
    if (scrollText && scrollDirection != QLatin1String("auto"))
        m["scrollDirection"] = ss(scrollDirection);

    if (exclusiveText) {
        m["exclusiveText"] = ss(*exclusiveText);
        m["exclusiveFontSize"] = exclusiveFontSize;
        m["exclusiveTextColor"] = exclusiveTextColor;
        m["exclusiveBgColor"] = exclusiveBgColor;
        m["exclusivePosY"] = exclusivePosY;
        m["exclusiveSpeed"] = exclusiveSpeed;
        m["exclusiveFontFamily"] = ss(exclusiveFontFamily);
        m["exclusiveBold"] = exclusiveBold;
        m["exclusiveItalic"] = exclusiveItalic;
        m["exclusiveOpacity"] = exclusiveOpacity;
    }
    if (exclusiveImagePath) {
        m["exclusiveImagePath"] = ss(*exclusiveImagePath);
        m["exclusiveImagePosition"] = ss(exclusiveImagePosition);
    }
    if (exclusiveText && exclusiveDirection != QLatin1String("auto"))
        m["exclusiveDirection"] = ss(exclusiveDirection);

    m["timestampEnabled"] = timestampEnabled;
    // When the timestamp is off only the flag is stored, so its other settings return to their
    // defaults on the next read.
    if (timestampEnabled) {
        m["timestampType"] = ss(timestampType);
        if (!timestampCustomText.isEmpty())
            m["timestampCustomText"] = ss(timestampCustomText);
        m["timestampDateFormat"] = ss(timestampDateFormat);
        m["timestampTimeFormat"] = ss(timestampTimeFormat);
        m["timestampSource"] = ss(timestampSource);
        if (timestampCustomEpochMs)
            m["timestampCustomEpochMs"] = *timestampCustomEpochMs;
        m["timestampRectColor"] = timestampRectColor;
        m["timestampTextColor"] = timestampTextColor;
        m["timestampFontFamily"] = ss(timestampFontFamily);
        m["timestampFontSize"] = timestampFontSize;
        m["timestampBold"] = timestampBold;
        m["timestampPosX"] = timestampPosX;
        m["timestampPosY"] = timestampPosY;
        m["timestampAlternateSec"] = timestampAlternateSec;
    }

    if (!lbandItems.empty()) {
        Json items = Json::array();
        for (const auto& i : lbandItems)
            items.push_back(i.toJson());
        m["lbandItems"] = std::move(items);
    }
    // From here to lbandShrinkLogo each value is stored only when it differs from the reader's
    // fallback. Changing a fallback in fromJson() would change the meaning of files that lack the
    // key.
    if (lbandType != QLatin1String("lband"))
        m["lbandType"] = ss(lbandType);
    if (lbandBannerPos != QLatin1String("bottom"))
        m["lbandBannerPos"] = ss(lbandBannerPos);
    if (lbandAdvanced)
        m["lbandAdvanced"] = true;
    // The reader assumes true, so false is the value that must be written.
    if (!lbandAnimate)
        m["lbandAnimate"] = false;
    // Matched to the reader's fallback of false, not to the member's initial true: leaving out the
    // key means false.
    if (lbandShrinkLogo)
        m["lbandShrinkLogo"] = true;

    if (overrideWidth)
        m["overrideWidth"] = *overrideWidth;
    if (overrideHeight)
        m["overrideHeight"] = *overrideHeight;
    m["sizeLocked"] = sizeLocked;
    if (!savedParts.empty()) {
        Json parts = Json::array();
        for (const auto& p : savedParts)
            parts.push_back(p.toJson());
        m["savedParts"] = std::move(parts);
    }
    // An empty script is dropped and reads back as none.
    if (reporterScript && !reporterScript->isEmpty())
        m["reporterScript"] = ss(*reporterScript);
    if (exportThumbnail)
        m["exportThumbnail"] = exportThumbnail->toJson();
    m["exportThumbnailMs"] = exportThumbnailMs;
    return m;
}

ProjectModel ProjectModel::parse(const std::string& text)
{
    return fromJson(jsonread::parseDocument(text));
}

// The copy is what a save and reload would give, not a member-by-member duplicate. Settings that
// toJson() leaves out come back as fallbacks, such as the timestamp's font size when the timestamp
// is off, and a transparent ticker background turns opaque. The id and both dates are carried
// over, so a caller wanting a distinct project must change them.
ProjectModel ProjectModel::copy() const
{
    return fromJson(toJson());
}
