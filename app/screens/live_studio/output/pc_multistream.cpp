/*
 * Keeps the studio's choice between one stream and several, judges which platforms are ready to go
 * live, and builds the widgets that show this. loadNow fills the state from a JSON file once,
 * while accept and single change it and start a write without waiting for it. Readiness is worked
 * out from StreamTargets on every call and never cached, so the row status, the detail text and
 * the summary follow its current values. The views hold no choice of their own: they draw the list
 * passed in and report clicks through BodyActions, so the caller has to build them again after a
 * change.
 */
#include "app/screens/live_studio/output/pc_multistream.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/output/platform_mark.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_segmented.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The colour at a share of its opacity, for a style sheet.
QString msCss(std::uint32_t argb, int alphaPercent = 100)
{
    // Scales the colour's own alpha in whole numbers, rounding down: an opaque colour at 6 percent
    // gives 255 * 6 / 100 = 15. A colour that is already translucent gets fainter in proportion.
    const std::uint32_t alpha = ((argb >> 24) & 0xFF) * std::uint32_t(alphaPercent) / 100;
    return DeskKit::css((argb & 0xFFFFFF) | (alpha << 24));
}

} // namespace

// The targets are held by reference and read on every readiness call, so they must outlive this
// object. Nothing is read from disk here; the stored choice arrives only with loadNow.
PcMultistream::PcMultistream(StreamTargets& targets, std::function<int()> videoBitrateKbps, QObject* parent)
    : QObject(parent), targets_(targets), videoBitrateKbps_(std::move(videoBitrateKbps))
{
}

QString PcMultistream::file()
{
    return AppDirs::files() + QLatin1Char('/') + fileName();
}

// ---- Load and save ----

QCoro::Task<void> PcMultistream::loadNow()
{
    // Set before the first suspension, so a second call made while the file is still being read
    // returns at once instead of reading again. The flag therefore says that loading has started,
    // not that the stored choice is already in place.
    if (msLoaded)
        co_return;
    msLoaded = true;
    const QString path = file();
    if (!QFileInfo::exists(path))
        co_return;
    auto reading = AtomicJsonFile::read(path, AtomicJsonFile::Shape::Object);
    const AtomicJsonFile::Json doc = co_await reading;
    if (!doc.is_object())
        co_return;
    // Each member is checked for presence and type before it is read, because a const json object
    // must not be indexed with a missing key and get throws on the wrong type. Anything unusable
    // counts as single stream. msArmed is left alone, so a stored multistream does not turn
    // multiOn true by itself.
    msMulti = doc.contains("multi") && doc["multi"].is_boolean() && doc["multi"].get<bool>();
    QStringList chosen;
    if (doc.contains("targets") && doc["targets"].is_array())
        for (const auto& item : doc["targets"]) {
            // An entry that is not a string becomes an empty id and has to pass the same platform
            // check as the others. Unknown ids are dropped, and an id listed twice is kept once,
            // at its first place.
            const QString id = item.is_string() ? QString::fromStdString(item.get<std::string>()) : QString();
            if (StreamTargets::kPlatforms.contains(id) && !chosen.contains(id))
                chosen << id;
        }
    msTargets = chosen;
}

// Takes the list as given, without checking its length or readiness; multiOn still needs more than
// one target. The state is set before save, which copies it into the document before it first
// suspends. Dropping the returned task does not stop the write, since a QCoro task starts at once
// and runs on by itself.
void PcMultistream::accept(const QStringList& platforms)
{
    msMulti = true;
    msTargets = platforms;
    msArmed = true;
    auto saving = save();
    Q_UNUSED(saving);
}

void PcMultistream::single()
{
    // Disarmed before the early return, so the call takes effect even when the stored mode is
    // already single. In that case the file needs no new write. msTargets is kept, so the earlier
    // platforms are still there when multistream is picked again.
    msArmed = false;
    if (!msMulti)
        return;
    msMulti = false;
    auto saving = save();
    Q_UNUSED(saving);
}

