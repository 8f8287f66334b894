#pragma once
// The studio editor as the layers below the screens open it (the media panel's virtual
// studio and clip editor, Use in live after an export): what it is asked to edit, and
// the one function that opens it. The studio editor screen installs that function when
// the module loads, so every program that loads the module has it.

#include <qcoro/qcorofwd.h>

#include <functional>
#include <optional>

#include "app/models/studio_data.h"

class QWidget;

class StudioEditorOpener {
public:
    struct Request {
        StudioData data;
        int canvasWidth = 1080;
        int canvasHeight = 1920;
        bool logoMode = false;
        bool frameMode = false;
        bool clipMode = false;
        bool imageMode = false;
        bool wipeMode = false;
        std::optional<TrackingEffectData> initialEffect;
        std::optional<Json> initialWm;
    };
    using Open = std::function<QCoro::Task<std::optional<StudioData>>(QWidget* parent, Request request)>;

    // Opens the editor and completes with the edited composite, or with nothing when the
    // user closed it (or no editor is installed).
    static QCoro::Task<std::optional<StudioData>> open(QWidget* parent, Request request);
    static void install(Open open);
};
