#pragma once
// Saved parts from a composite screen: one kept part saved in the open project under a
// name with a JPEG thumbnail of its first frame (and, when asked, cut from the clip),
// and a saved part taken back as the foreground. The screen owns it.

#include <QPointer>
#include <QString>

#include <qcoro/qcorofwd.h>

#include <functional>
#include <optional>

#include "app/services/frame_forge_service.h"

class QWidget;
class StudioEditorController;
class StudioLayerSources;

class StudioSavedParts {
public:
    enum class Source { fresh, saved };
    using SourceChooser = std::function<QCoro::Task<std::optional<Source>>(QWidget* context, int savedCount)>;

    StudioSavedParts(StudioEditorController& controller, StudioLayerSources& sources, QWidget* host);

    QCoro::Task<void> saveSegmentForReuse(int index);
    // The foreground's "Add" / "Change": a fresh file, or a saved part when the project has any.
    QCoro::Task<void> chooseForegroundSource();
    QCoro::Task<void> pickSavedPartForFg();

    // Base64 of a JPEG (quality 70) of the clip's frame at sourceSec, or nothing.
    static QCoro::Task<std::optional<QString>> captureSegmentThumbB64(QString path, double sourceSec);
    // The same from one extracted frame: nothing unless it holds a whole RGBA picture.
    static std::optional<QString> thumbB64FromFrame(const FrameForgeService::Frame& frame);
    static QString defaultName(int savedCount);
    static QString savedMessage(const QString& name, bool removed);
    static void setSourceChooser(SourceChooser chooser);

private:
    bool gone() const;

    StudioEditorController& c_;
    StudioLayerSources& sources_;
    QPointer<QWidget> host_;
};
