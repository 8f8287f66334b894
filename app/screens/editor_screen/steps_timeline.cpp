/*
 * Builds the timeline from a single reading of the screen's state: the constructor makes the
 * header, the card row and, outside live-frame mode, the add tile. Nothing here updates widgets
 * once built, so a new selection or step list shows up only in a newly built StepsTimeline. What
 * passes from one build to the next is a dynamic property on the screen with the key of the active
 * card, which buildRow reads and then overwrites. User actions travel back through callbacks that
 * hold a guarded screen pointer and hand the work to its step operations, duplication or export
 * thumbnail object.
 */
#include "app/screens/editor_screen/steps_timeline.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/models/project_model.h"
#include "app/services/editor_globals.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/export_thumbnail.h"
#include "app/screens/editor_screen/step_card.h"
#include "app/screens/editor_screen/step_duplication.h"
#include "app/screens/editor_screen/step_durations.h"
#include "app/screens/editor_screen/step_operations.h"
#include "app/screens/editor_screen/thumbnail_card.h"
#include "app/screens/editor_screen/timeline_card_paint.h"
#include "app/widgets/reported_task.h"

namespace {
namespace paint = TimelineCardPaint;

// Which card looked active at the last build of this page's timeline (-1: the
// thumbnail card), so a change animates from the old look.
const char* const kLastActiveProperty = "stepsTimelineLastActive";

// The "Add" tile: a plus in a circle over "Add", as tall as a card.
class AddStepTile : public QWidget {
public:
    AddStepTile(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("addStepTile"));
        setFixedSize(72, paint::kCardHeight);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Add step"));
    }
    void tap()
    {
        if (onTap_)
            onTap_();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt keeps sending the mouse to the pressed widget, so a release can arrive from outside
        // the tile; the position test lets the user drag off to cancel.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            tap();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = paint::accent();
        tint.setAlpha(28);
        p.setBrush(tint);
        QColor line = paint::accent();
        line.setAlpha(140);
        p.setPen(QPen(line, 1.2, Qt::DashLine));
        // The 1.2-pixel outline is centred on its path and reaches 0.6 pixels beyond it, so the
        // 1-pixel inset keeps it from being clipped at the widget edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), paint::kRadius, paint::kRadius);
        paint::plusCircleIcon(p, QRectF(width() / 2.0 - 13, 18, 26, 26), paint::accent());
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(paint::accent());
        p.drawText(QRectF(0, 50, width(), 18), Qt::AlignCenter, QStringLiteral("Add"));
    }

private:
    std::function<void()> onTap_;
};

QLabel* timelineHeaderLabel(QWidget* parent, const QString& text, const QString& objectName, int px, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont f = label->font();
    f.setPixelSize(px);
    f.setBold(bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, bold ? 1.2 : 0);
    label->setFont(f);
    return label;
}
} // namespace

StepsTimeline::StepsTimeline(EditorScreen& screen, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editorTimeline"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(4);
    column->addWidget(buildHeader(screen));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(buildRow(screen), 1);
    // Live-frame mode leaves addTile_ null, so callers of addTile() must allow for that. The
    // stretch below the tile holds it at the top, level with the cards, since the scroll area is
    // taller than a card.
    if (!EditorGlobals::liveFrameMode()) {
        auto* addColumn = new QVBoxLayout;
        addColumn->addWidget(buildAddTile(screen));
        addColumn->addStretch(1);
        row->addLayout(addColumn);
    }
    column->addLayout(row);
}

QString StepsTimeline::stepCountText(int steps)
{
    return steps == 1 ? QStringLiteral("1 step") : QStringLiteral("%1 steps").arg(steps);
}

StepCard* StepsTimeline::card(int index) const
{
    // Object names count from 1, so index 0 looks up "stepCard1". The search goes through all
    // descendants and gives null for an index without a card.
    return findChild<StepCard*>(QStringLiteral("stepCard%1").arg(index + 1));
}

QWidget* StepsTimeline::buildHeader(EditorScreen& screen)
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(6);
    row->addWidget(timelineHeaderLabel(header, QStringLiteral("▤"), QStringLiteral("timelineIcon"), 13, false));
    row->addWidget(timelineHeaderLabel(header, QStringLiteral("TIMELINE"), QStringLiteral("timelineTitle"), 11, true));
    row->addStretch(1);
    auto* total = timelineHeaderLabel(header, QStringLiteral("◷ Total ") + StepDurations::formatDuration(screen.timelineTotalSec()),
                                      QStringLiteral("timelineTotal"), 11, false);
    const QColor accent = paint::accent();
    total->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,40); border-radius: 9px; padding: 2px 8px; }")
                             .arg(accent.red())
                             .arg(accent.green())
                             .arg(accent.blue()));
    row->addWidget(total);
    row->addWidget(timelineHeaderLabel(header, stepCountText(int(screen.project().steps.size())),
                                       QStringLiteral("timelineStepCount"), 11, false));
    return header;
}

