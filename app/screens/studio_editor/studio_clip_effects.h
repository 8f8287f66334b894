#pragma once
// The clip editor's tracking-effect and watermark controls around the shared screen:
// the effect and watermark lanes in the timeline, the box and watermark overlays on the
// preview, the tool ids of both tool bars and their popups, and the designer's hand-back.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class StudioEditorController;
class StudioEffectLane;
class StudioEffectOverlay;
class StudioPreviewBox;
class StudioTimelineView;
class StudioWatermarkEditor;
class StudioWatermarkLane;
class StudioWatermarkOverlay;

class StudioClipEffects : public QObject {
    Q_OBJECT
public:
    StudioClipEffects(StudioEditorController& controller, StudioPreviewBox* preview, StudioTimelineView* timeline,
                      QWidget* host);
    ~StudioClipEffects() override;

    // The screen's popup switch and close.
    std::function<void(const QString& id)> toggleTool;
    std::function<void()> closeTool;

    // Runs or toggles one of this part's tools; false for other ids.
    bool triggerTool(const QString& id);
    // The popup of an open tool id of this part, or null.
    QWidget* popupFor(const QString& id, QWidget* parent);
    void refresh();
    QCoro::Task<void> openBuilder();

    StudioWatermarkEditor& watermark() { return *wm_; }
    StudioEffectLane* effectLane() const { return effectLane_; }
    StudioWatermarkLane* watermarkLane() const { return wmLane_; }
    StudioEffectOverlay* effectOverlay() const { return effectOverlay_; }
    StudioWatermarkOverlay* watermarkOverlay() const { return wmOverlay_; }

private:
    QWidget* effectPopup(const QString& id, QWidget* parent);
    QWidget* watermarkPopup(const QString& id, QWidget* parent);

    StudioEditorController& c_;
    QWidget* host_;
    std::unique_ptr<StudioWatermarkEditor> wm_;
    StudioEffectLane* effectLane_ = nullptr;
    StudioWatermarkLane* wmLane_ = nullptr;
    StudioEffectOverlay* effectOverlay_ = nullptr;
    StudioWatermarkOverlay* wmOverlay_ = nullptr;
    bool builderOpen_ = false;
};
