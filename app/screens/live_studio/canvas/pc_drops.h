#pragma once
// What lands where when a media file, a call guest or a source tool is dropped on the
// canvas: into the box under the pointer (its source replaced without a question), into
// a new box after a question for media and guests, or for a tool into the topmost empty
// box under the pointer, else a new box.

#include "app/screens/live_studio/base/pc_drop.h"

#include <qcoro/qcorofwd.h>

#include <QPointF>
#include <QPointer>
#include <QString>

#include <optional>

class LiveScene;
class PcLayout;
class QWidget;

class PcDrops {
public:
    // The topmost box of `scene` under a point of a W × H canvas (px): left and top edges
    // inside, right and bottom edges outside. Also finds the boxes of a preset layout.
    static std::optional<int> boxUnder(const LiveScene& scene, bool portrait, QPointF at, double W, double H);
    // A media or guest drop at `at` (px of the W × H canvas): into the box there, else,
    // after `asker`'s window asked, into a new box. The answer counts only while the
    // same scene is still edited.
    static QCoro::Task<void> dropOnCanvas(PcLayout& layout, PcDrop drop, QPointF at, double W, double H,
                                          QPointer<QWidget> asker);
    // Puts the dropped file or guest into box `index` of the scene selected for editing.
    static void dropOnBox(PcLayout& layout, int index, const PcDrop& drop);
    // A source tool dropped at `at` (px of the W × H canvas).
    static void dropTool(PcLayout& layout, const QString& kind, QPointF at, double W, double H);
    // The tool kinds that may fill an empty box under the drop.
    static bool fillsBox(const QString& kind);
};
