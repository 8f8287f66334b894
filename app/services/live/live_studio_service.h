#pragma once
// The 3D studios of the live studio as far as a scene's engine map needs them: which
// windows feed a studio's screens, and the studio description the engine renders. Each
// studio is one folder of the studio library holding "studio.json" and its model.

#include "app/models/live/live_scene.h"

#include <QString>

#include <vector>

class LiveStudioService {
public:
    // Home folder / the edition's display name made folder-safe / "My Studios".
    static QString libraryFolder();
    // A text made safe as one folder name: the characters no file system takes become
    // blanks, runs of white space one blank; "Studio" when nothing (or "." or "..") is left.
    static QString _safeName(const QString& name);

    // Every value of the settings' "slots" map that is a number not below 0, as an
    // integer, in map order.
    static std::vector<int> slotWins(const Json& vstudio);
    // The studio folder named by the settings' "dir", which must be a direct child of the
    // library folder (scene JSON comes from packages too); "{}" when nothing loads.
    static QString engineJson(const Json& vstudio);
    static QString engineJsonIn(const QString& library, const Json& vstudio);
    // The model file a studio document names, when it is a regular file inside the folder.
    static QString modelPath(const QString& folder, const Json& doc);

    // slotWins and engineJson for LiveScene::toNativePayload.
    static const LiveStudioLink& link();
};
