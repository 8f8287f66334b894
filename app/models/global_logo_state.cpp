/*
 * Holds the shared logo in memory and keeps it in step with the defaults store through coroutines.
 * Callers normally enter through init(), which lets one load() run and makes concurrent callers
 * wait for initFinished. setMeta() and clear() change memory and emit changed() before they wait
 * for the store, so listeners see the new state even if storing fails. Both also raise a
 * generation counter, which a load in progress compares after its wait to avoid overwriting newer
 * state.
 */
#include "app/models/global_logo_state.h"

#include "app/models/project_defaults_service.h"
#include "app/models/project_model.h"

#include <QDebug>

#include <qcoro/qcorosignal.h>

namespace {
// Lenient on purpose of the fallback chain: a missing or non-numeric value gives nothing instead
// of throwing, so one bad coordinate does not end the reading of the other positions.
std::optional<double> numberAt(const Json& map, const char* key)
{
    const Json* v = jsonread::find(map, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}
} // namespace

GlobalLogoState& GlobalLogoState::instance()
{
    static GlobalLogoState* state = new GlobalLogoState();
    return *state;
}

// The default is returned without being entered in the map, so persistPosition() still finds
// nothing to store for that label.
LogoPosition GlobalLogoState::positionFor(const QString& ratioLabel) const
{
    auto it = positions.find(ratioLabel);
    if (it != positions.end())
        return it->second;
    return LogoPosition{0.9, 0.1, 0.15};
}

QCoro::Task<bool> GlobalLogoState::persistPosition(QString ratioLabel)
{
    auto it = positions.find(ratioLabel);
    // Having no entry counts as success, because there is nothing to write.
    if (it == positions.end())
        co_return true;
    const LogoPosition p = it->second;
    // Tasks are built outside co_await expressions (g++ 12 and argument temporaries).
    auto task = ProjectDefaultsService::saveGlobalLogoPosition(ratioLabel, p.posX.value_or(0.5), p.posY.value_or(0.5),
                                                               p.scale.value_or(0.15));
    const DefaultsStatus s = co_await std::move(task);
    co_return s.ok();
}

// Marks memory as newer than the store. Setting loaded_ stops a later init() from reading, and the
// new generation makes a load already waiting discard its reply: it started at 0, say, and now
// finds 1.
void GlobalLogoState::markReplaced()
{
    loaded_ = true;
    ++generation_;
}

QCoro::Task<bool> GlobalLogoState::setMeta(std::optional<QString> path, bool isImage, std::int64_t durationMs,
                                           std::optional<QString> thumbnailPath, double aspectRatio,
                                           std::optional<StudioData> studio_)
{
    logoPath = path;
    logoIsImage = isImage;
    logoDurationMs = durationMs;
    logoThumbnailPath = thumbnailPath;
    logoAspectRatio = aspectRatio;
    studio = studio_;
    // Positions were chosen for the previous logo, so they go before changed() is emitted;
    // otherwise listeners would place the new logo with old values.
    positions.clear();
    markReplaced();
    emit changed();
    auto metaTask = ProjectDefaultsService::saveGlobalLogoMeta(durationMs, isImage, path, studio_, thumbnailPath,
                                                               aspectRatio);
    const DefaultsStatus meta = co_await std::move(metaTask);
    // The stored positions are cleared even when saving the logo failed. The result is true only
    // if both writes succeed, and the log prefers the first error.
    auto clearTask = ProjectDefaultsService::clearGlobalLogoPositions();
    const DefaultsStatus cleared = co_await std::move(clearTask);
    if (!meta.ok() || !cleared.ok())
        qWarning().noquote() << "[GlobalLogo] the new logo was not stored:" << (meta.ok() ? cleared.error : meta.error);
    co_return meta.ok() && cleared.ok();
}

QCoro::Task<bool> GlobalLogoState::clear()
{
    resetInMemory();
    markReplaced();
    emit changed();
    auto task = ProjectDefaultsService::clearGlobalLogo();
    const DefaultsStatus s = co_await std::move(task);
    if (!s.ok())
        qWarning().noquote() << "[GlobalLogo] the stored logo was not removed:" << s.error;
    co_return s.ok();
}

void GlobalLogoState::resetInMemory()
{
    logoPath.reset();
    logoIsImage = true;
    logoDurationMs = 0;
    logoThumbnailPath.reset();
    logoAspectRatio = 1;
    studio.reset();
    positions.clear();
}

void GlobalLogoState::resetForTesting()
{
    resetInMemory();
    loaded_ = false;
    ++generation_;
}

QCoro::Task<void> GlobalLogoState::load()
{
    // Taken before the wait, since setMeta() or clear() may run while this coroutine is suspended.
    const int generation = generation_;
    auto task = ProjectDefaultsService::getGlobalLogo();
    const DefaultsReply<Json> reply = co_await std::move(task);
    // The singleton lives for the whole process, so `this` is still valid here.
    if (generation != generation_)
        co_return; // a logo was chosen or removed meanwhile: the stored one is older
    if (!reply.ok()) {
        qWarning().noquote() << "[GlobalLogo] the stored logo could not be read:" << reply.error;
        co_return;
    }
    if (!reply.value)
        co_return;
    const Json& g = *reply.value;
    try {
        logoPath = jsonread::optString(g, "logoPath");
        logoIsImage = jsonread::flag(g, "logoIsImage", true);
        logoDurationMs = jsonread::integer(g, "logoDurationMs", 0);
        logoThumbnailPath = jsonread::optString(g, "logoThumbnailPath");
        logoAspectRatio = jsonread::real(g, "logoAspectRatio", 1);
        studio.reset();
        if (const Json* s = jsonread::optMap(g, "studio"))
            studio = StudioData::fromJson(*s);
        positions.clear();
        if (const Json* p = jsonread::optMap(g, "positions")) {
            for (const auto& [label, entry] : p->items()) {
                // An entry that is not a map is skipped, and its label then gets the default of
                // positionFor().
                if (!entry.is_object())
                    continue;
                positions[QString::fromStdString(label)] = LogoPosition{numberAt(entry, "posX").value_or(0.5),
                                                                        numberAt(entry, "posY").value_or(0.5),
                                                                        numberAt(entry, "scale").value_or(0.15)};
            }
        }
    } catch (const JsonReadError& e) {
        // What was read before the bad value stays, as with any partly readable store.
        qWarning().noquote() << "[GlobalLogo] the stored logo is partly unreadable:" << e.what();
    }
    // Also runs after a partial read, so a logo path read before the bad value is still checked.
    if (logoPath && !logoPath->isEmpty() && !mediaSourcePresent(*logoPath)) {
        qInfo().noquote() << "[GlobalLogo] the logo file is gone, showing no logo:" << *logoPath;
        resetInMemory();
    }
    emit changed();
}

QCoro::Task<void> GlobalLogoState::init()
{
    GlobalLogoState& self = instance();
    if (self.loaded_)
        co_return;
    if (self.loading_) {
        co_await qCoro(&self, &GlobalLogoState::initFinished);
        co_return;
    }
    // Set before the wait so that a second caller takes the waiting branch above instead of
    // starting another load.
    self.loading_ = true;
    try {
        co_await self.load();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[GlobalLogo] loading the logo failed:" << e.what();
    }
    // Both flags are final before the signal resumes the waiting callers. A failed load counts as
    // loaded too, so init() does not try again.
    self.loading_ = false;
    self.loaded_ = true;
    emit self.initFinished();
}