QCoro::Task<bool> PcMultistream::save()
{
    AtomicJsonFile::Json doc = AtomicJsonFile::Json::object();
    doc["multi"] = msMulti;
    doc["targets"] = AtomicJsonFile::Json::array();
    // Written in the fixed platform order, not in the order of picking, so the order in memory can
    // differ from the one the next load finds.
    for (const QString& id : ordered(msTargets))
        doc["targets"].push_back(id.toStdString());
    const QString path = file();
    // The write needs its folder, which may not exist yet on a first run.
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto writing = AtomicJsonFile::write(path, doc);
    const bool written = co_await writing;
    // The choice stays in force in memory; the next opening sees the older file.
    if (!written)
        AppLogger::warn(QStringLiteral("LiveStudio"),
                        QStringLiteral("multistream choice not saved: ") + AtomicJsonFile::lastError(path));
    co_return written;
}

// ---- Readiness ----

bool PcMultistream::ready(const QString& platform) const
{
    // A key made only of spaces counts as no key.
    const QString key = targets_.platformKeys.value(platform).trimmed();
    // The user's own key wins when it is filled in. If it is chosen but blank, a connected account
    // still makes YouTube ready.
    if (platform == QLatin1String("youtube"))
        return targets_.ytOwnKey && !key.isEmpty() ? true : targets_.ytConnected;
    if (platform == QLatin1String("facebook")) {
        // The account route needs both a connection and a picked target. With an own key chosen,
        // or with the account route unavailable, only the key decides.
        if (!targets_.fbOwnKey && targets_.fbAvailable)
            return targets_.fbConnected && !targets_.fbTargetId.isEmpty();
        return !key.isEmpty();
    }
    // Any other platform has no account to fall back on, so it needs a server address as well as a
    // key.
    return !targets_.platformUrls.value(platform).trimmed().isEmpty() && !key.isEmpty();
}

bool PcMultistream::allReady(const QStringList& platforms) const
{
    // Fewer than two platforms is never enough, even when each one is ready; the size test also
    // keeps an empty list from passing, since all_of is true for it.
    return platforms.size() >= 2 && std::all_of(platforms.begin(), platforms.end(),
                                                [this](const QString& p) { return ready(p); });
}

QString PcMultistream::detail(const QString& platform) const
{
    if (!ready(platform))
        return QStringLiteral("Not set up");
    auto readyWith = [](const QString& extra) {
        return extra.isEmpty() ? QStringLiteral("Ready") : QStringLiteral("Ready \u00b7 ") + extra;
    };
    // The channel title is shown only for the account route; with an own key the stream need not
    // go to that channel.
    if (platform == QLatin1String("youtube"))
        return targets_.ytOwnKey ? QStringLiteral("Ready") : readyWith(targets_.ytTitle.trimmed());
    if (platform == QLatin1String("facebook"))
        return targets_.fbOwnKey ? QStringLiteral("Ready") : readyWith(targets_.fbTargetName);
    return QStringLiteral("Ready");
}

// Walks the fixed list and not the chosen one, so ids that are not in it fall out and duplicates
// collapse.
QStringList PcMultistream::ordered(const QStringList& chosen)
{
    QStringList out;
    for (const QString& id : StreamTargets::kPlatforms)
        if (chosen.contains(id))
            out << id;
    return out;
}

int PcMultistream::uploadEstimateMbps(int count) const
{
    // Without a bitrate callback the estimate assumes 2500.
    const int bitrate = videoBitrateKbps_ ? videoBitrateKbps_() : 2500;
    // Every destination gets its own full upload, so the need grows with the count. Two
    // destinations at 2500 give 2 * (2500 + 128) * 1.2 / 1000 = 6.3, shown as 6.
    return int(std::lround(count * (bitrate + 128) * 1.2 / 1000.0));
}

// Reports the first thing that stands in the way: too few platforms, then the ones not set up,
// named in the fixed order. The upload estimate appears only when both checks pass.
QString PcMultistream::summary(const QStringList& chosen) const
{
    if (chosen.size() < 2)
        return QStringLiteral("Pick at least two.");
    QStringList missing;
    for (const QString& id : ordered(chosen))
        if (!ready(id))
            missing << StreamTargets::platformName(id);
    if (!missing.isEmpty())
        return QStringLiteral("Set up ") + missing.join(QStringLiteral(" and ")) + QStringLiteral(" first.");
    return QStringLiteral("Upload needed: about ") + QString::number(uploadEstimateMbps(int(chosen.size()))) +
           QStringLiteral(" Mbps");
}

// ---- Views ----

