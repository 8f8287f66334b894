#pragma once
// The scroll ticker panel: which ticker is edited (outside studio mode), its text with
// the show switch and the position per scene, style, image, direction, size and
// position with the bar edges, and "Clear ticker". Typing saves at once and puts the
// ticker on the engine after a pause; slider drags send geometry only, with a full
// apply after a pause in a size or height change and at release.

#include "app/widgets/font_picker_sheet.h"

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LiveChannelGraphics;
class QVBoxLayout;
class ZqTag;

class LiveScrollPanel : public QWidget {
    Q_OBJECT
public:
    static const QList<quint32>& textSwatches();
    static const QList<quint32>& barSwatches();

    explicit LiveScrollPanel(LiveChannelGraphics* graphics, QWidget* parent = nullptr);

    // ---- Seams ----
    std::function<QCoro::Task<std::optional<QColor>>(QWidget* context, QColor initial)> pickColor;
    std::function<QCoro::Task<std::optional<FontPickResult>>(QWidget* context, QString family)> pickFont;

    void rebuild();

    // ---- What the controls do ----
    void typeText(const QString& text);
    void submitText();
    void setShown(bool shown);
    void setPerScene(bool perScene);
    void setDirection(const QString& dir);
    void clearTicker();
    // The "Bar edges" range moved to start .. end (output pixels); `done` at release.
    void setEdges(double start, double end, bool done);
    QCoro::Task<void> pickScrollColor(bool bar);
    QCoro::Task<void> pickScrollFont();
    QCoro::Task<void> pickScrollImage();

    // The largest inset of a bar on an output `outW` wide.
    static double maxInset(int outW);

private:
    void addChoice(QVBoxLayout* col);
    void addText(QVBoxLayout* col);
    void addStyle(QVBoxLayout* col);
    void addImage(QVBoxLayout* col);
    void addDirection(QVBoxLayout* col);
    void addSize(QVBoxLayout* col);
    QWidget* slider(QWidget* parent, const QString& label, double value, double min, double max,
                    std::function<void(double)> set, bool repaint);
    bool slotHasText(int index) const;
    void changed();
    void updateTag();

    QPointer<LiveChannelGraphics> graphics_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QPointer<ZqTag> tag_;
    bool shownBlank_ = true;
};
