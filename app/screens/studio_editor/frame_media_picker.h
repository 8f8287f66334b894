#pragma once
// How the live studio's frame screens reach the frame studio: pick a clip (cut to a
// 10 s window when it is long), reopen a stored frame, or start from preset places or
// nothing; the finished frame comes back as a KeyedFrame and as the result map those
// screens hand to the live studio. Keeps no state.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

#include "app/models/json_read.h"

class QWidget;
struct LiveFrameEntry;
struct StudioData;

// A finished live frame.
struct KeyedFrame {
    QString path; // the frame's clip or picture; empty when it has places only
    Json studio = Json::object();
    std::optional<QString> thumbPath;
    std::optional<QString> keyedPng;
    Json rects = Json::array();
    Json texts = Json::array();
};

enum class FramePickError { pickedAnImage, fileUnreadable };

class FrameMediaPicker {
public:
    using ErrorCallback = std::function<void(FramePickError)>;
    // The frame studio as a window: the composite it answers on "Use in live", or nothing.
    using StudioOpener = std::function<QCoro::Task<std::optional<StudioData>>(
        QWidget* context, std::optional<StudioData> data, int canvasW, int canvasH, std::optional<QString> storedEntryPath)>;

    static constexpr double kTrimAboveSec = 10.5;

    static QCoro::Task<std::optional<KeyedFrame>> pickAndKeyFrame(QWidget* context, int canvasW, int canvasH,
                                                                  ErrorCallback onError = {});
    static QCoro::Task<std::optional<KeyedFrame>> openStoredFrameStudio(QWidget* context, LiveFrameEntry entry,
                                                                        int canvasW, int canvasH);
    // Both take the canvas as width, then height, like every other opener here.
    static QCoro::Task<std::optional<KeyedFrame>> openPresetTemplateStudio(QWidget* context, int canvasW, int canvasH,
                                                                           Json boxes, Json texts);
    static QCoro::Task<std::optional<KeyedFrame>> openBlankFrameStudio(QWidget* context, int canvasW, int canvasH);

    // Keys in order: path, srcPath, studio, rects, editableBoxes, texts (null when
    // empty), thumbPath, keyedPng.
    static Json frameResultMap(const KeyedFrame& frame);
    static Json entryResultMap(const LiveFrameEntry& entry);

    // The composite a picked clip starts as: keyed on green, whole or cut to one part.
    static StudioData newFrameComposite(const QString& path, double lengthSec, std::optional<std::pair<double, double>> part);
    // A stored entry's composite, its own paths kept only where they may come from.
    static StudioData storedComposite(const LiveFrameEntry& entry);
    static void setStudioOpener(StudioOpener opener);

private:
    static QCoro::Task<std::optional<KeyedFrame>> openStudio(QWidget* context, std::optional<StudioData> data, int canvasW,
                                                             int canvasH, std::optional<QString> storedEntryPath = {});
};
