#pragma once
// "Save as template": the edited scene's frame design (its clip baked to the kept parts,
// the composite, its own boxes and its texts with their timing) written as one template
// package into the folder the operator chose once. A scene saved again replaces its own
// package while that file exists.
//
// Every step that waited checks that the studio is still open; the package is written in
// the background while the frame section shows the frame as busy.

#include "app/models/json_read.h"

#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class LiveScene;
class StudioCanvas;
struct StudioData;

class TemplateSaver : public QObject {
public:
    explicit TemplateSaver(StudioCanvas& layout);

    // ---- Seams ----
    // The folder question; unset, the dialog over the studio asks. The folder on "Save
    // here", nothing otherwise.
    std::function<QCoro::Task<std::optional<QString>>(QString folder)> askFolder;
    // The local time a new template is named after.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The platform's file picker for one package; an empty text when none was chosen.
    std::function<QCoro::Task<QString>()> pickPackage;

    // The description of the design inside a package, in its fixed key order.
    static Json manifest(const LiveScene& scene, const StudioData& data, int outW, int outH);
    // The scene's short name, a blank and "yyyy-MM-dd HH.mm".
    static QString templateName(const QString& sceneName, const QDateTime& at);

    QCoro::Task<void> saveAsTemplate();
    // Writes the package of a scene whose frame is ready.
    QCoro::Task<void> saveTemplate(QString sceneId);
    // Asks where templates go; true when a folder was confirmed (and stored).
    QCoro::Task<bool> firstFolder();
    // Copies a picked package into the template folder and says how that went.
    QCoro::Task<void> importTemplate();
    // The saved-templates dialog for the output; the chosen template's frame map.
    QCoro::Task<std::optional<Json>> savedTemplates(QWidget* context);

private:
    StudioCanvas& layout_;
};
