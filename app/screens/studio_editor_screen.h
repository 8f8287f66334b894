#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

#include "app/models/studio_data.h"

class QWidget;

// The way into the studio editor: the editor of one studio composite on a canvas of
// the given size. It completes with the edited composite when the user saves, or with
// nothing when the user leaves without saving. In logo mode, saving needs a
// foreground and writes the thumbnail "logo_thumb_<n>.png" into the files folder,
// whose path the returned composite carries in `thumb`.
//
// Until the full studio registers itself (setOpener), a small stand-in dialog edits
// the chroma key and saves or cancels; tests install their own studio the same way.
class StudioEditorScreen {
public:
    struct Request {
        StudioData data;
        int canvasWidth = 1080;
        int canvasHeight = 1920;
        bool logoMode = false;
    };
    using Opener = std::function<QCoro::Task<std::optional<StudioData>>(QWidget* parent, Request request)>;

    static QCoro::Task<std::optional<StudioData>> open(QWidget* parent, Request request);
    // Replaces the studio (null restores the stand-in).
    static void setOpener(Opener opener);

    static const QString& noForegroundMessage();
    // Writes the logo thumbnail of `data` (its still foreground, else a plain canvas).
    static std::optional<QString> writeLogoThumbnail(const StudioData& data, int width, int height);
};
