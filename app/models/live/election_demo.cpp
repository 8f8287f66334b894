/*
 * Builds the sample state with its five parties, puts it back in order inside a list of states,
 * and places its picture on disk. logoPath joins the two halves: the parties store that path and
 * the file writer fills it. Building or repairing a state writes no file, so the picture appears
 * only once one of the ensureLogo methods has run.
 */
#include "app/models/live/election_demo.h"

#include "app/models/live/election_state.h"
#include "app/utils/app_dirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <qcoro/qcorotask.h>

namespace {
// Names the file on disk and also marks a logo as the demo's in ensureIn, so a new name here stops
// logos in saved projects from being recognised. The resource path below spells the same name
// separately.
const char* const kElectionDemoLogoName = "election_demo_logo.png";
} // namespace

QString ElectionDemo::logoPath()
{
    return AppDirs::files() + QStringLiteral("/live_demo/") + QLatin1String(kElectionDemoLogoName);
}

ElectionState ElectionDemo::_build()
{
    const QString logo = logoPath();
    auto party = [&logo](const char* id, const char* name, const char* shortName, const char* color, int won, int lead,
                         int change) {
        return ElectionParty(QLatin1String(color), QLatin1String(id), QLatin1String(name), QLatin1String(shortName), logo, won,
                             lead, change);
    };
    return ElectionState(QStringLiteral("State Name"), ElectionState::kDemoId, 403, true,
                         {party("ep_demo_PTA", "Party A", "PTA", "#F57C00", 180, 25, 40),
                          party("ep_demo_PTB", "Party B", "PTB", "#1565C0", 95, 18, -22),
                          party("ep_demo_PTC", "Party C", "PTC", "#2E7D32", 40, 9, 6),
                          party("ep_demo_PTD", "Party D", "PTD", "#C62828", 12, 4, -18),
                          party("ep_demo_OTH", "Others", "OTH", "#37474F", 6, 2, -6)});
}

// Stops at the first demo state. Its seats, numbers and colours stay as they are, and so does a
// logo whose path ends in another file name.
void ElectionDemo::ensureIn(std::vector<ElectionState>& states)
{
    for (ElectionState& s : states) {
        if (!s.isDemo())
            continue;
        s.name = QStringLiteral("State Name");
        for (ElectionParty& p : s.parties)
            if (p.logo && p.logo->endsWith(QLatin1String(kElectionDemoLogoName)))
                p.logo = logoPath();
        return;
    }
    states.push_back(_build());
}

bool ElectionDemo::ensureLogoFileSync()
{
    const QString path = logoPath();
    if (QFileInfo::exists(path))
        return true;
    // QSaveFile does not create missing folders, so this has to come before the file is opened.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile asset(QStringLiteral(":/live/election_demo_logo.png"));
    if (!asset.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(asset.readAll()) < 0)
        return false;
    // The picture gets its final name only here; an early return above leaves that path without a
    // file.
    return out.commit();
}

QCoro::Task<void> ElectionDemo::ensureLogoFile()
{
    // One small file: written on the spot, never raising.
    ensureLogoFileSync();
    co_return;
}
