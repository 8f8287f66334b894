// Scene mailboxes, the switch from one scene to the next (matching windows with the running
// sources, preset and prepared clips, the live-fade snapshot, the cover start) and the hold
// that keeps the last program picture on air until the new sources have pictures.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/capture/live_deck_link_devices.h"
#include "live/capture/live_deck_link_source_win.h"
#include "live/common/live_numbers.h"
#include "live/engine/live_gl_procs.h"
#include "live/engine/picture_loader.h"
#include "live/json/scene_reader.h"

namespace tarnwicklive {

namespace {

constexpr int32_t kSceneCoverClipDeskId = -1002;
constexpr int64_t kSceneHoldMinMs = 80;
constexpr int64_t kSceneHoldMaxMs = 700;
constexpr int64_t kSceneTxnHoldMs = 1000;
constexpr size_t kScenePreparedClipMax = 2;

void sceneDeleteTexture(uint32_t& texture)
{
    if (texture)
        glDeleteTextures(1, &texture);
    texture = 0;
}

// Same id and kind, same clips and path, and on a scene change a video must ask to resume.
bool sceneWindowsMatch(const LiveWindowSpec& n, const LiveWindowSpec& o, bool sceneChange)
{
    if (n.id != o.id || n.kind != o.kind || n.clips != o.clips || n.path != o.path)
        return false;
    if (n.kind == kLiveSourcePage && n.browserUrl != o.browserUrl)
        return false;
    if (n.kind == kLiveSourceDeckLink && n.deckLink.deviceKey != o.deckLink.deviceKey)
        return false;
    const LiveScreenSettings& a = n.screen;
    const LiveScreenSettings& b = o.screen;
    if (n.kind == kLiveSourceScreen &&
        (a.captureMode != b.captureMode || a.monitorId != b.monitorId || a.monitorIndex != b.monitorIndex ||
         a.windowTitle != b.windowTitle || a.windowClass != b.windowClass || a.windowProgram != b.windowProgram ||
         a.cursor != b.cursor || a.clientArea != b.clientArea))
        return false;
    return !(n.kind == kLiveSourceClips && sceneChange && !n.resume);
}

bool sceneCuePaused(const LiveSceneSpec& scene, const LiveWindowSpec& window)
{
    return scene.cue && !window.cuePlay;
}

} // namespace

void LiveEngineWin::SetScene(const std::string& json)
{
    std::lock_guard lock(sceneLock);
    if (!pendingSceneFresh)
        pendingOnAir_ = {backgroundColor.load(), frameShown.load(), frameRectX.load(), frameRectY.load(),
                         frameRectW.load(), frameRectH.load()};
    pendingScene = json;
    pendingSceneFresh = true;
}

void LiveEngineWin::PrepareScene(const std::string& json)
{
    std::lock_guard lock(sceneLock);
    preparedScene = json;
    preparedSceneFresh = true;
}

void LiveEngineWin::SceneTxn(bool open)
{
    if (open)
        sceneTxnMs.store(nowNs() / 1000000);
    sceneTxnOpen.store(open);
}

void LiveEngineWin::ArmCover(int32_t type, uint32_t argb, int32_t durationMs, const std::string& path,
                             const LiveChromaKey& chroma, bool sound)
{
    {
        std::lock_guard lock(coverLock);
        nextCoverPath = path;
        nextCoverChroma_ = chroma;
        nextCoverSound_ = sound;
    }
    nextCoverType.store(type);
    nextCoverColor.store(argb);
    nextCoverDurationMs.store(durationMs > 0 ? durationMs : 1500);
    nextCoverArmed.store(true);
}

void LiveEngineWin::ApplyPendingScene()
{
    std::string text;
    OnAirLook onAir;
    {
        std::lock_guard lock(sceneLock);
        if (!pendingSceneFresh)
            return;
        text.swap(pendingScene);
        pendingSceneFresh = false;
        onAir = pendingOnAir_;
    }
    LiveSceneSpec next;
    if (!parseSceneJson(text, next)) {
        // The text holds page addresses: only its size is told.
        std::fprintf(stderr, "[live-win] scene text not read (%zu bytes)\n", text.size());
        return;
    }
    next.valid = true;
    ageAlignment_ = LiveAgeAlignment{};
    ClosePagesLeaving(next);

    const bool sameScene = next.sceneId.empty() || currentScene.sceneId.empty() || next.sceneId == currentScene.sceneId;
    const bool sceneChange = !sameScene;
    // The scene fading out is on screen: a scene change during the fade goes on with its
    // playbacks (a Cut back to it shows them where they are, not from their start again),
    // and one that arms no cover of its own ends the fade at once, so that its hold freezes
    // the picture on screen rather than the one the fade began with.
    std::vector<PreparedClip> fading;
    if (sceneChange && outgoing.active) {
        fading = TakeOutgoingClips();
        ReleaseOutgoingScene();
    }
    if (sceneChange && fadeCoverRunning && activeCoverType == 4 && !nextCoverArmed.load())
        fadeCoverRunning = false;

    // A fade starts from the last program picture composed before this scene came, taken
    // here: the app arms the fade and sends the scene back to back, often with no frame
    // composed between the two.
    const bool fadeAsked = !preview && sceneChange && currentScene.valid && nextCoverArmed.load() &&
                           nextCoverType.load() == 4;
    if (fadeAsked && !holdOn)
        TakeHoldPicture();
    const bool liveFade = fadeAsked && holdTexture != 0 && programReadOnce && canCopyFramebuffer();

    // Matching: each new window takes over the first current window that fits it.
    std::vector<LiveComposedWindow> fresh(next.windows.size());
    std::vector<bool> taken(sceneWindows.size(), false);
    std::set<std::string> presetsUsed;
    for (size_t i = 0; i < next.windows.size(); ++i) {
        LiveComposedWindow& n = fresh[i];
        n.spec = next.windows[i];
        int found = -1;
        for (size_t j = 0; j < sceneWindows.size() && found < 0; ++j)
            if (!taken[j] && sceneWindowsMatch(n.spec, sceneWindows[j].spec, sceneChange))
                found = int(j);
        if (found < 0 && n.spec.kind == kLiveSourceClips && n.spec.resume && sceneChange)
            for (size_t j = 0; j < sceneWindows.size() && found < 0; ++j)
                if (!taken[j] && sceneWindows[j].spec.kind == kLiveSourceClips && sceneWindows[j].run.clip &&
                    sceneWindows[j].spec.clips == n.spec.clips)
                    found = int(j);
        if (found >= 0) {
            taken[size_t(found)] = true;
            LiveComposedWindow& o = sceneWindows[size_t(found)];
            n.picture = o.picture;
            n.run.clip = std::move(o.run.clip);
            n.run.studio = std::move(o.run.studio);
            n.run.page = std::move(o.run.page);
            n.run.deckLink = std::move(o.run.deckLink);
            TakeOverStreamSources(n, o);
            n.run.pageWidth = o.run.pageWidth;
            n.run.pageHeight = o.run.pageHeight;
            n.run.pageWaitMs = o.run.pageWaitMs;
            n.run.pendingPicture = std::move(o.run.pendingPicture);
            n.run.pendingBackground = std::move(o.run.pendingBackground);
            n.run.pixels = std::move(o.run.pixels);
            n.run.newPicture = o.run.newPicture;
            n.run.clipEndedUnopened = o.run.clipEndedUnopened;
            o.run.newPicture = false;
            if (liveFade) {
                o.run.pictureShared = true;
                o.run.backgroundShared = true;
            } else {
                o.picture.texture = 0;
                o.picture.bgTexture = 0;
                o.picture.width = o.picture.height = o.picture.bgWidth = o.picture.bgHeight = 0;
            }
            if (n.run.clip) {
                n.run.clip->setLoop(n.spec.loop);
                const bool paused = sceneCuePaused(next, n.spec);
                n.run.clip->setPaused(paused);
                if (paused && !next.cueKeep)
                    n.run.clip->seek(0.0);
            }
            if (n.spec.bgPath != o.spec.bgPath) {
                if (!liveFade)
                    sceneDeleteTexture(n.picture.bgTexture);
                else
                    o.run.backgroundShared = false; // the snapshot keeps it as its own
                n.picture.bgTexture = 0;
                n.picture.bgWidth = n.picture.bgHeight = 0;
                n.run.pendingBackground.reset();
            }
        }

        const bool presetFirst = n.spec.kind == kLiveSourceClips && !n.spec.presetVideo.empty() &&
                                 !presetsUsed.count(n.spec.presetVideo);
        if (presetFirst && !n.run.clip) {
            auto source = presetSources.find(n.spec.presetVideo);
            auto clips = presetClips.find(n.spec.presetVideo);
            if (source != presetSources.end() && source->second && clips != presetClips.end() &&
                clips->second == n.spec.clips) {
                n.run.clip = source->second;
                n.run.clip->setLoop(n.spec.loop);
                n.run.clip->setPaused(sceneCuePaused(next, n.spec));
            }
        }

        if (n.spec.kind == kLiveSourceClips && !n.run.clip && !n.spec.clips.empty())
            for (auto it = fading.begin(); it != fading.end(); ++it)
                if (it->source && it->clips == n.spec.clips) {
                    n.run.clip = std::move(it->source);
                    fading.erase(it);
                    n.run.clip->setLoop(n.spec.loop);
                    const bool paused = sceneCuePaused(next, n.spec);
                    n.run.clip->setPaused(paused);
                    if (paused && !next.cueKeep)
                        n.run.clip->seek(0.0);
                    break;
                }

        // What is still missing.
        if (n.spec.kind == kLiveSourceClips && !n.run.clip && !n.spec.clips.empty()) {
            // The clips the other engine shows go on where they are, with their pictures
            // there at once: a TAKE shows on Program what Preview showed, without a decoder
            // opening or a prepared clip starting over.
            if (factory_ && !sceneCuePaused(next, n.spec))
                n.run.clip = factory_->takeShownClip(this, !preview, n.spec.clips, n.spec.loop);
        }
        if (n.spec.kind == kLiveSourceClips && !n.run.clip && !n.spec.clips.empty()) {
            for (auto it = preparedClips.begin(); it != preparedClips.end(); ++it)
                if (it->clips == n.spec.clips) {
                    n.run.clip = std::move(it->source);
                    preparedClips.erase(it);
                    n.run.clip->setLoop(n.spec.loop);
                    n.run.clip->setPaused(sceneCuePaused(next, n.spec));
                    break;
                }
            if (!n.run.clip && factory_) {
                auto clip = factory_->makeClipSourceFor(this, !preview);
                if (clip) {
                    if (sceneCuePaused(next, n.spec))
                        clip->setPaused(true);
                    clip->open(n.spec.clips, n.spec.loop);
                    n.run.clip = std::move(clip);
                }
            }
        }
        if (n.spec.kind == kLiveSourcePicture && !n.picture.texture && !n.run.pendingPicture &&
            !n.run.newPicture && !n.spec.path.empty())
            n.run.pendingPicture = PostPictureLoad(n.spec.path);
        if (n.spec.kind == kLiveSourceStudio) {
            if (!n.run.studio && factory_)
                n.run.studio = factory_->makeStudioSource();
            if (n.run.studio)
                n.run.studio->setConfig(n.spec.studioJson);
        }
        OpenStreamSources(n);
        if (!n.spec.bgPath.empty() && !n.picture.bgTexture && !n.run.pendingBackground)
            n.run.pendingBackground = PostPictureLoad(n.spec.bgPath);

        if (presetFirst && n.run.clip) {
            presetSources[n.spec.presetVideo] = n.run.clip;
            auto& list = presetClips[n.spec.presetVideo];
            if (list != n.spec.clips)
                list = n.spec.clips;
            presetsUsed.insert(n.spec.presetVideo);
        }
    }

    // Pages: the old ones wait parked; new page windows take a parked page of the same
    // address before opening one.
    for (LiveComposedWindow& o : sceneWindows)
        if (o.run.page) {
            if (o.run.page->interactiveOpen())
                o.run.page->setInteractive(false);
            parkedPages.push_back({std::move(o.run.page), o.spec.browserUrl, o.spec.browserRaw});
        }
    for (LiveComposedWindow& n : fresh) {
        if (n.spec.kind != kLiveSourcePage)
            continue;
        if (n.spec.browserUrl.empty()) {
            n.run.page.reset();
            continue;
        }
        const int32_t pageW = std::clamp(
            n.spec.browserFit ? saturatingInt(canvas.width * n.spec.w) : n.spec.browserW, 160, 3840);
        const int32_t pageH = std::clamp(
            n.spec.browserFit ? saturatingInt(canvas.height * n.spec.h) : n.spec.browserH, 120, 2160);
        if (!n.run.page)
            for (auto it = parkedPages.begin(); it != parkedPages.end(); ++it)
                if (it->page && it->url == n.spec.browserUrl && it->raw == n.spec.browserRaw) {
                    n.run.page = std::move(it->page);
                    parkedPages.erase(it);
                    TakePreparedPicture(n);
                    break;
                }
        if (n.run.page) {
            n.run.pageWaitMs = 0;
            n.run.page->setRaw(n.spec.browserRaw);
            if (n.run.pageWidth != pageW || n.run.pageHeight != pageH) {
                n.run.page->resize(pageW, pageH);
                n.run.pageWidth = pageW;
                n.run.pageHeight = pageH;
            }
        } else if (takesProgramPages()) {
            // The program engine shows this page: its picture comes through the share.
            if (n.run.pageWaitMs == 0)
                n.run.pageWaitMs = std::max<int64_t>(1, nowNs() / 1000000);
        } else if (factory_) {
            auto page = factory_->makePageSource();
            if (page) {
                page->setRaw(n.spec.browserRaw);
                if (page->start(n.spec.browserUrl, pageW, pageH, canvas.fps)) {
                    n.run.page = std::move(page);
                    n.run.pageWidth = pageW;
                    n.run.pageHeight = pageH;
                } else {
                    std::string error = page->errorText();
                    if (error.empty())
                        error = "The page could not be opened.";
                    std::lock_guard lock(outputLock);
                    errorText = error;
                }
            }
        }
        if (n.run.page) {
            n.run.page->setPaused(false);
            n.run.page->setMuted(false);
        }
    }
    while (parkedPages.size() >= 5) {
        std::shared_ptr<LivePageSource> oldest = std::move(parkedPages.front().page);
        parkedPages.erase(parkedPages.begin());
        if (!oldest)
            continue;
        oldest->stop();
        for (auto it = preparedPages.begin(); it != preparedPages.end();)
            if (it->page == oldest) {
                RetireTexture(&it->texture);
                it = preparedPages.erase(it);
            } else {
                ++it;
            }
    }
    // Pages opened for a prepared scene keep rendering.
    for (ParkedPage& parked : parkedPages)
        if (parked.page && !PagePrepared(parked.page))
            parked.page->setPaused(true);

    // Capture-card inputs: one per device, shared by every window showing it.
    std::vector<LiveDeckLinkSourceWin*> configured;
    for (size_t i = 0; i < fresh.size(); ++i) {
        LiveComposedWindow& n = fresh[i];
        if (n.spec.kind != kLiveSourceDeckLink)
            continue;
        const std::string& key = n.spec.deckLink.deviceKey;
        if (key.empty()) {
            n.run.deckLink.reset();
            continue;
        }
        if (!n.run.deckLink || n.run.deckLink->settings().deviceKey != key) {
            n.run.deckLink.reset();
            for (size_t j = 0; j < fresh.size() && !n.run.deckLink; ++j)
                if (j != i && fresh[j].run.deckLink && fresh[j].spec.kind == kLiveSourceDeckLink &&
                    fresh[j].spec.deckLink.deviceKey == key)
                    n.run.deckLink = fresh[j].run.deckLink;
            if (!n.run.deckLink)
                n.run.deckLink = makeLiveDeckLinkSource(n.spec.deckLink);
        }
        if (!preview && n.run.deckLink &&
            std::find(configured.begin(), configured.end(), n.run.deckLink.get()) == configured.end()) {
            n.run.deckLink->configure(n.spec.deckLink);
            configured.push_back(n.run.deckLink.get());
        }
    }
    {
        std::vector<std::shared_ptr<LiveDeckLinkSourceWin>> candidates = std::move(idleDeckLinks);
        idleDeckLinks.clear();
        for (LiveComposedWindow& o : sceneWindows)
            if (o.run.deckLink)
                candidates.push_back(std::move(o.run.deckLink));
        for (auto& input : candidates) {
            const bool used = std::any_of(fresh.begin(), fresh.end(),
                                          [&](const LiveComposedWindow& n) { return n.run.deckLink == input; });
            const bool listed = std::find(idleDeckLinks.begin(), idleDeckLinks.end(), input) != idleDeckLinks.end();
            // An input set to deactivate closes once nobody holds it; any other stays open.
            if (!used && !listed && !input->settings().deactivate)
                idleDeckLinks.push_back(std::move(input));
        }
    }

    // The old windows: kept for the fade, or released.
    std::vector<std::shared_ptr<LiveClipSource>> leaving;
    if (liveFade) {
        outgoing = LiveOutgoingScene<LiveComposedWindow>{};
        outgoing.active = true;
        outgoing.windows = std::move(sceneWindows);
        outgoing.scene = currentScene;
        outgoing.texts = std::move(textItems);
        textItems.clear();
        outgoing.frameTexture = frameTexture;
        outgoing.frameWidth = frameWidth;
        outgoing.frameHeight = frameHeight;
        outgoing.frameChroma = frameChroma_;
        outgoing.frameClip = frameClip_;
        outgoing.frameShown = onAir.frameShown;
        outgoing.frameX = onAir.frameX;
        outgoing.frameY = onAir.frameY;
        outgoing.frameW = onAir.frameW;
        outgoing.frameH = onAir.frameH;
        outgoing.backgroundColor = onAir.backgroundColor;
    } else {
        for (LiveComposedWindow& o : sceneWindows) {
            if (o.run.clip)
                leaving.push_back(std::move(o.run.clip));
            RetireTexture(&o.picture.texture);
            sceneDeleteTexture(o.picture.bgTexture);
            if (o.run.studio) {
                o.run.studio->releaseGl();
                o.run.studio.reset();
            }
            ReleaseStreamSources(o);
        }
    }
    sceneWindows = std::move(fresh);

    {
        // Text items by position keep their start time and clip position; outside a live
        // fade also their strip and every line rendering with an equal signature.
        std::vector<LiveTextItem> items = next.texts;
        std::vector<LiveTextItem>& old = liveFade ? outgoing.texts : textItems;
        const int64_t nowMs = nowNs() / 1000000;
        for (size_t i = 0; i < items.size(); ++i) {
            LiveTextItem& item = items[i];
            item.startMs = nowMs;
            if (i < old.size()) {
                if (old[i].startMs > 0)
                    item.startMs = old[i].startMs;
                item.lastClipMs = old[i].lastClipMs;
                item.clipLoops = old[i].clipLoops;
                if (!liveFade) {
                    item.stripTexture = old[i].stripTexture;
                    item.stripWidth = old[i].stripWidth;
                    item.stripHeight = old[i].stripHeight;
                    item.stripSignature = old[i].stripSignature;
                    old[i].stripTexture = 0;
                }
            }
            BuildTextItemPictures(item, liveFade ? nullptr : &textItems, int32_t(i));
        }
        if (!liveFade)
            for (LiveTextItem& item : textItems) {
                for (LiveTextPicture& picture : item.pictures)
                    sceneDeleteTexture(picture.texture);
                sceneDeleteTexture(item.stripTexture);
            }
        textItems = std::move(items);
    }
    if (next.adsGiven)
        adSettings = LiveAdSettings::fromScene(next, designScale());
    sceneMargins = next.margins;
    sceneCameraIds.clear();
    for (const LiveComposedWindow& w : sceneWindows)
        if (w.spec.kind == kLiveSourceCamera && w.spec.camId >= 0 &&
            std::find(sceneCameraIds.begin(), sceneCameraIds.end(), w.spec.camId) == sceneCameraIds.end())
            sceneCameraIds.push_back(w.spec.camId);
    currentScene = std::move(next);
    sceneApplied = true;
    SyncAudioDesk();
    for (PreparedClip& unused : fading)
        if (unused.source)
            leaving.push_back(std::move(unused.source));
    ReleaseClipSources(std::move(leaving));

    // Cover start: an armed cover is taken by the first scene that parses.
    if (nextCoverArmed.exchange(false)) {
        if (fadeCoverRunning || activeCoverType != 0)
            ResetCover();
        coverStartNs = nowNs();
        fadeCoverRunning = true;
        activeCoverType = nextCoverType.load();
        coverDurationMs = std::max(1, nextCoverDurationMs.load());
        {
            std::lock_guard lock(coverLock);
            activeCoverPath = nextCoverPath;
            activeCoverChroma = nextCoverChroma_;
            activeCoverSound = nextCoverSound_;
        }
        if (activeCoverType == 1) {
            BuildWipeTextures();
        } else if (activeCoverType == 2) {
            const int32_t generation = coverGeneration.fetch_add(1) + 1;
            assetQueue_.post([this, path = activeCoverPath, generation] {
                std::vector<uint8_t> pixels;
                int32_t w = 0, h = 0;
                if (loadPictureRgba(path, pixels, w, h))
                    storeCoverPicture(generation, std::move(pixels), w, h);
                else // the cover shows nothing and still lasts its duration
                    std::fprintf(stderr, "[live-win] cover picture could not be loaded\n");
            });
        } else if (activeCoverType == 3) {
            auto clip = factory_ ? factory_->makeClipSourceFor(this, !preview) : nullptr;
            if (clip && !activeCoverPath.empty() && clip->open({activeCoverPath}, false)) {
                coverClip = std::move(clip);
                std::lock_guard lock(audioDeviceLock);
                if (desk_)
                    desk_->attachSource(kSceneCoverClipDeskId, "cover:clip", activeCoverSound, activeCoverSound);
            } else {
                activeCoverType = 0;
                fadeCoverRunning = false;
            }
        } else if (activeCoverType == 4) {
            fadeCoverRunning = holdTexture != 0;
        } else {
            fadeCoverRunning = false;
        }
    }

    // Hold start.
    const bool plainCover = fadeCoverRunning && activeCoverType != 4;
    if (sameScene) {
        if (plainCover)
            holdOn = false;
        return;
    }
    if (plainCover) {
        holdOn = false;
        return;
    }
    if (programReadOnce && lastProgramPicture && lastProgramWidth > 0 && lastProgramHeight > 0) {
        const bool fadeKeepsHold = fadeCoverRunning && activeCoverType == 4 && holdTexture;
        if (!holdOn && !fadeKeepsHold)
            TakeHoldPicture();
        if (holdTexture) {
            holdOn = true;
            holdStartNs = nowNs();
        }
    }
}

// The last owner of a clip source stops it and waits for its decode thread: about ten
// milliseconds a clip, which held the program's compose loop at every TAKE. The desk lets
// go of the sources when the new scene's sound is attached; a queue of their own drops
// the rest at once, so that a playback another window reads passes its clock on soon.
// A window's source may live on elsewhere (a preset video plays on across scenes) and is
// only let go; a prepared one nobody asks for any more is stopped.
void LiveEngineWin::ReleaseClipSources(std::vector<std::shared_ptr<LiveClipSource>> clips, bool stop)
{
    if (clips.empty())
        return;
    releaseQueue_.post([clips = std::move(clips), stop]() mutable {
        if (stop)
            for (const auto& clip : clips)
                clip->stop();
        clips.clear();
    });
}

void LiveEngineWin::TakeHoldPicture()
{
    if (!programReadOnce || !lastProgramPicture || lastProgramWidth <= 0 || lastProgramHeight <= 0)
        return;
    // The canvas is transparent wherever a scene without a ground colour shows only its
    // ground, which the encoders do not read. The hold covers the next scene whole, so it
    // is made opaque: else the next scene would show through it under the texts still held.
    const size_t bytes = size_t(lastProgramWidth) * size_t(lastProgramHeight) * 4;
    std::vector<uint8_t> opaque(lastProgramPicture, lastProgramPicture + bytes);
    for (size_t alpha = 3; alpha < bytes; alpha += 4)
        opaque[alpha] = 0xFF;
    holdTexture = UploadPixels(holdTexture, opaque.data(), lastProgramWidth, lastProgramHeight);
    // The CPU path shows the hold itself: a software renderer drawing whole frames for it
    // stalled the compose loop for a third of a second a frame.
    if (cpuCompose_) {
        holdCpu_ = std::make_shared<LiveCpuPicture>();
        holdCpu_->assign(opaque.data(), lastProgramWidth, lastProgramHeight);
    }
    holdWidth = lastProgramWidth;
    holdHeight = lastProgramHeight;
}

void LiveEngineWin::SyncCameraPool()
{
    if (preview && camShareProgram) {
        cameraIndex.store(camShareProgram->cameraIndex.load());
        cameraEnabled.store(camShareProgram->cameraEnabled.load());
    }
    std::vector<int32_t> wanted;
    if (cameraEnabled.load()) {
        const int32_t own = cameraIndex.load();
        auto add = [&](int32_t id) {
            if (id >= 0 && id != own && std::find(wanted.begin(), wanted.end(), id) == wanted.end())
                wanted.push_back(id);
        };
        for (int32_t id : sceneCameraIds)
            add(id);
        if (!preview && camShare && camShare->previewActive.load())
            for (int32_t id : camShare->previewWanted())
                add(id);
    }
    if (wanted == camerasAsked)
        return;
    camerasAsked = wanted;
    if (preview) {
        if (camShareProgram)
            camShareProgram->setPreviewWanted(wanted);
    } else if (cameraPool_) {
        cameraPool_->want(wanted);
    }
    for (auto it = cameraTextures.begin(); it != cameraTextures.end();) {
        const bool own = it->first == cameraIndex.load();
        if (own || std::find(wanted.begin(), wanted.end(), it->first) != wanted.end()) {
            ++it;
            continue;
        }
        RetireTexture(&it->second.texture);
        it = cameraTextures.erase(it);
    }
}

bool LiveEngineWin::BuildWipeTextures()
{
    const uint32_t c = nextCoverColor.load();
    const int channel[3] = {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
    std::vector<uint8_t> band(256 * 4);
    for (int i = 0; i < 256; ++i) {
        const double m = (1.0 - std::cos(2.0 * M_PI * i / 256.0)) / 2.0;
        for (int k = 0; k < 3; ++k) {
            const int dark = int(channel[k] * 0.6);
            band[size_t(i) * 4 + k] = uint8_t(std::clamp(int(channel[k] + (dark - channel[k]) * m), 0, 255));
        }
        band[size_t(i) * 4 + 3] = 255;
    }
    wipeTextures[0] = UploadPixels(wipeTextures[0], band.data(), 256, 1);
    const double factors[3] = {0.45, 0.70, 0.92};
    for (int f = 0; f < 3; ++f) {
        const uint8_t px[4] = {uint8_t(channel[0] * factors[f]), uint8_t(channel[1] * factors[f]),
                               uint8_t(channel[2] * factors[f]), 255};
        wipeTextures[size_t(f) + 1] = UploadPixels(wipeTextures[size_t(f) + 1], px, 1, 1);
    }
    const uint8_t light[4] = {uint8_t(channel[0] + (255 - channel[0]) * 0.28),
                              uint8_t(channel[1] + (255 - channel[1]) * 0.28),
                              uint8_t(channel[2] + (255 - channel[2]) * 0.28), 255};
    wipeTextures[4] = UploadPixels(wipeTextures[4], light, 1, 1);
    return std::all_of(wipeTextures.begin(), wipeTextures.end(), [](uint32_t t) { return t != 0; });
}

bool LiveEngineWin::SceneReady()
{
    for (LiveComposedWindow& w : sceneWindows) {
        if (w.run.pendingPicture || w.run.pendingBackground)
            return false;
        if (w.spec.kind == kLiveSourcePage && w.run.page && (w.picture.width <= 0 || !w.run.page->pagePainted()))
            return false;
        if (w.spec.kind == kLiveSourceClips && w.run.clip && w.picture.width <= 0) {
            // A clip that ended before its first picture will never bring one.
            if (!w.run.clip->ended())
                return false;
            if (!w.run.clipEndedUnopened) {
                w.run.clipEndedUnopened = true;
                std::fprintf(stderr, "[LiveHold] window %d: clip ended before its first picture, not waited for\n",
                             w.spec.id);
            }
        }
    }
    for (const LiveTextItem& item : textItems)
        for (const LiveTextPicture& picture : item.pictures)
            if (picture.pending)
                return false;
    if (pendingFrame_)
        return false;
    if (!frameReady_) {
        if (!frameClip_ || !frameClip_->ended())
            return false;
        if (!frameEndedLogged_) {
            frameEndedLogged_ = true;
            std::fprintf(stderr, "[LiveHold] frame clip ended before its first picture, not waited for\n");
        }
    }
    std::lock_guard lock(layerPictureLock);
    return background_.generation.load() == appliedBackgroundGeneration.load() && !background_.fresh;
}

void LiveEngineWin::CheckSceneHold(int32_t canvasWidth, int32_t canvasHeight, bool onGpu)
{
    if (!holdOn || !renderer_)
        return;
    const int64_t now = nowNs();
    const int64_t held = (now - holdStartNs) / 1000000;
    const bool txnHolds = sceneTxnOpen.load() && now / 1000000 - sceneTxnMs.load() < kSceneTxnHoldMs;
    const bool ready = held >= kSceneHoldMinMs && !txnHolds && SceneReady();
    if (outgoing.active) {
        if (ready || held >= kSceneHoldMaxMs) {
            holdOn = false;
            std::fprintf(stderr, "[LiveHold] scene switch held %lld ms (%s, live fade)\n", (long long)held,
                         ready ? "ready" : "timed out");
            coverStartNs = now;
        }
        return;
    }
    if (!holdTexture) {
        holdOn = false;
        return;
    }
    bool draw = true;
    if (ready || held >= kSceneHoldMaxMs) {
        holdOn = false;
        std::fprintf(stderr, "[LiveHold] scene switch held %lld ms (%s)\n", (long long)held,
                     ready ? "ready" : "timed out");
        draw = fadeCoverRunning && activeCoverType == 4;
        if (draw)
            coverStartNs = now;
    }
    if (draw && onGpu) {
        renderer_->setOpaqueSource(true);
        renderer_->drawTexture(holdTexture, 0, 0, canvasWidth, canvasHeight, 1.0f);
        renderer_->setOpaqueSource(false);
    }
}

void LiveEngineWin::DrawCpuHold(int32_t W, int32_t H)
{
    // The held picture is opaque and covers the whole frame: nothing lies under it.
    if (!cpu_->begin(W, H, 0xFF000000u, false))
        return;
    cpu_->drawPicture(*holdCpu_, {0.0, 0.0, double(W), double(H)}, 1.0f);
    cpuFramesComposed.fetch_add(1);
}

void LiveEngineWin::ApplyPreparedScene()
{
    std::string text;
    {
        std::lock_guard lock(sceneLock);
        if (!preparedSceneFresh)
            return;
        text.swap(preparedScene);
        preparedSceneFresh = false;
    }
    if (preview)
        return;
    LiveSceneSpec request;
    if (!parseSceneJson(text, request))
        request = LiveSceneSpec{};
    std::vector<PreparedClip> collected;
    for (const LiveWindowSpec& w : request.windows) {
        if (collected.size() >= kScenePreparedClipMax)
            break;
        if (w.kind != kLiveSourceClips || w.clips.empty() || !w.presetVideo.empty() || w.resume)
            continue;
        if (std::any_of(collected.begin(), collected.end(), [&](const PreparedClip& c) { return c.clips == w.clips; }))
            continue;
        auto it = std::find_if(preparedClips.begin(), preparedClips.end(),
                               [&](const PreparedClip& c) { return c.clips == w.clips && c.source; });
        if (it != preparedClips.end()) {
            collected.push_back(std::move(*it));
            preparedClips.erase(it);
            continue;
        }
        // Clips the preview engine plays now are taken from it at the switch: a decoder
        // opened for them here would decode the same pictures once more (two decoders
        // opening at every studio-mode TAKE on a machine of two or three cores).
        if (!factory_ || factory_->clipShown(this, w.clips, w.loop))
            continue;
        auto clip = factory_->makeClipSourceFor(this, !preview);
        if (!clip)
            continue;
        // Held on its first picture without sound until a switch takes it.
        clip->setPaused(true);
        clip->open(w.clips, w.loop);
        collected.push_back({w.clips, std::move(clip)});
    }
    std::vector<std::shared_ptr<LiveClipSource>> left;
    for (PreparedClip& unused : preparedClips)
        if (unused.source)
            left.push_back(std::move(unused.source));
    preparedClips = std::move(collected);
    ReleaseClipSources(std::move(left), true);
    PreparePages(request);
}

} // namespace tarnwicklive
