#pragma once
// Moving scenes and whole shows between computers: a scene package holds one scene and
// whether it is an upright one, a project package the whole scene book and the channel
// graphics settings (logo, tickers, clock, advertisements). Imports take fresh ids, so a
// scene imported twice is two scenes; a file of the wrong kind or a damaged one changes
// nothing.

#include "app/models/json_read.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LiveScene;
struct LivePackageData;
class LiveStudio;

class PcPackage : public QObject {
    Q_OBJECT
public:
    // The save and open dialogs; an empty answer is a cancel. Tests answer them.
    using SaveDialog = std::function<QString(QWidget* parent, const QString& title, const QString& proposedPath)>;
    using OpenDialog = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;

    static constexpr const char* kSceneSuffix = ".mbscene";
    static constexpr const char* kProjectSuffix = ".mbproj";

    // Fills the desk's package entries of the studio.
    static PcPackage* attach(LiveStudio* screen);
    static PcPackage* of(const LiveStudio* screen);

    // The edited scene (else the program scene) of the shown orientation.
    QCoro::Task<void> exportScene();
    QCoro::Task<void> importScene();
    QCoro::Task<void> exportProject();
    QCoro::Task<void> importProject();
    // Writes each graphics setting the package holds, then has the open studio load them
    // again and sends the program scene when the engine runs.
    QCoro::Task<void> applyGlobals(Json globals);

    // The scene with new ids for itself, its texts, tables (the cells follow) and audio.
    static LiveScene withFreshIds(const LiveScene& scene);

    static void setDialogsForTesting(SaveDialog save, OpenDialog open);

private:
    explicit PcPackage(LiveStudio* screen);
    // Asks for a package file of this kind and reads it; nothing (with the reason said)
    // unless it holds the map `member`.
    QCoro::Task<std::optional<LivePackageData>> openPackage(QString title, const char* suffix, int kind,
                                                            const char* member, QString notThisKind, QString unreadable);
    QCoro::Task<void> writePackage(Json data, int kind, QString name, QString target, QString done);
    QCoro::Task<Json> readGlobals();
    QString askSave(const QString& title, const QString& name, const char* suffix);
    QString askOpen(const QString& title, const char* suffix);
    void say(const QString& text);

    QPointer<LiveStudio> screen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
