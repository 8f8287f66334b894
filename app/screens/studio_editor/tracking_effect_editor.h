#pragma once
// The tracking effect of the clip editor as working state: sections and keys on the cut
// timeline (composite seconds), converted to and from the stored record, which keeps
// source seconds so that it survives later cuts. UI-free: the lane, the box overlay and
// the effect tool bar drive it, and it reports back through its hooks.

#include <QString>

#include <array>
#include <functional>

#include "app/models/tracking_effect_data.h"

struct StudioEditorModel;

class TrackingEffectEditor {
public:
    explicit TrackingEffectEditor(StudioEditorModel& model);

    // After every change of the record: push the live map and rebuild.
    std::function<void()> onSync;
    // A refusal for the user (shown as a 2 s floating notice).
    std::function<void(const QString&)> onToast;
    // Closes the open tool popup (effect mode toggles).
    std::function<void()> onCloseTool;

    static const QString& splitRefusal();
    static const QString& deleteRefusal();

    // ---- conversions ----
    double srcToComp(double sourceSec) const;
    void seedEffWindows(const TrackingEffectData* record);
    void seedEffectFromData();
    TrackingEffectData buildEffectData() const;
    void syncEffect();

    // ---- edits ----
    bool splitEffect();
    void deleteEffectSection();
    void removeEffect();
    void clearKeys();
    void addKey();
    void toggleEffectMode();
    // A tap on a section of the lane: effect mode on (reseeding), then the selection.
    void selectSection(int index);
    // A drag of a section's start or end by `dxSec`; false when the bounds left no room.
    bool dragRangeHandle(int index, bool startHandle, double dxSec);

    // ---- the cuts changed ----
    void pruneEffectForDeletedSource(double a, double b);
    void resyncEffectToSegments();

    // ---- the box on the preview ----
    // The box as shown: the box fields while dragging, else the box at the play position.
    std::array<double, 4> liveBox() const;
    void beginBoxDrag();
    void moveBox(double dxFraction, double dyFraction);
    void resizeBox(double dwFraction, double dhFraction);
    void endBoxDrag();

    // ---- the popup controls ----
    void setType(const QString& type);
    void setShape(const QString& shape);
    void setStrength(double value);
    void setBorderWidth(double value);
    void setBorderColor(std::uint32_t argb);
    void setRotation(double degrees);

    static QString typeLabel(const QString& type);
    static const std::array<std::uint32_t, 7>& swatches();

private:
    void toast(const QString& text);

    StudioEditorModel& m_;
};