QWidget* PcMultistream::modeToggle(bool multi, std::function<void(bool)> onMode, QWidget* parent)
{
    auto* toggle = new ZqSegmented({{false, QStringLiteral("Single stream")}, {true, QStringLiteral("Multistream")}},
                                   multi, parent);
    toggle->setObjectName(QStringLiteral("msModeToggle"));
    QObject::connect(toggle, &ZqSegmented::tapped, toggle, [onMode](const QVariant& v) {
        if (onMode)
            onMode(v.toBool());
    });
    return toggle;
}

QWidget* PcMultistream::row(const QString& platform, bool chosen, bool busy, const BodyActions& actions,
                            QWidget* parent) const
{
    const ZqColors& c = ZqColors::of(parent);
    const bool isReady = ready(platform);
    // A click anywhere on the row asks for the opposite of the value the row was built with. The
    // frame does not change its own look or the check box, so the row is right again only after
    // the caller rebuilds it.
    auto* frame = new ClickFrame(
        [busy, platform, chosen, toggle = actions.toggle] {
            if (!busy && toggle)
                toggle(platform, !chosen);
        },
        parent);
    frame->setObjectName(QStringLiteral("msRow_") + platform);
    // The rule names this one frame by its object name, so the border and background do not spread
    // to the labels and buttons inside it. The name set above and the selector must stay the same.
    frame->setStyleSheet(QStringLiteral("#msRow_%1 { background: %2; border: %3px solid %4; border-radius: 10px; }")
                             .arg(platform, chosen ? msCss(c.accent, 6) : QStringLiteral("transparent"),
                                  chosen ? QStringLiteral("1.4") : QStringLiteral("1"),
                                  msCss(chosen ? c.accent : c.border)));
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(10);
    auto* check = new QCheckBox(frame);
    check->setObjectName(QStringLiteral("msCheck"));
    // Set before the signal is connected; otherwise building a chosen row would already report a
    // toggle.
    check->setChecked(chosen);
    check->setEnabled(!busy);
    QObject::connect(check, &QCheckBox::toggled, frame, [platform, toggle = actions.toggle](bool on) {
        if (toggle)
            toggle(platform, on);
    });
    line->addWidget(check);
    line->addWidget(PlatformMark::make(platform, 22, frame));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(StreamTargets::platformName(platform), frame);
    name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(msCss(c.text)));
    texts->addWidget(name);
    // The label is rich text because of the coloured dot, so the detail, which can hold a channel
    // or page name, is escaped or a "<" in it would be read as markup. Both values go in through
    // one arg call, so a "%1" inside a name is not replaced.
    auto* status = new QLabel(QStringLiteral("<span style=\"color:%1; font-size:9px\">\u25cf</span>&nbsp;%2")
                                  .arg(isReady ? QStringLiteral("#2E7D32") : QStringLiteral("#F9A825"),
                                       detail(platform).toHtmlEscaped()),
                              frame);
    status->setObjectName(QStringLiteral("msStatus"));
    status->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(msCss(c.textMuted)));
    texts->addWidget(status);
    line->addLayout(texts, 1);
    auto* edit = new ZqButton(isReady ? QStringLiteral("Edit") : QStringLiteral("Set up"), frame);
    edit->setObjectName(QStringLiteral("msEdit"));
    edit->setSmall(true);
    edit->setEnabled(!busy);
    QObject::connect(edit, &QAbstractButton::clicked, frame, [platform, onEdit = actions.edit] {
        if (onEdit)
            onEdit(platform);
    });
    line->addWidget(edit);
    return frame;
}

QWidget* PcMultistream::destBody(bool busy, const std::optional<QString>& note, const BodyActions& actions,
                                 const QStringList& chosen, QWidget* parent) const
{
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(modeToggle(true, actions.mode, body));
    // Every known platform gets a row, chosen or not, so the user can add one from here.
    for (const QString& id : StreamTargets::kPlatforms)
        column->addWidget(row(id, chosen.contains(id), busy, actions, body));
    auto* line = new QLabel(summary(chosen), body);
    line->setObjectName(QStringLiteral("msSummary"));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(msCss(ZqColors::of(parent).textMuted)));
    column->addWidget(line);
    if (note)
        column->addWidget(new ZqNotice(*note, false, body));
    return body;
}