// The line is created under the timeline, and adding it to the row layout moves it to the strip.
// One arg() fills both %1 places, and the nearly coinciding gradient stops give the bar sharp
// edges.
QWidget* StepsTimeline::connector(bool accent)
{
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("timelineConnector"));
    line->setFixedSize(14, paint::kCardHeight);
    const QColor c = accent ? paint::accent() : palette().color(QPalette::Mid);
    // A 2-pixel bar across the middle of the card height.
    line->setStyleSheet(QStringLiteral("QWidget#timelineConnector { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                       " stop:0 transparent, stop:0.488 transparent, stop:0.489 %1, stop:0.511 %1,"
                                       " stop:0.512 transparent, stop:1 transparent); }")
                            .arg(c.name()));
    line->setAttribute(Qt::WA_StyledBackground);
    return line;
}

QWidget* StepsTimeline::buildRow(EditorScreen& screen)
{
    const EditorScreenState& s = screen.state();
    const ProjectModel& project = screen.project();
    const bool live = EditorGlobals::liveFrameMode();
    const int activeKey = s.showExportThumbnail ? -1 : s.currentStepIndex;
    // The old key has to be read before it is overwritten below. If it was 0 and step 2 is now
    // selected, card 0 gets wasActive without active and card 2 the reverse. On a screen's first
    // build no key exists, so the current one stands in and no card appears changed.
    const QVariant previous = screen.property(kLastActiveProperty);
    const int lastActive = previous.isValid() ? previous.toInt() : activeKey;
    screen.setProperty(kLastActiveProperty, activeKey);
    QPointer<EditorScreen> self(&screen);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("timelineScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFixedHeight(paint::kCardHeight + StepCard::kFooterHeight + 14);
    auto* strip = new QWidget(scroll_);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // With setWidgetResizable the strip grows to fill the viewport; the alignment keeps a few
    // cards packed at the left instead of spread over that width.
    row->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    if (!live) {
        ThumbnailCardData thumb;
        if (project.exportThumbnail) {
            thumb.hasThumbnail = true;
            thumb.path = project.exportThumbnail->path;
            thumb.crop = project.exportThumbnail->cropData;
        }
        thumb.lengthText = ExportThumbnail::timeLabel(project.exportThumbnailMs);
        thumb.active = s.showExportThumbnail;
        thumb.wasActive = lastActive == -1;
        thumb.onTap = [self] {
            if (self)
                self->exportThumbnail().onCardTap();
        };
        thumbnailCard_ = new ThumbnailCard(std::move(thumb), strip);
        row->addWidget(thumbnailCard_);
        row->addWidget(connector(false));
    }
    const int count = int(project.steps.size());
    for (int i = 0; i < count; ++i) {
        const StepData& step = project.steps[size_t(i)];
        const bool active = !s.showExportThumbnail && i == s.currentStepIndex;
        // A connector is accented when either step it joins is selected: with step index 1 of
        // four, those before cards 1 and 2 are accented and the one before card 3 is not. While
        // the thumbnail is shown none are.
        if (i > 0)
            row->addWidget(connector(active || (!s.showExportThumbnail && i - 1 == s.currentStepIndex)));
        StepCardData data;
        data.index = i;
        data.active = active;
        data.wasActive = lastActive == i;
        // The cached path may outlive its file, so the disk is checked on each build and a missing
        // picture leaves thumbPath unset.
        const std::optional<QString>& thumbPath = step.template_.cachedThumbPath;
        if (thumbPath && QFileInfo::exists(*thumbPath))
            data.thumbPath = *thumbPath;
        data.durationText = StepDurations::formatDuration(screen.getStepDurationAt(i));
        data.hasMusic = step.bgMusicPath.has_value();
        data.hasVoiceOver = step.voiceOverPath.has_value();
        data.canDelete = count >= 2;
        data.isLast = i == count - 1;
        // The index is captured by value and means the card's position at build time, so the
        // callbacks fit only the step order this row was built from.
        data.onSelect = [self, i] {
            if (self)
                self->stepOps().switchToStep(i);
        };
        data.onCopy = [self, i] {
            if (self)
                runReported(self->stepDuplication().duplicateStepAt(i), self.data(), "[Editor]");
        };
        // With a single step onDelete stays empty, so this row gives no way to remove the last
        // one.
        if (data.canDelete)
            data.onDelete = [self, i] {
                if (self)
                    runReported(self->stepOps().deleteStepAt(i), self.data(), "[Editor]");
            };
        data.onMove = [self](int from, int to) {
            if (self)
                self->stepOps().moveStep(from, to);
        };
        row->addWidget(new StepCard(std::move(data), strip));
    }
    scroll_->setWidget(strip);
    // Keeps the selected card in view (after layout, when the widths are known).
    QPointer<QScrollArea> area(scroll_);
    // The cast gives both branches a common pointer type. In live-frame mode thumbnailCard_ is
    // null, and card() gives null for an unknown index; the guard in the timer then skips
    // scrolling.
    QPointer<QWidget> target = s.showExportThumbnail ? static_cast<QWidget*>(thumbnailCard_) : card(s.currentStepIndex);
    QTimer::singleShot(0, scroll_, [area, target] {
        if (area && target)
            area->ensureWidgetVisible(target, 24, 0);
    });
    return scroll_;
}

QWidget* StepsTimeline::buildAddTile(EditorScreen& screen)
{
    QPointer<EditorScreen> self(&screen);
    addTile_ = new AddStepTile(
        [self] {
            if (self)
                runReported(self->stepOps().showAddStepSheet(), self.data(), "[Editor]");
        },
        this);
    return addTile_;
}
