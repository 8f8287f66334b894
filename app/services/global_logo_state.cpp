/*
 * Keeps the one global logo and its position per aspect ratio label in memory, and mirrors changes
 * to ProjectDefaultsService. init() fills the state once through load(); setMeta() and clear()
 * change memory first, emit changed, and only then store. Their result therefore tells whether
 * storing worked, while the new state is already visible either way. The fields are shared by all
 * users of instance().
 */
#include "app/services/global_logo_state.h"

#include "app/models/project_defaults_service.h"

#include <QDebug>
#include <QFileInfo>

#include <qcoro/qcorosignal.h>

namespace {
// A missing key and a value that is not a number look the same to the caller, which puts its
// default in.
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

LogoPosition GlobalLogoState::positionFor(const QString& ratioLabel) const
{
    auto it = positions.find(ratioLabel);
    if (it != positions.end())
        return it->second;
    // The default for a ratio without an entry: posX 0.9, posY 0.1, scale 0.15. It is not added to
    // the map, so persistPosition() still sees nothing to save.
    return LogoPosition{0.9, 0.1, 0.15};
}

QCoro::Task<bool> GlobalLogoState::persistPosition(QString ratioLabel)
{
    auto it = positions.find(ratioLabel);
    // Nothing placed for this ratio counts as success, without touching the store.
    if (it == positions.end())
        co_return true;
    const LogoPosition p = it->second;
    // Tasks are built outside co_await expressions (g++ 12 and argument temporaries).
    auto task = ProjectDefaultsService::saveGlobalLogoPosition(ratioLabel, p.posX.value_or(0.5), p.posY.value_or(0.5),
                                                               p.scale.value_or(0.15));
    const DefaultsStatus s = co_await std::move(task);
    co_return s.ok();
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
    // Positions were chosen for the previous logo, so a new one starts from the defaults; the
    // stored ones are cleared further down.
    positions.clear();
    emit changed();
    auto metaTask = ProjectDefaultsService::saveGlobalLogoMeta(durationMs, isImage, path, studio_, thumbnailPath,
                                                               aspectRatio);
    const DefaultsStatus meta = co_await std::move(metaTask);
    // Sent even when saving the meta data failed; success needs both.
    auto clearTask = ProjectDefaultsService::clearGlobalLogoPositions();
    const DefaultsStatus cleared = co_await std::move(clearTask);
    co_return meta.ok() && cleared.ok();
}

QCoro::Task<bool> GlobalLogoState::clear()
{
    resetInMemory();
    emit changed();
    auto task = ProjectDefaultsService::clearGlobalLogo();
    const DefaultsStatus s = co_await std::move(task);
    co_return s.ok();
}

// Emits nothing; each caller emits changed itself once the state is complete.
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

QCoro::Task<void> GlobalLogoState::load()
{
    auto task = ProjectDefaultsService::getGlobalLogo();
    const DefaultsReply<Json> reply = co_await std::move(task);
    // With no answer the present state is kept and nobody is notified.
    if (!reply.ok() || !reply.value)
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
                // A damaged entry is skipped alone; the other ratios still load.
                if (!entry.is_object())
                    continue;
                // {"posX": 0.2, "posY": "x"} is read as 0.2, 0.5 and 0.15.
                positions[QString::fromStdString(label)] = LogoPosition{numberAt(entry, "posX").value_or(0.5),
                                                                        numberAt(entry, "posY").value_or(0.5),
                                                                        numberAt(entry, "scale").value_or(0.15)};
            }
        }
    } catch (const JsonReadError& e) {
        qWarning().noquote() << "GlobalLogoState: stored logo is unreadable:" << e.what();
        // The fields are filled one by one, so an error midway leaves a mix of old and new values;
        // resetting replaces it with a consistent "no logo".
        resetInMemory();
    }
    emit changed();
}

// The first caller loads; callers arriving meanwhile wait for initFinished, and later ones return
// at once. A failed load also ends in `done`, so it is not tried again in this process.
QCoro::Task<void> GlobalLogoState::init()
{
    GlobalLogoState& self = instance();
    if (self.m_init == InitState::done)
        co_return;
    if (self.m_init == InitState::running) {
        co_await qCoro(&self, &GlobalLogoState::initFinished);
        co_return;
    }
    self.m_init = InitState::running;
    try {
        co_await self.load();
        // A logo whose file has vanished is dropped from memory only. The stored entry is left
        // alone, so the logo is back on a later start if the file is.
        if (self.logoPath && !self.logoPath->isEmpty() && !QFileInfo::exists(*self.logoPath)) {
            self.resetInMemory();
            emit self.changed();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "GlobalLogoState: loading the logo failed:" << e.what();
    }
    // Set before the signal, so code woken by it already finds `done`.
    self.m_init = InitState::done;
    emit self.initFinished();
}
