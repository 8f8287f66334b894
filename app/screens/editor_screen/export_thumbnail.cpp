/*
 * Lets the user choose, time, replace or remove the picture shown at the start of the exported
 * video. A tap on the card leads to the picker when there is no thumbnail yet, and otherwise to a
 * sheet with a duration slider and two actions. Picking runs through the picture picker and then
 * the crop page, and the project is written only when both succeed. The picture and its duration
 * live in the project, while the page state holds whether it is displayed, so changes are followed
 * by a rebuild and a scheduled save.
 */
#include "app/screens/editor_screen/export_thumbnail.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"

namespace {
// Results the sheet is finished with; openSheet() does nothing further for any other value.
enum ThumbnailSheetChoice { kThumbnailSheetChange = 1, kThumbnailSheetRemove = 2 };

QPushButton* thumbnailSheetAction(QWidget* parent, const QString& objectName, const QString& text, const QString& colour)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setProperty("variant", "text");
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; font-size: 14px; %1 }")
                              .arg(colour.isEmpty() ? QString() : QStringLiteral("color: ") + colour + QLatin1Char(';')));
    return button;
}
} // namespace

ExportThumbnail::ExportThumbnail(EditorScreen& screen) : screen_(screen) {}

// Whole seconds are written without a decimal: 2000 ms gives "2s" and 1500 ms gives "1.5s".
QString ExportThumbnail::timeLabel(std::int64_t ms)
{
    const double seconds = double(ms) / 1000.0;
    if (std::floor(seconds) == seconds)
        return QString::number(std::int64_t(seconds)) + QLatin1Char('s');
    return QString::number(seconds, 'f', 1) + QLatin1Char('s');
}

// Brings a stored length into the slider's range, so 0 becomes 100 and 9000 becomes 5000. The
// project's own value is left alone.
int ExportThumbnail::sliderMs(std::int64_t storedMs) { return int(std::clamp<std::int64_t>(storedMs, kMinMs, kMaxMs)); }

void ExportThumbnail::onCardTap()
{
    if (!screen_.project().exportThumbnail) {
        runReported(pick(), &screen_, "[Editor]");
        return;
    }
    // Set before the rebuild so the page already displays the thumbnail behind the sheet.
    screen_.state().showExportThumbnail = true;
    screen_.rebuild();
    runReported(openSheet(), &screen_, "[Editor]");
}

// Removes the picture but leaves exportThumbnailMs as it is, so a thumbnail picked later starts
// with the same duration.
void ExportThumbnail::remove()
{
    screen_.project().exportThumbnail.reset();
    screen_.state().showExportThumbnail = false;
    screen_.rebuild();
    screen_.scheduleAutoSave();
}

