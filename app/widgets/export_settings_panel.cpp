/*
 * Shows a dimming panel for the export's quality and frame rate and hands the choice back through
 * a coroutine. The card is drawn from quality_, fps_ and mode_: each setter stores its value and
 * calls rebuild, which replaces the card's content instead of updating controls in place. Taps
 * reach the setters through afterTap, one turn of the event loop later. loadCodecAndExport ties it
 * together: it loads the settings, opens the panel, suspends until the panel is finished or
 * destroyed, then stores and returns what was chosen.
 */
#include "app/widgets/export_settings_panel.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>

#include "app/config/app_theme.h"
#include "app/widgets/clear_layout_later.h"
#include "app/models/project_model.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_render_settings.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/fps_preset_grid.h"
#include "app/widgets/glyph_icons.h"

namespace {

constexpr int kCardWidth = 520;

QString sizeText(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QLabel* text(const QString& t, int pixelSize, QFont::Weight weight = QFont::Normal, bool secondary = false)
{
    auto* label = new QLabel(t);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    // Its own colour: the screen that opens the panel may style its labels for a dark page.
    const auto& c = AppTheme::current().colors;
    label->setStyleSheet(QStringLiteral("color: %1;").arg((secondary ? c.onSurfaceVariant : c.onSurface).name()));
    return label;
}

QFrame* box(const QString& objectName, const QColor& fill, const QColor& border)
{
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    // A QLabel is a QFrame too, so without the object name in the selector the labels inside would
    // get the border as well. HexArgb keeps the alpha: with the plain name() a transparent border
    // would come out black.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(objectName, fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    return frame;
}

// One pill of the mode switch; the current one is raised and bold.
QPushButton* modeTab(const QString& label, bool selected, std::function<void()> onTap)
{
    const auto& c = AppTheme::current().colors;
    auto* pill = new QPushButton(label);
    pill->setObjectName(QStringLiteral("modeTab_") + label);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                                                  " padding: 5px 14px; font-weight: 700; }")
                                       .arg(c.surface.name(), c.onSurface.name())
                                 : QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                                  " border-radius: 14px; padding: 5px 14px; font-weight: 400; }")
                                       .arg(c.onSurfaceVariant.name()));
    if (selected) {
        auto* shadow = new QGraphicsDropShadowEffect(pill);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 60));
        pill->setGraphicsEffect(shadow);
    }
    // `onTap` is called unchecked, so it has to hold a function.
    QObject::connect(pill, &QPushButton::clicked, pill, [onTap = std::move(onTap)] { onTap(); });
    return pill;
}

// A change rebuilds the panel, and with it the control that was tapped: it waits until
// the tap is over.
std::function<void()> afterTap(QPointer<ExportSettingsPanel> panel, std::function<void(ExportSettingsPanel&)> change)
{
    // Everything is captured by value, because the returned function runs long after the caller's
    // locals are gone.
    return [panel, change] {
        // A zero timer fires once control is back in the event loop, after the clicked button has
        // finished its own handling. The QPointer is tested again inside, as the panel may be
        // deleted in between.
        QTimer::singleShot(0, panel, [panel, change] {
            if (panel)
                change(*panel);
        });
    };
}

} // namespace

