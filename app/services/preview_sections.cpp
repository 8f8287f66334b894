/*
 * Fills the parts of the engine's preview map that the preview computes itself: logo, scrolling
 * strips, L-band and audio. renderStrips has to run before addBands, which writes the paths of the
 * pictures it drew. Sound goes in two steps: audioTracks lists a step's tracks in milliseconds,
 * and audioSources turns that list into the engine's entries in seconds, which shiftedAudioSources
 * can move to a later start. The add functions write the same keys whether or not a part is shown,
 * so the map keeps one shape.
 */
#include "app/services/preview_sections.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>

#include <cmath>

#include "app/models/project_type_config.h"
#include "app/services/preview_params_builder.h"
#include "app/services/text_renderer.h"

namespace {

std::string sectionText(const QString& s) { return s.toStdString(); }

// A missing key or a value of another type reads as false, without an exception; sectionNumber
// gives 0 in the same way.
bool sectionFlag(const Json& map, const char* key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

double sectionNumber(const Json& map, const char* key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<double>() : 0.0;
}

long long sectionNearest(double v) { return std::llround(v); }

Json sectionPathOrNull(const std::optional<QString>& path) { return path ? Json(path->toStdString()) : Json(nullptr); }

bool sectionSourcePresent(const std::optional<QString>& path) { return path && mediaSourcePresent(*path); }

Json sectionTrack(const QString& path, double volume, double startSec, double trimStartSec, double trimEndSec, bool loop)
{
    Json t = Json::object();
    t["filePath"] = sectionText(path);
    t["volume"] = volume;
    t["startOffsetMs"] = sectionNearest(startSec * 1000);
    t["trimStartMs"] = sectionNearest(trimStartSec * 1000);
    t["trimEndMs"] = sectionNearest(trimEndSec * 1000);
    t["loop"] = loop;
    return t;
}

// Every video input sounds from the step start; an image or a missing file keeps its
// place in time without a track.
void sectionAddClipTracks(Json& tracks, const TemplateJson& body)
{
    for (const TemplateInput& input : body.videoInputs()) {
        if (input.audioMuted || input.videoFiles.empty())
            continue;
        // The running place within this input. After a 4 s image, a clip starts at 4000 ms
        // although the image itself gave no track.
        double t = 0;
        for (const VideoFileItem& item : input.videoFiles) {
            const double len = item.effectiveDurationSec();
            if (!item.isImage && mediaSourcePresent(item.path)) {
                const double gain = item.gain(); // the clip's own level, as the export mixes it
                // Two or more segments give a track each, laid end to end: with t at 4, segments 2
                // to 5 and 8 to 9 start at 4 and 7. A list with a single segment falls through to
                // splitData or the whole clip.
                if (item.trimSegments && item.trimSegments->size() >= 2) {
                    double s = t;
                    for (const VideoSplitData& seg : *item.trimSegments) {
                        tracks.push_back(sectionTrack(item.path, gain, s, seg.startSec, seg.endSec, false));
                        // At least 0.1 s is added even for an empty or reversed segment, so s
                        // moves forward each time.
                        s += std::max(seg.endSec - seg.startSec, 0.1);
                    }
                } else if (item.splitData) {
                    tracks.push_back(sectionTrack(item.path, gain, t, item.splitData->startSec, item.splitData->endSec, false));
                } else {
                    tracks.push_back(sectionTrack(item.path, gain, t, 0, len, false));
                }
            }
            // Moves by the item's effective length and not by s, so the next start does not depend
            // on the segment sums.
            t += len;
        }
    }
}

ScrollTextStyle sectionStripStyle(const QString& text, double fontSize, double stripHeight, std::uint32_t color,
                                  const QString& family, bool bold, bool italic, const std::optional<QString>& icon,
                                  const QString& iconPosition)
{
    ScrollTextStyle style;
    style.text = text;
    style.fontSize = fontSize;
    style.stripHeight = stripHeight;
    style.color = color;
    style.fontFamily = family;
    style.bold = bold;
    style.italic = italic;
    style.iconPath = icon;
    style.iconPosition = iconPosition;
    return style;
}

} // namespace

void PreviewSections::addLogo(Json& m, const ProjectModel& project, bool wanted)
{
    const std::optional<QString> file = project.logoPath();
    const bool shown = wanted && file && !file->isEmpty();
    // A shown logo takes exactly one of three forms: still picture, studio composite, or clip as
    // the remainder. A studio logo without studio data therefore goes out as a clip.
    const bool still = shown && project.logoIsImage();
    const std::optional<StudioData> studio = project.logoStudio();
    const bool composite = shown && !still && project.logoIsStudio() && studio;
    const bool clip = shown && !still && !composite;
    m["logoPath"] = still ? sectionText(*file) : std::string();
    m["logoPngDir"] = "";
    m["logoClipPath"] = clip ? sectionText(*file) : std::string();
    m["logoTotalFrames"] = 0;
    m["logoLoopDurationSec"] = clip ? double(project.logoDurationMs()) / 1000.0 : 0.0;
    m["logoPosX"] = project.logoPosX();
    m["logoPosY"] = project.logoPosY();
    m["logoScale"] = project.logoScale();
    m["logoChromaEnabled"] = false;
    m["logoChromaColor"] = 0xFF00FF00u;
    m["logoChromaThreshold"] = 0.55;
    m["logoChromaSoftness"] = 0.15;
    m["logoStudio"] = composite ? studio->toEngineMap() : Json{{"enabled", false}};
}

// project is a copy held by the coroutine, so step stays valid across both waits. A stepIndex out
// of range makes at() throw, which reaches whoever awaits the task.
QCoro::Task<PreviewSections::Strips> PreviewSections::renderStrips(ProjectModel project, int stepIndex, QString workDir,
                                                                   PreviewCanvas canvas)
{
    const StepData& step = project.steps.at(size_t(stepIndex));
    Strips strips;
    const double m = canvas.meanScale();
    if (step.scrollVisible && project.scrollText && !project.scrollText->isEmpty()) {
        auto rendering = TextRenderer::renderScrollTextPng(
            workDir, sectionStripStyle(*project.scrollText, project.scrollFontSize * m, project.scrollHeight * canvas.sy,
                                       project.scrollTextColor, project.scrollFontFamily, project.scrollBold,
                                       project.scrollItalic, project.scrollImagePath, project.scrollImagePosition));
        strips.scroll = co_await rendering;
    }
    if (step.exclusiveVisible && project.exclusiveText && !project.exclusiveText->isEmpty()) {
        // At a mean scale of 0.5 a font of 50 becomes 25 and the strip 40 high. The strip is drawn
        // into a subfolder of its own, apart from the scroll strip's picture.
        const double f = project.exclusiveFontSize * m;
        auto rendering = TextRenderer::renderScrollTextPng(
            workDir + QStringLiteral("/exclusive"),
            sectionStripStyle(*project.exclusiveText, f, 1.6 * f, project.exclusiveTextColor, project.exclusiveFontFamily,
                              project.exclusiveBold, project.exclusiveItalic, project.exclusiveImagePath,
                              project.exclusiveImagePosition));
        strips.exclusive = co_await rendering;
    }
    co_return strips;
}

void PreviewSections::addBands(Json& m, const ProjectModel& project, const StepData& step, const PreviewCanvas& canvas,
                               const Strips& strips, bool blankStrips)
{
    const bool scroll = step.scrollVisible;
    // blankStrips empties only the picture path: colour, height, speed and position still go out.
    // For a hidden strip renderStrips drew nothing, so the path is null.
    m["scrollPngPath"] = blankStrips ? Json("") : sectionPathOrNull(strips.scroll);
    m["scrollBgColor"] = scroll ? project.scrollBgColor : 0u;
    // Vertical measures follow sy, and speeds, which run sideways, follow sx: at half size a
    // height of 120 becomes 60.
    m["scrollHeight"] = scroll ? sectionNearest(project.scrollHeight * canvas.sy) : 0;
    m["scrollSpeed"] = scroll ? sectionNearest(project.scrollSpeed * canvas.sx) : 0;
    m["scrollPosY"] = scroll ? sectionNearest(project.scrollPosY * canvas.sy) : 0;
    m["scrollTimeOffset"] = 0.0;
    // The engine reads both directions as integers, as the export sends them.
    m["scrollLeftToRight"] = project.scrollMovesLeftToRight() ? 1 : 0;
    const bool band = step.exclusiveVisible;
    const double templateHeight = step.template_.json.height;
    m["exclusivePngPath"] = blankStrips ? Json("") : sectionPathOrNull(strips.exclusive);
    m["exclusiveBgColor"] = band ? project.exclusiveBgColor : 0u;
    m["exclusiveSpeed"] = band ? sectionNearest(project.exclusiveSpeed * canvas.sx) : 0;
    // The position is worked out in template pixels first and scaled after, hence the template's
    // height and not the canvas height.
    m["exclusivePosY"] = band ? sectionNearest(project.exclusivePosYFor(templateHeight) * canvas.sy) : 0;
    m["exclusiveTimeOffset"] = 0.0;
    m["exclusiveLeftToRight"] = project.exclusiveMovesLeftToRight() ? 1 : 0;
    m["exclusiveOpacity"] = project.exclusiveOpacity;
}

void PreviewSections::addLband(Json& m, const ProjectModel& project, const StepData& step, const PreviewCanvas& canvas,
                               bool active)
{
    const TemplateJson& body = step.template_.json;
    const ProjectTypeConfig* row = ProjectTypeConfig::lookup(body.width, body.height);
    std::vector<const LBandItem*> shown;
    for (const LBandItem& item : project.lbandItems)
        if (item.enabled && !step.hiddenLbandIds.contains(item.id))
            shown.push_back(&item);
    const bool on = active && step.lbandVisible && row && !shown.empty();
    // Clearing the list leaves the arrays empty and keeps the loop below from reading row, which
    // may be null here.
    if (!on)
        shown.clear();
    // Parallel arrays: entry n in each describes the same item, so every item must push once to
    // all of them.
    Json paths = Json::array(), widths = Json::array(), stretch = Json::array();
    Json repeats = Json::array(), stays = Json::array();
    for (const LBandItem* item : shown) {
        paths.push_back(sectionText(item->filePath));
        // A banner sends width 0; other items send the column width scaled by sx, so 300 at 0.5
        // gives 150.
        const int column = item->type == QLatin1String("banner") ? 0 : row->lbandColumnWidth;
        widths.push_back(sectionNearest(column * canvas.sx));
        stretch.push_back(item->stretchWidth ? 1 : 0);
        repeats.push_back(item->repeatTimeSec);
        stays.push_back(item->stayTimeSec);
    }
    m["lbandImagePaths"] = std::move(paths);
    // Has to be read before widths is moved into the map below.
    m["lbandW"] = on ? widths.front() : Json(0);
    m["lbandH"] = on ? sectionNearest(row->bottomBandHeight * canvas.sy) : 0;
    m["lbandWidths"] = std::move(widths);
    m["lbandStretch"] = std::move(stretch);
    m["lbandRepeatSec"] = on ? shown.front()->repeatTimeSec : 0.0;
    m["lbandStaySec"] = on ? shown.front()->stayTimeSec : 0.0;
    m["lbandRepeatSecs"] = std::move(repeats);
    m["lbandStaySecs"] = std::move(stays);
    m["lbandAnimate"] = on && project.lbandAnimate;
    m["lbandShrinkLogo"] = on && project.lbandShrinkLogo;
    m["lbandBannerTop"] = on && project.lbandBannerPos == QLatin1String("top");
}

bool PreviewSections::hasUsableVoiceOver(const StepData& step) { return sectionSourcePresent(step.voiceOverPath); }

Json PreviewSections::audioTracks(const StepData& step, bool liveFrameMode)
{
    Json tracks = Json::array();
    const bool voiceOver = hasUsableVoiceOver(step);
    // A usable voice-over silences the clips, and so does live frame mode; the music stays in both
    // cases.
    if (!voiceOver && !liveFrameMode)
        sectionAddClipTracks(tracks, step.template_.json);
    if (sectionSourcePresent(step.bgMusicPath)) {
        const VideoSplitData split = step.bgSplitData.value_or(VideoSplitData{});
        // Music alone is marked as a loop, which is how audioSources later tells it from the rest.
        tracks.push_back(sectionTrack(*step.bgMusicPath, step.bgMusicVolume, 0, split.startSec, split.endSec, true));
    }
    if (voiceOver) {
        const VideoSplitData split = step.voSplitData.value_or(VideoSplitData{});
        tracks.push_back(sectionTrack(*step.voiceOverPath, step.voiceOverVolume, 0, split.startSec, split.endSec, false));
    }
    return tracks;
}

Json PreviewSections::audioSources(const Json& tracks, const StepData& step)
{
    const std::string voiceOver = hasUsableVoiceOver(step) ? sectionText(*step.voiceOverPath) : std::string();
    Json sources = Json::array();
    for (const Json& t : tracks) {
        const bool loop = sectionFlag(t, "loop");
        const auto file = t.find("filePath");
        const std::string path = file != t.end() && file->is_string() ? file->get<std::string>() : std::string();
        Json s = Json::object();
        s["path"] = path;
        // Only a missing volume means full level; one that is not a number reads as 0.
        s["volume"] = t.contains("volume") ? sectionNumber(t, "volume") : 1.0;
        s["startOffsetSec"] = sectionNumber(t, "startOffsetMs") / 1000.0;
        s["trimStartSec"] = sectionNumber(t, "trimStartMs") / 1000.0;
        s["trimEndSec"] = sectionNumber(t, "trimEndMs") / 1000.0;
        s["loop"] = loop;
        s["muted"] = false;
        // Loops get 1, the voice-over 2, matched by its path, and clips 0. In a list from
        // audioTracks the match is clear, as it holds no clips next to a usable voice-over.
        s["type"] = loop ? 1 : (!voiceOver.empty() && path == voiceOver ? 2 : 0);
        sources.push_back(std::move(s));
    }
    return sources;
}

// Maps a sticker's place in the step to its place among those whose picture file exists: with the
// second of three missing, index 2 gives 1 and index 1 gives nothing. An index outside the list
// gives nothing as well.
std::optional<int> PreviewSections::engineStickerIndex(const StepData& step, int index)
{
    int sent = 0;
    for (int i = 0; i < int(step.stickers.size()); ++i) {
        const StickerItem& sticker = step.stickers[size_t(i)];
        const std::optional<QString>& picture = sticker.type == QLatin1String("image") ? sticker.imagePath : sticker.pngPath;
        const bool present = picture && !picture->isEmpty() && QFileInfo(*picture).isFile();
        if (i == index)
            return present ? std::optional<int>(sent) : std::nullopt;
        if (present)
            ++sent;
    }
    return std::nullopt;
}

// Moves the sources to a playback start at startSec, on copies, so the input stays as it was.
// Starting at 5, a source at 8 now waits 3; one at 2 with trimStartSec 1 starts at once from 4.
Json PreviewSections::shiftedAudioSources(const Json& sources, double startSec)
{
    Json out = Json::array();
    if (!sources.is_array())
        return out;
    for (const Json& entry : sources) {
        if (!entry.is_object())
            continue;
        Json s = entry;
        const double offset = sectionNumber(s, "startOffsetSec");
        const double diff = startSec - offset;
        if (!(diff > 0)) {
            s["startOffsetSec"] = 0.0 - diff; // never a negative zero
        } else if (sectionFlag(s, "loop")) {
            // A loop begins anew from its trim start; how far it had run is not carried over.
            s["startOffsetSec"] = 0.0;
        } else {
            const double trim = sectionNumber(s, "trimStartSec") + diff;
            const double end = sectionNumber(s, "trimEndSec");
            // An end of 0.01 or less counts as no known end, so such a source is kept. With trim
            // at 4 and an end of 4.005, 4 is past 3.995 and the source is dropped.
            if (end > 0.01 && trim >= end - 0.01)
                continue; // already over at the start time
            s["startOffsetSec"] = 0.0;
            s["trimStartSec"] = trim;
        }
        out.push_back(std::move(s));
    }
    return out;
}
