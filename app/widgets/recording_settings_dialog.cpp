/*
 * Lets the user change two stored recording values through a dialog that works on its own copies
 * of them. The coroutine at the end drives it: it reads both settings, opens the dialog with them,
 * waits for it to finish and writes them back only after a save. Inside the dialog a chip click
 * goes through choose(), which stores the pair and has rebuild() draw both rows afresh from it.
 * The dialog never touches the settings itself; saving reaches the coroutine as the saveRequested
 * signal.
 */
#include "app/widgets/recording_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/services/settings_service.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/themed_style.h"

namespace {

// The values offered as chips. A stored value outside these lists is still kept: its row then
// shows no chip ticked, and saving writes the value back unless another chip in that row is
// picked.
constexpr int kRecordingFpsChoices[] = {24, 30, 60};
constexpr int kRecordingBitrateChoices[] = {4, 8, 12, 16, 24};

} // namespace

RecordingSettingsDialog::RecordingSettingsDialog(int fps, int bitrateMbps, QWidget* parent)
    : QDialog(parent), fps_(fps), bitrate_(bitrateMbps)
{
    setObjectName(QStringLiteral("recordingSettingsDialog"));
    setWindowTitle(QStringLiteral("Recording settings"));
    // Has Qt paint the background given in the style sheet for this widget.
    setAttribute(Qt::WA_StyledBackground);
    // In the theme's own roles, so that it reads as the rest of the app in either appearance.
    ThemedStyle::set(this, QStringLiteral("#recordingSettingsDialog{background:@surface;border-radius:16px;}"
                                          "QLabel{color:@onSurface;}"));
    setMinimumWidth(440);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(22, 18, 22, 16);
    auto* title = new QLabel(QStringLiteral("Recording settings"), this);
    ThemedStyle::set(title, QStringLiteral("font-size:18px;font-weight:700;color:@onSurface;"));
    v->addWidget(title);
    auto* fixed = new QLabel(QStringLiteral("1080p — fixed"), this);
    ThemedStyle::set(fixed, QStringLiteral("color:@onSurfaceVariant;"));
    v->addWidget(fixed);
    // Holds only the widgets that rebuild() makes, so that clearing it leaves the title, the fixed
    // line and the buttons alone.
    chips_ = new QVBoxLayout;
    v->addLayout(chips_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("recordingCancel"));
    cancel->setProperty("variant", "text");
    ThemedStyle::set(cancel, QStringLiteral("QPushButton{color:@primary;background:transparent;border:none;padding:8px 14px;font-weight:600;}"));
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("recordingSave"));
    ThemedStyle::set(save, QStringLiteral("QPushButton{background:@primary;color:@onPrimary;border-radius:8px;padding:8px 16px;font-weight:600;}"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Save only announces itself and does not close the dialog; whoever listens to the signal has
    // to call accept(). Cancel closes it directly.
    connect(save, &QPushButton::clicked, this, &RecordingSettingsDialog::saveRequested);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    v->addLayout(buttons);
    // Needs chips_ in place and both values set, which the initialiser list has done by now.
    rebuild();
}

QString RecordingSettingsDialog::fpsLabel(int fps)
{
    return fps == 30 ? QStringLiteral("30 fps · Best") : QStringLiteral("%1 fps").arg(fps);
}

// Takes both values together, so a chip passes its own value and the current one of the other row.
// Nothing is checked against the offered lists.
void RecordingSettingsDialog::choose(int fps, int bitrateMbps)
{
    fps_ = fps;
    bitrate_ = bitrateMbps;
    rebuild();
}

// Empties the chip area and fills it again from fps_ and bitrate_, so the tick, the object names
// and the styles cannot drift from the values.
void RecordingSettingsDialog::rebuild()
{
    // takeAt(0) moves the next item to the front each time and returns null once the layout is
    // empty, which ends the loop.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->setParent(nullptr);
            // Deletion has to wait for the event loop: this usually runs inside the clicked signal
            // of a chip that sits in one of these rows. Dropping the parent first takes the old
            // row out of the dialog at once.
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting it does not delete the widget
        // it held.
        delete item;
    }
    // Adds one heading, one row of chips and one hint. `values` and `labelOf` are generic because
    // the two lists differ in length and each row words its chips in its own way.
    const auto section = [this](const QString& label, const QString& hint, const auto& values, int current, auto labelOf,
                                bool fpsRow) {
        auto* head = new QLabel(label, this);
        ThemedStyle::set(head, QStringLiteral("color:@onSurfaceVariant;font-size:11px;font-weight:700;letter-spacing:1px;margin-top:10px;"));
        chips_->addWidget(head);
        auto* row = new QWidget(this);
        auto* flow = new FlowLayout(row, 8, 8);
        for (int value : values) {
            const bool selected = value == current;
            auto* chip = new QPushButton((selected ? QStringLiteral("✓ ") : QString()) + labelOf(value), row);
            chip->setObjectName(selected ? QStringLiteral("recordingChipSelected") : QStringLiteral("recordingChip"));
            ThemedStyle::set(chip, selected ? QStringLiteral("QPushButton{background:@secondaryContainer;color:@onSecondaryContainer;font-weight:700;border-radius:15px;padding:6px 14px;}")
                                            : QStringLiteral("QPushButton{color:@onSurface;background:transparent;border:1px solid @outline;border-radius:15px;padding:6px 14px;}"));
            // Captures by copy, since the click comes long after this function has returned. With
            // 30 fps and 8 Mbps held, the "12" chip calls choose(30, 12).
            connect(chip, &QPushButton::clicked, this, [this, value, fpsRow] {
                if (fpsRow)
                    choose(value, bitrate_);
                else
                    choose(fps_, value);
            });
            flow->addWidget(chip);
        }
        chips_->addWidget(row);
        auto* hintLabel = new QLabel(hint, this);
        hintLabel->setWordWrap(true);
        ThemedStyle::set(hintLabel, QStringLiteral("color:@onSurfaceVariant;font-size:12px;"));
        chips_->addWidget(hintLabel);
    };
    section(QStringLiteral("FRAME RATE"), QStringLiteral("30 fps is brightest indoors. 60 fps is smoother but needs bright light."),
            kRecordingFpsChoices, fps_, [](int v) { return fpsLabel(v); }, true);
    section(QStringLiteral("VIDEO BITRATE"), QStringLiteral("Higher bitrate = better quality, larger files."), kRecordingBitrateChoices,
            bitrate_, [](int v) { return QStringLiteral("%1 Mbps").arg(v); }, false);
}