ExportSettingsPanel::ExportSettingsPanel(const QualityPreset& quality, int fps, QSize canvas, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), quality_(quality), fps_(fps), canvas_(canvas)
{
    setObjectName(QStringLiteral("exportSettingsPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // The panel takes the place of the parent's whole window, so that paintEvent can dim all of it
    // and presses beside the card arrive here. The geometry is read once and does not follow later
    // moves of that window.
    if (parent)
        setGeometry(parent->window()->geometry());
    else
        resize(900, 760);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // The stretches on all four sides centre the card; the room they take is the area where a
    // press dismisses the panel.
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const auto& c = AppTheme::current().colors;
    card_ = box(QStringLiteral("exportPanelCard"), c.surfaceContainer, c.outlineVariant);
    card_->setFixedWidth(kCardWidth);
    body_ = new QVBoxLayout(card_);
    body_->setContentsMargins(22, 20, 22, 20);
    body_->setSpacing(12);
    row->addWidget(card_);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    // Comes last because it fills body_ and resizes card_, which must both exist.
    rebuild();
}

void ExportSettingsPanel::setQuality(const QualityPreset& preset)
{
    quality_ = preset;
    rebuild();
}

void ExportSettingsPanel::setFps(int fps)
{
    fps_ = fps;
    rebuild();
}

void ExportSettingsPanel::setMode(Mode mode)
{
    mode_ = mode;
    rebuild();
}

// The card and its layout survive while their content is made anew, so pointers to inner controls
// must not be kept across a setter call.
void ExportSettingsPanel::rebuild()
{
    clearLayoutLater(body_);
    body_->addWidget(header());
    body_->addWidget(mode_ == Mode::standard ? summaryBox() : advancedContent());
    auto* start = new QPushButton(QStringLiteral("Start Export"));
    start->setObjectName(QStringLiteral("startExport"));
    start->setCursor(Qt::PointingHandCursor);
    DialogStyle::makeFilled(start);
    start->setMinimumHeight(42);
    // Accepting emits finished, which wakes loadCodecAndExport; the choice is read from the panel
    // there.
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    body_->addSpacing(4);
    body_->addWidget(start);
    // The two modes differ in height, so the card is fitted to its new content; its width stays at
    // kCardWidth.
    card_->adjustSize();
}

// Returns a widget without a parent, as summaryBox and advancedContent do; adding it to body_
// makes the card its owner.
QWidget* ExportSettingsPanel::header()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = text(QStringLiteral("Export Video"), 20, QFont::Bold);
    title->setObjectName(QStringLiteral("panelTitle"));
    row->addWidget(title, 1);
    const auto& c = AppTheme::current().colors;
    auto* pills = box(QStringLiteral("modeSwitch"), c.surfaceContainerHigh, Qt::transparent);
    auto* pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(3, 3, 3, 3);
    pillRow->setSpacing(2);
    QPointer<ExportSettingsPanel> self(this);
    // Yields a handler for one mode rather than switching now. Tapping the pill that is already
    // current just rebuilds the same view.
    auto switchTo = [self](Mode mode) { return afterTap(self, [mode](ExportSettingsPanel& p) { p.setMode(mode); }); };
    pillRow->addWidget(modeTab(QStringLiteral("Default"), mode_ == Mode::standard, switchTo(Mode::standard)));
    pillRow->addWidget(modeTab(QStringLiteral("Advanced"), mode_ == Mode::advanced, switchTo(Mode::advanced)));
    row->addWidget(pills);
    return bar;
}

QWidget* ExportSettingsPanel::summaryBox()
{
    const auto& c = AppTheme::current().colors;
    auto* frame = box(QStringLiteral("readyBox"), c.surface, c.outlineVariant);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto* icon = new QLabel;
    icon->setPixmap(GlyphIcons::pixmap(GlyphIcons::VideoCamera, 34, c.primary));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(text(QStringLiteral("Ready to export"), 16, QFont::Bold));
    // A 1080 by 1920 canvas with a preset labelled "High" at 30 reads "1080x1920  •  High quality
    // •  30 FPS".
    auto* line = text(QStringLiteral("%1  •  %2 quality  •  %3 FPS").arg(sizeText(canvas_), quality_.label).arg(fps_), 14);
    line->setObjectName(QStringLiteral("summaryLine"));
    texts->addWidget(line);
    texts->addWidget(text(QStringLiteral("Tap Advanced to change • set defaults in Render Settings"), 12, QFont::Normal, true));
    row->addLayout(texts, 1);
    return frame;
}

QWidget* ExportSettingsPanel::advancedContent()
{
    const auto& c = AppTheme::current().colors;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    QColor noteFill = c.primaryContainer;
    // 110 of 255 makes the note's fill about 43 percent opaque, so the card shows through.
    noteFill.setAlpha(110);
    auto* note = box(QStringLiteral("noteBox"), noteFill, Qt::transparent);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->addWidget(text(QStringLiteral("Higher quality and frame rate will increase export time and file size. Make sure "
                                           "you have enough storage space on your device."),
                            12));
    v->addWidget(note);

    v->addWidget(text(QStringLiteral("Quality"), 15, QFont::Bold));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    QPointer<ExportSettingsPanel> self(this);
    for (const QualityPreset& preset : QualityPreset::all()) {
        auto* chip = new QPushButton(preset.label);
        chip->setObjectName(QStringLiteral("qualityChip_") + preset.id);
        // A checkable button flips itself on a click, so tapping the chosen chip would switch it
        // off. The rebuild that follows sets every chip from quality_ again and so restores it.
        chip->setCheckable(true);
        // Presets are compared by id alone; if quality_ has an id outside the list, no chip is
        // checked.
        chip->setChecked(preset.id == quality_.id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 6px 16px;"
                                           " background: transparent; color: %2; }"
                                           " QPushButton:checked { background: %3; color: %4; border-color: %3;"
                                           " font-weight: 600; }")
                                .arg(c.outline.name(), c.onSurface.name(), c.secondaryContainer.name(),
                                     c.onSecondaryContainer.name()));
        connect(chip, &QPushButton::clicked, this,
                afterTap(self, [preset](ExportSettingsPanel& p) { p.setQuality(preset); }));
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    v->addLayout(chips);
    // Needs no update of its own: picking a chip rebuilds the panel, and the video rate is asked
    // again for the new preset at this canvas size.
    auto* rates = text(QStringLiteral("Video: %1  •  Audio: %2  •  %3")
                           .arg(quality_.getVideoBitrate(canvas_.width(), canvas_.height()), quality_.audioBitrate,
                                sizeText(canvas_)),
                       12, QFont::Normal, true);
    rates->setObjectName(QStringLiteral("bitrateLine"));
    v->addWidget(rates);

    v->addWidget(text(QStringLiteral("Frame Rate"), 15, QFont::Bold));
    v->addWidget(new FpsPresetGrid(fps_, [self](int fps) {
        // The trailing call runs the function afterTap returns, which only starts the timer;
        // setFps itself waits until the grid's callback is over.
        afterTap(self, [fps](ExportSettingsPanel& p) { p.setFps(fps); })();
    }));
    return content;
}

void ExportSettingsPanel::mousePressEvent(QMouseEvent* event)
{
    // Presses that the card's children leave unhandled travel up to the panel, hence the position
    // test. Both sides are in panel coordinates, as the card is a direct child of the panel.
    if (!card_->geometry().contains(event->position().toPoint()))
        reject();
    else
        QDialog::mousePressEvent(event);
}

void ExportSettingsPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Half-transparent black over the whole panel; the translucent window attribute lets the host
    // show through it.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

namespace {

// Waits for the panel to close; a panel destroyed with its host counts as dismissed.
struct PanelClosed {
    bool done = false;
    int result = QDialog::Rejected;
    std::coroutine_handle<> waiter;

    // One panel can report twice, first finished and later destroyed. The first report wins, so an
    // accepted result is not overwritten by the rejection sent on destruction.
    void finish(int r)
    {
        if (done)
            return;
        done = true;
        result = r;
        // Emptying `waiter` means the coroutine is resumed at most once. The timer moves the
        // resumption out of the signal, so the coroutine does not run in the middle of the panel's
        // closing or destruction.
        if (auto h = std::exchange(waiter, nullptr))
            QTimer::singleShot(0, [h] { h.resume(); });
    }
};

// Joins the coroutine to the shared state. If the panel closed before the wait began, for instance
// from onShownForTesting, await_ready is true and nothing suspends; otherwise finish picks up the
// handle left by await_suspend.
struct PanelClosedAwaiter {
    std::shared_ptr<PanelClosed> state;
    bool await_ready() const { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    int await_resume() const { return state->result; }
};

} // namespace

QCoro::Task<std::optional<ExportRenderSettings>> ExportSettingsPanel::loadCodecAndExport(QWidget* host,
                                                                                        const ProjectModel& project)
{
    // `project` is read only here, before the first suspension, so the reference need not stay
    // valid while the panel is open.
    const QSize canvas = ExportCmdBuilder::canvasSize(project);
    QPointer<QWidget> hostGuard(host);
    auto load = ExportRenderSettings::load();
    ExportRenderSettings settings = co_await load;
    // The host may be destroyed while the settings load; it is about to become the parent of the
    // panel.
    if (!hostGuard)
        co_return std::nullopt;

    QPointer<ExportSettingsPanel> panel = new ExportSettingsPanel(settings.quality, settings.fps, canvas, host);
    // Shared by both connections and the awaiter, so it outlives the panel whichever of them goes
    // first.
    auto closed = std::make_shared<PanelClosed>();
    connect(panel, &QDialog::finished, panel, [closed](int r) { closed->finish(r); });
    connect(panel, &QObject::destroyed, [closed] { closed->finish(QDialog::Rejected); });
    // Returns at once, unlike exec; the waiting is done by the co_await below without a nested
    // event loop.
    panel->open();
    if (onShownForTesting)
        onShownForTesting(*panel);
    PanelClosedAwaiter waitClosed{closed}; // named: see docs/house-rules.md on temporaries in co_await
    const int result = co_await waitClosed;
    std::optional<ExportRenderSettings> chosen;
    // The resumption is deferred, so an accepted panel can be gone by now. Its choice can no
    // longer be read, and that counts as dismissed.
    if (result == QDialog::Accepted && panel) {
        // Only the preset and the rate are replaced; the other loaded settings go to the export as
        // they were.
        settings.quality = panel->quality();
        settings.fps = panel->fps();
        auto store = settings.storeDefaults();
        co_await store;
        chosen = settings;
    }
    // Tested again because the panel may have gone during the store. The destroyed signal that
    // follows reaches finish, which ignores it as already done.
    if (panel)
        panel->deleteLater();
    co_return chosen;
}
