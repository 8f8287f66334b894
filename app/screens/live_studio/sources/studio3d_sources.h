#pragma once
// A box that shows a 3D studio of the library: making its source (choose a studio or
// import a model), the panel sections (slots, start view and motion, quality, camera
// buttons), committing a change, opening the studio workspace for the box, and the shot
// rows of the program (and, in studio mode, the Preview) scene's studio boxes.
//
// A box names its studio by folder; the library accepts only its own direct children,
// so a folder from a pasted scene or a package outside it does not load.

#include "app/models/live/live_source.h"
#include "app/models/live/studio_box_choice.h"
#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class LiveStudio;
class QWidget;

// One chip of a shot row: a saved view or a motion of a studio.
struct StudioShotItem {
    QString id;
    QString name;
    std::optional<QString> thumbPath;
    bool isMotion = false;
};

class Studio3dSources : public QObject {
public:
    using Choices = std::vector<std::pair<QVariant, QString>>;

    static Studio3dSources* attach(LiveStudio* screen);
    static Studio3dSources* of(const LiveStudio* screen);

    QCoro::Task<std::optional<LiveSource>> pcNewStudioSource();
    QCoro::Task<std::optional<QString>> pcImportStudio();
    // The studio name of a model file: its name without the part from the last "."; one
    // plain folder name ("Studio" when nothing usable is left).
    static QString studioNameOf(const QString& path);

    // The sections of studio box `window` of the edited scene.
    QList<QWidget*> pcStudioSettingsBody(int window, const LiveSource& source, QWidget* parent);
    // A label 110 px wide and a dropdown of `choices`; nothing selected when none has `current`.
    static QWidget* pcStudioDropdown(const QString& label, const QVariant& current, const Choices& choices,
                                     std::function<void(const QVariant&)> onChange, QWidget* parent);
    // The camera buttons drive the Preview engine.
    bool pcStudioOnPreview() const;
    void pcStudioChanged();
    QCoro::Task<void> pcOpenStudioWorkspace(int window);

    // The rows of the shot bar: for each studio box of the program scene ("ON AIR"), and
    // in studio mode of the stage scene when it differs ("PREVIEW").
    struct ShotRow {
        int window = -1;
        bool preview = false;
        std::vector<StudioShotItem> items;
    };
    std::vector<ShotRow> shotRows() const;
    // A view's thumbnail when its file exists; looked up once per studio folder and
    // document time.
    std::optional<QString> viewThumb(const QString& folder, const QString& viewId) const;
    // A tap on a chip of a row.
    void pickShot(const ShotRow& row, const QString& id, bool isMotion);

    // ---- Seams the tests answer ----
    // The studio picker: a studio folder or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* at)> pickStudio;
    // The model file picker: a path or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* at)> pickModelFile;
    std::function<QCoro::Task<std::optional<Json>>(QWidget* at, std::vector<StudioBoxChoice> choices, int outW,
                                                   int outH, QString folder, Json settings)>
        openWorkspace;
    std::function<void(int window, const QString& shot, bool preview)> goShot;
    std::function<void(int window, const QString& motion, bool preview)> playMotion;

private:
    explicit Studio3dSources(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    // Applies `change` to the settings of studio box `window` of the scene `sceneId`, then commits.
    void setInst(const QString& sceneId, int window, const std::function<void(Json&)>& change);
    std::vector<StudioShotItem> itemsOf(const QString& folder, const Json& studio) const;

    LiveStudio* screen_;
    struct ThumbCache {
        QDateTime stamp;
        std::map<QString, bool> exists;
    };
    mutable std::map<QString, ThumbCache> thumbs_;
};