QCoro::Task<void> ExportThumbnail::openSheet()
{
    QPointer<EditorScreen> self(&screen_);
    auto* sheet = new BottomSheet(&screen_, {0.34, 0.3, 0.5});
    sheet->setObjectName(QStringLiteral("thumbnailSheet"));
    auto* title = new QLabel(QStringLiteral("Thumbnail"), sheet->card());
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    title->setFont(tf);
    sheet->body()->addWidget(title);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("◷"), sheet->card()));
    row->addWidget(new QLabel(QStringLiteral("Duration"), sheet->card()));
    auto* slider = new QSlider(Qt::Horizontal, sheet->card());
    slider->setObjectName(QStringLiteral("thumbnailDurationSlider"));
    // One slider step is 100 ms: 1 .. 50 gives 100 .. 5000.
    slider->setRange(kMinMs / kStepMs, kMaxMs / kStepMs);
    slider->setPageStep(1);
    const int shown = sliderMs(screen_.project().exportThumbnailMs);
    // Set before valueChanged is connected, so opening the sheet neither rewrites the stored
    // duration nor triggers a save. The division rounds down: a stored 250 ms shows at position 2.
    slider->setValue(shown / kStepMs);
    auto* value = new QLabel(timeLabel(shown), sheet->card());
    value->setObjectName(QStringLiteral("thumbnailDurationLabel"));
    value->setMinimumWidth(40);
    row->addWidget(slider, 1);
    row->addWidget(value);
    sheet->body()->addLayout(row);
    // The sheet is the context object, so the connection ends with it. Position 15 stores 1500 ms
    // and shows "1.5s"; the rebuild at each step keeps the page in line during a drag, while the
    // save waits for the release.
    QObject::connect(slider, &QSlider::valueChanged, sheet, [self, value, slider](int steps) {
        if (!self)
            return;
        self->project().exportThumbnailMs = std::int64_t(steps) * kStepMs;
        value->setText(timeLabel(self->project().exportThumbnailMs));
        self->rebuild();
        // A click on the track or a key is let go at once; a drag saves when released.
        if (!slider->isSliderDown())
            self->scheduleAutoSave();
    });
    QObject::connect(slider, &QSlider::sliderReleased, sheet, [self] {
        if (self)
            self->scheduleAutoSave();
    });

    auto* change = thumbnailSheetAction(sheet->card(), QStringLiteral("thumbnailChange"), QStringLiteral("🖼  Change picture"), {});
    auto* removeButton = thumbnailSheetAction(sheet->card(), QStringLiteral("thumbnailRemove"),
                                              QStringLiteral("🗑  Remove thumbnail"), QStringLiteral("#E53935"));
    sheet->body()->addWidget(change);
    sheet->body()->addWidget(removeButton);
    sheet->body()->addStretch(1);
    // The buttons only close the sheet with a result. The work itself happens after the await
    // below, when the sheet has finished.
    QObject::connect(change, &QPushButton::clicked, sheet, [sheet] { sheet->finish(kThumbnailSheetChange); });
    QObject::connect(removeButton, &QPushButton::clicked, sheet, [sheet] { sheet->finish(kThumbnailSheetRemove); });
    const int choice = co_await BottomSheet::run(sheet);
    // The page may have been destroyed while the sheet was open. The guarded pointer must be
    // tested first, because screen_ is a reference and would dangle in that case.
    if (!self || !screen_.mounted())
        co_return;
    if (choice == kThumbnailSheetChange) {
        auto again = pick();
        co_await again;
    } else if (choice == kThumbnailSheetRemove) {
        remove();
    }
}

QCoro::Task<void> ExportThumbnail::pick()
{
    QPointer<EditorScreen> self(&screen_);
    // Shared between this coroutine and the picker's callback, so the list stays alive for
    // whichever of the two lasts longer. It stays empty if the callback delivers nothing, which
    // ends the pick below.
    auto picked = std::make_shared<std::vector<VideoFileItem>>();
    auto open = UnifiedPickerSheet::open(&screen_, PickerMode::imageOnly, false,
                                         [picked](std::vector<VideoFileItem> items) { *picked = std::move(items); });
    co_await open;
    if (picked->empty() || !self || !screen_.mounted())
        co_return;
    // Only the first picked item is used. The list is a local of the coroutine, so it lives on
    // while the crop page is open, and its entry is what gets stored at the end.
    std::vector<VideoFileItem> items{picked->front()};
    if (!items.front().isImage) {
        Notice::show(&screen_, QStringLiteral("Please pick a picture."), 3000);
        co_return;
    }
    // This is the item's own length; the duration set with the sheet's slider is kept separately
    // in the project and is not changed here.
    items.front().durationMs = 500;
    VideoCropScreen::Options options;
    const ProjectModel& project = screen_.project();
    // The crop is held to the project's shape: 1080 by 1920 gives 0.5625. The cast prevents
    // integer division, which would give 0 here, and a height of 0 falls back to 16:9 instead of
    // dividing by it.
    options.cropRatio = project.effectiveHeight() > 0 ? double(project.effectiveWidth()) / project.effectiveHeight() : 16.0 / 9.0;
    options.initialIndex = 0;
    options.projectId = project.id;
    options.freeCrop = false;
    options.finishLabel = QStringLiteral("Done");
    auto crop = VideoCropScreen::open(&screen_, items, options);
    const std::optional<bool> done = co_await crop;
    // Nothing has been written to the project up to this point, so cancelling the crop keeps the
    // earlier thumbnail.
    if (!done || !*done || !self || !screen_.mounted() || items.empty())
        co_return;
    screen_.project().exportThumbnail = items.front();
    screen_.state().showExportThumbnail = true;
    screen_.rebuild();
    screen_.scheduleAutoSave();
    Notice::show(&screen_, QStringLiteral("Thumbnail uploaded. It will show at the start of the exported video."), 4000);
}