QCoro::Task<bool> showRecordingSettingsDialog(QWidget* context)
{
    // The caller may be destroyed while the reads below are suspended, so it is watched from here
    // on and the raw pointer is not used again.
    QPointer<QWidget> caller(context);
    auto readingFps = SettingsService::getRecordingFps();
    const int fps = co_await readingFps;
    auto readingRate = SettingsService::getRecordingBitrateMbps();
    const int rate = co_await readingRate;
    if (!caller)
        co_return false;
    auto dialog = std::make_unique<RecordingSettingsDialog>(fps, rate, caller);
    QPointer<RecordingSettingsDialog> open(dialog.get());
    bool saved = false;
    QObject::connect(dialog.get(), &RecordingSettingsDialog::saveRequested, dialog.get(), [&saved, open] {
        // Set before accept(), because accept() emits finished, on which the coroutine below
        // resumes and reads this flag.
        saved = true;
        if (open)
            open->accept();
    });
    // open() returns at once instead of blocking; the coroutine waits on finished instead, which
    // Cancel and Escape lead to as well, with `saved` still false.
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
    if (!saved)
        co_return false;
    const int newFps = dialog->fps();
    const int newRate = dialog->bitrateMbps();
    auto writingFps = SettingsService::setRecordingFps(newFps);
    co_await writingFps;
    auto writingRate = SettingsService::setRecordingBitrateMbps(newRate);
    co_await writingRate;
    // Both values have been written by now even if neither moved; only the answer depends on the
    // comparison. From 30 fps and 8 Mbps, saving 30 and 12 gives true, saving 30 and 8 gives
    // false.
    co_return newFps != fps || newRate != rate;
}
