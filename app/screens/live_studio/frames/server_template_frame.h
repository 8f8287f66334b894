#pragma once
// A ready-made catalogue template used as a live frame: its keyed graphics file becomes
// the frame, its video and sticker inputs the source boxes and its text inputs the
// scene's texts. Only keyed graphics can be frames, so a design without a readable key
// colour is refused.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

#include "app/models/json_read.h"
#include "app/models/project_type_config.h"

class QWidget;
struct TemplateModel;

class ServerTemplateFrame {
public:
    // Steps that leave this machine or ask the user, replaceable in tests: the pick
    // (the template's source map) and the download of a graphics file not yet cached.
    using Pick = std::function<QCoro::Task<std::optional<Json>>(QWidget* context, ProjectTypeConfig size)>;
    using Download =
        std::function<QCoro::Task<std::optional<QString>>(QWidget* context, Json templateMap, QString url)>;

    static inline const QString kRefused =
        QStringLiteral("This design cannot be used as a frame. Please pick a different one.");

    // The frame map ("path", "srcPath", "studio", "rects", "texts", "thumbUrl" in that
    // order), or nothing: nothing picked, a download cancelled, the context gone, or a
    // design refused with the snack bar.
    static QCoro::Task<std::optional<Json>> pickServerTemplateFrame(QWidget* context, ProjectTypeConfig size);
    // The layout chooser's action: the frame map with "editableBoxes" true, or nothing.
    static QCoro::Task<std::optional<Json>> _pcServerTemplateResult(QWidget* context, ProjectTypeConfig size);

    static std::optional<Json> _studioForTemplateFrame(const TemplateModel& templ, const QString& playablePath);
    static Json _rectsFromTemplate(const TemplateModel& templ);
    static Json _textsFromTemplate(const TemplateModel& templ);

    static void setPickForTesting(Pick pick);
    static void setDownloadForTesting(Download download);
};
