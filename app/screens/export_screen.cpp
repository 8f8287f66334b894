/*
 * Runs one video export as a page: asks for render settings when none were given, drives an
 * ExportRun and shows progress, failure or the result. begin() is posted from the constructor;
 * after that the run calls back through its hooks, and refresh() rebuilds the page on a phase
 * change or just updates the numbers. On success onSucceeded() opens a player and makes the
 * automatic copy, and the hand-off methods share the run's output path, savedPath_ and
 * liveFramePath_. The page can be closed while a coroutine waits, so a QPointer to it is tested
 * before members are touched again.
 */
#include "app/screens/export_screen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/services/ad_service.h"
#include "app/utils/logged_task.h"
#include "app/screens/export_drive_send.h"
#include "app/screens/export_result_view.h"
#include "app/widgets/navigator.h"
#include "app/utils/app_dirs.h"
#include "app/services/auth_service.h"
#include "app/widgets/crash_report_service.h"
#include "app/services/export_handoff.h"
#include "app/services/export_log.h"
#include "app/services/export_stall_watch.h"
#include "app/services/export_storage_service.h"
#include "app/services/news_export_store.h"
#include "app/services/project_service.h"
#include "app/services/settings_service.h"
#include "app/services/user_roles.h"
#include "app/services/video_controller.h"
#include "app/services/editor_globals.h"
#include "app/widgets/action_sheet.h"
#include "app/widgets/confetti_overlay.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/export_settings_panel.h"
#include "app/widgets/low_resource_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "engine_qt/texture_view.h"

namespace {

// Labels start centred and word-wrapped; a caller that needs otherwise changes it afterwards, as
// build() does for the title and progressView() for the chip. The name is what the selectors in
// applyLook() match, so a renamed label loses its style there.
QLabel* exportScreenLabel(const QString& text, QWidget* parent, int px, bool bold = false, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

namespace {

// Use in live on a frame that already has a saved video: replace it or keep both.
QCoro::Task<std::optional<QString>> exportScreenAskReExport(QWidget* parent)
{
    // The two captions are also the keys: the sheet returns the picked caption and it is compared
    // with these same strings below, so each must stay different from the other.
    const QString update = QStringLiteral("Update this frame");
    const QString asNew = QStringLiteral("Save as a new frame");
    auto asking = ActionSheet::choose(parent, QStringLiteral("💾"), QStringLiteral("Save your changes"),
                                      {{QStringLiteral("🔄"), update, QStringLiteral("Replace the old version with your changes")},
                                       {QStringLiteral("➕"), asNew, QStringLiteral("Keep the original and add this as a new one")}},
                                      {QStringLiteral("reExportSheet"), QStringLiteral("reExportEntry")},
                                      QStringLiteral("This frame already has a saved version."));
    const QString picked = co_await asking;
    if (picked == update)
        co_return QStringLiteral("replace");
    if (picked == asNew)
        co_return QStringLiteral("new");
    // Any other answer, such as an empty one, counts as no choice, which the caller can tell apart
    // from both "replace" and "new".
    co_return std::nullopt;
}

} // namespace

ExportScreen::ExportScreen(const ProjectModel& project, QWidget* parent) : ExportScreen(project, Options{}, parent) {}

ExportScreen::ExportScreen(const ProjectModel& project, Options options, QWidget* parent)
    : QWidget(parent), project_(std::make_unique<ProjectModel>(project)), options_(std::move(options))
{
    setObjectName(QStringLiteral("ExportScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // Hands the sheet above to ExportHandoff as a function, so the hand-off code can ask the
    // question without building the dialog itself.
    ExportHandoff::setReExportChoice(&exportScreenAskReExport);
    // Reads options_ and not options, which has already been moved from in the initializer list.
    // Without given settings the run starts out with defaults, and begin() overwrites them with
    // the user's choice before start().
    run_ = std::make_shared<ExportRun>(project, options_.settings.value_or(ExportRenderSettings{}));
    if (!options_.projectFolder.isEmpty())
        run_->setProjectFolder(options_.projectFolder);
    else
        run_->setProjectFolder(AppDirs::files() + QStringLiteral("/tarnwick_projects/") + project.id);
    // The hooks hold a QPointer and not this, because a run can still call one after the page is
    // gone; the pointer then reads null and the call does nothing.
    QPointer<ExportScreen> self(this);
    ExportRun::Hooks hooks;
    // Turns false as soon as closeScreen() sets closing_, even though the widget itself may live
    // on for a while.
    hooks.mounted = [self] { return self && !self->closing_; };
    hooks.changed = [self] {
        if (self)
            self->refresh();
    };
    // Translates the dialog's answer for the run. An empty result means "check again" and is not a
    // refusal; closing the dialog without an answer is the refusal and gives cancel.
    hooks.askLowResources = [self](ExportResourceGuard::Verdict verdict)
        -> QCoro::Task<std::optional<ExportResourceGuard::Result>> {
        auto asking = LowResourceDialog::ask(self, verdict);
        const std::optional<LowResourceDialog::Answer> answer = co_await asking;
        if (!answer)
            co_return ExportResourceGuard::Result::cancel;
        switch (*answer) {
        case LowResourceDialog::Answer::recheck: co_return std::nullopt;
        case LowResourceDialog::Answer::safe: co_return ExportResourceGuard::Result::safeMode;
        // Leaves the switch and reaches the proceed result below.
        case LowResourceDialog::Answer::anyway: break;
        }
        co_return ExportResourceGuard::Result::proceed;
    };
    hooks.closeScreen = [self] {
        if (self)
            self->closeScreen();
    };
    // Only raises the popup; the error page itself comes from refresh(), once the phase has become
    // error.
    hooks.setError = [self](const QString& message) {
        if (self)
            CrashReportService::showErrorPopup(message);
    };
    // Nothing to do here, since onSucceeded() starts the confetti itself.
    hooks.celebrate = [] {};
    hooks.succeeded = [self] {
        if (self)
            self->onSucceeded();
    };
    run_->setHooks(std::move(hooks));
    driveSend_ = new ExportDriveSend(this);
    build();
    // The remaining time depends on the clock as well as on progress, so it is redrawn each second
    // even when the run reports no change. Other phases show no estimate and are skipped.
    auto* eta = new QTimer(this);
    eta->setInterval(1000);
    connect(eta, &QTimer::timeout, this, [this] {
        if (run_->state().phase == ExportRun::Phase::exportingSteps)
            updateProgressView();
    });
    eta->start();
    // Posted to the event loop so that the constructor returns first; a caller can connect to
    // closed() or stateChanged() before the run does anything.
    QTimer::singleShot(0, this, [this] { begin(); });
}

ExportScreen::~ExportScreen()
{
    // Set before detach() so that the mounted hook already answers false during the teardown.
    closing_ = true;
    run_->detach();
    const ExportRun::State& s = run_->state();
    // The rendered file is passed on for release only if the owner asked for it, a file was
    // produced and this user may save locally. The flag tells the service whether a copy exists
    // elsewhere. The task is not awaited, as a destructor cannot wait.
    if (options_.releaseOnClose && !s.outputPath.isEmpty() && !localSaveBlocked()) {
        auto release = ExportStorageService::release(s.outputPath, savedPath_.has_value());
        Q_UNUSED(release);
    }
    if (player_)
        player_->release();
}

ExportResultView* ExportScreen::resultView() const
{
    return result_;
}

const ProjectModel& ExportScreen::project() const
{
    return *project_;
}

UserRoles ExportScreen::roles() const
{
    // A user set for a test takes precedence over the signed-in one, and since the other checks go
    // through here, they follow it too. Read afresh on each call, so a change of user takes effect
    // at once.
    return UserRoles(userForTesting ? userForTesting : AuthService::instance().user());
}

bool ExportScreen::localSaveBlocked() const
{
    return ExportHandoff::localSaveBlocked(roles());
}

bool ExportScreen::liveFrameFlow() const
{
    return EditorGlobals::liveFrameMode();
}

QCoro::Task<void> ExportScreen::begin()
{
    // Each co_await below can return after the page was destroyed, so self is tested before the
    // next member access.
    QPointer<ExportScreen> self(this);
    auto debug = SettingsService::getDebugMode();
    const bool debugOn = co_await debug;
    if (!self)
        co_return;
    debugMode_ = debugOn;
    auto path = SettingsService::getExportPath();
    const std::optional<QString> exportPath = co_await path;
    if (!self)
        co_return;
    exportPath_ = exportPath;
    // Started only for a signed-in user and not waited for, so a slow answer does not hold up the
    // export.
    if (AuthService::instance().user()) {
        auto device = AuthService::verifyDeviceOrLogout(this);
        Q_UNUSED(device);
    }
    // Settings passed in by the caller skip the panel. Otherwise the panel decides, and leaving it
    // without a choice closes the page before a run has started.
    if (!options_.settings) {
        auto choosing = ExportSettingsPanel::loadCodecAndExport(this, *project_);
        const std::optional<ExportRenderSettings> chosen = co_await choosing;
        if (!self)
            co_return;
        if (!chosen) {
            closeScreen();
            co_return;
        }
        // Must come before start(), because the run was constructed with default settings.
        run_->settings() = *chosen;
        // A folder chosen in the panel wins over the stored one for this export; without one, the
        // stored folder read above stays.
        if (chosen->exportPath)
            exportPath_ = chosen->exportPath;
    }
    auto running = run_->start();
    co_await running;
}

void ExportScreen::closeScreen()
{
    // Makes a second call harmless: Cancel, Done, Escape and the run's own hook can all lead here,
    // yet closed() is emitted once.
    if (closing_)
        return;
    if (player_)
        player_->pause();
    closing_ = true;
    // Detached before the signal, so the run is already cut off from this page when a listener
    // reacts to closed().
    run_->detach();
    emit closed();
    // Without a navigator around the page nothing is removed here, and the owner has to act on
    // closed().
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->remove(this);
}

// ---- layout ----------------------------------------------------------------------------

// The screen in the app's appearance; only the preview and the player keep their black.
void ExportScreen::applyLook()
{
    const ThemeColors& c = AppTheme::current().colors;
    // The text is pasted straight in front of "border-radius" in the sheet below, so both variants
    // must end with a semicolon.
    const QString notice = c.dark ? QStringLiteral("background:#3b2f12;color:#ffcf66;border:1px solid #6b5220;")
                                  : QStringLiteral("background:#fff4dc;color:#6b4400;border:1px solid #e0b462;");
    // Two sheets, each filled by its own arg() call before they are joined, which is why the
    // second counts from %1 again. A placeholder added to one has to follow the numbering of that
    // one only.
    setStyleSheet(QStringLiteral("#ExportScreen{background:%1;} #ExportScreen QLabel{color:%2;}"
                                 "#exportTopBar{background:%3;border-bottom:1px solid %4;}"
                                 "#exportCard{background:%3;border:1px solid %4;border-radius:16px;}"
                                 "#exportPhaseChip{background:%5;color:%6;border-radius:10px;padding:3px 12px;}"
                                 "#exportNotice{%7border-radius:10px;padding:10px;}"
                                 "QProgressBar{background:%8;border:none;border-radius:4px;height:8px;}"
                                 "QProgressBar::chunk{background:%9;border-radius:4px;}")
                      .arg(c.surface.name(), c.onSurface.name(), c.surfaceContainer.name(), c.outlineVariant.name(),
                           c.secondaryContainer.name(), c.onSecondaryContainer.name(), notice,
                           c.surfaceContainerHigh.name(), c.primary.name())
                  + QStringLiteral("#exportErrorBox{background:%1;color:%2;border-radius:10px;padding:12px;}"
                                   "#exportErrorBadge{background:#e53935;color:white;border-radius:32px;}"
                                   "QPushButton#exportRetry{background:%3;color:%4;border:none;border-radius:10px;padding:10px 22px;font-weight:bold;}"
                                   "QPushButton#exportClose{background:transparent;color:%5;border:1px solid %6;border-radius:10px;padding:10px 22px;}")
                        .arg(c.errorContainer.name(), c.onErrorContainer.name(), c.primary.name(), c.onPrimary.name(),
                             c.onSurface.name(), c.outline.name()));
}

void ExportScreen::build()
{
    applyLook();
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the #ExportScreen ground would not show.
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("exportTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 0, 12, 0);
    title_ = exportScreenLabel(QStringLiteral("Export"), bar, 18, true, "exportTitle");
    title_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    barRow->addWidget(title_, 1);
    action_ = new QPushButton(bar);
    action_->setObjectName(QStringLiteral("exportBarAction"));
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    barRow->addWidget(action_);
    // The phase is read at the click and not when the button was labelled, so an export that has
    // just ended closes the page without a question.
    connect(action_, &QPushButton::clicked, this, [this] {
        if (runningPhase())
            confirmCancel();
        else
            closeScreen();
    });
    root->addWidget(bar);
    auto* holder = new QWidget(this);
    // Holds one permanent page, the scroll area for progress and errors, and beside it the result
    // view, which is added on success and taken out again when a rebuild replaces it.
    pages_ = new QStackedLayout(holder);
    scroll_ = new QScrollArea(holder);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
    pages_->addWidget(scroll_);
    root->addWidget(holder, 1);
    rebuildBody();
}

bool ExportScreen::runningPhase() const
{
    // Everything except success and error counts as running, the settings phase included, so
    // Cancel asks for confirmation there too.
    const ExportRun::Phase p = run_->state().phase;
    return p != ExportRun::Phase::success && p != ExportRun::Phase::error;
}

void ExportScreen::refresh()
{
    const ExportRun::Phase phase = run_->state().phase;
    const bool wide = width() >= kWideFrom;
    // Widgets are rebuilt only when the phase changes, or when the finished page crosses the wide
    // limit. Frequent progress reports within one phase take the cheap path and keep the preview
    // widget alive.
    if (phase != shownPhase_ || (phase == ExportRun::Phase::success && wide != shownWide_))
        rebuildBody();
    else
        updateProgressView();
    emit stateChanged();
}

void ExportScreen::rebuildBody()
{
    const ExportRun::Phase phase = run_->state().phase;
    // Recorded first, so that the next refresh() in the same phase sees no difference and does not
    // rebuild again.
    shownPhase_ = phase;
    shownWide_ = width() >= kWideFrom;
    switch (phase) {
    case ExportRun::Phase::settingsSheet: title_->setText(QStringLiteral("Export")); break;
    case ExportRun::Phase::success: title_->setText(QStringLiteral("Export Complete")); break;
    default: title_->setText(QStringLiteral("Exporting...")); break;
    }
    const bool running = runningPhase();
    action_->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Done"));
    action_->setProperty("variant", "text");
    const ThemeColors& look = AppTheme::current().colors;
    action_->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;font-size:15px;padding:6px 12px;")
                               .arg((running ? look.error : look.primary).name()));
    // Reached after a retry as well: the old result must leave the stack before the progress page
    // is shown.
    if (result_) {
        pages_->removeWidget(result_);
        result_->deleteLater();
    }
    if (phase == ExportRun::Phase::success) {
        rebuildResult();
        return;
    }
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 24, 20, 24);
    col->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QWidget* content = nullptr;
    if (phase == ExportRun::Phase::error)
        content = errorView();
    else if (phase != ExportRun::Phase::settingsSheet)
        content = progressView();
    // The settings phase has no content of its own, so an empty column is shown then.
    if (content) {
        // On a wide page the card stops growing at 600 px; on a narrow one the limit is lifted.
        content->setMaximumWidth(shownWide_ ? 600 : QWIDGETSIZE_MAX);
        content->setParent(column);
        row->addWidget(content, 1);
    }
    row->addStretch(1);
    col->addLayout(row);
    col->addStretch(1);
    // The scroll area takes ownership of the new column and deletes the previous one together with
    // its child widgets.
    scroll_->setWidget(column);
    pages_->setCurrentWidget(scroll_);
    // The progress card is built with empty labels, so it is filled at once and does not wait for
    // the next report.
    updateProgressView();
}

void ExportScreen::rebuildResult()
{
    // deleteLater() keeps the old view alive until control is back in the event loop, so a call
    // that began in one of its own handlers can still finish.
    if (result_) {
        pages_->removeWidget(result_);
        result_->deleteLater();
    }
    shownWide_ = width() >= kWideFrom;
    // Built again in the appearance in force, the ground under it too.
    applyLook();
    // The view gets a plain pointer to the player, while player_ keeps the ownership. A view is
    // fixed to the videoReady_ and width it was built with, so a change of either needs a new one.
    result_ = new ExportResultView(this, player_.get(), videoReady_, shownWide_);
    pages_->addWidget(result_);
    pages_->setCurrentWidget(result_);
}

// Only builds the widgets and stores them in members; updateProgressView() supplies the texts,
// values and visibility. The card has no parent until rebuildBody() puts it in its column.
QWidget* ExportScreen::progressView()
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("exportCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    previewBox_ = new QWidget(card);
    previewBox_->setObjectName(QStringLiteral("exportPreviewBox"));
    previewBox_->setStyleSheet(QStringLiteral("background:black;border-radius:8px;"));
    previewBox_->setFixedHeight(200);
    auto* pv = new QVBoxLayout(previewBox_);
    pv->setContentsMargins(0, 0, 0, 0);
    preview_ = new engine_qt::TextureView(previewBox_);
    preview_->setObjectName(QStringLiteral("exportPreview"));
    pv->addWidget(preview_);
    col->addWidget(previewBox_);
    auto* spin = new Spinner(40, 4, card);
    spin->setObjectName(QStringLiteral("exportBusy"));
    busy_ = spin;
    col->addWidget(spin, 0, Qt::AlignHCenter);
    chip_ = exportScreenLabel(QString(), card, 13, true, "exportPhaseChip");
    chip_->setWordWrap(false);
    col->addWidget(chip_, 0, Qt::AlignHCenter);
    status_ = exportScreenLabel(QString(), card, 16, false, "exportStatus");
    col->addWidget(status_);
    bar_ = new QProgressBar(card);
    bar_->setObjectName(QStringLiteral("exportProgress"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    col->addWidget(bar_);
    percent_ = exportScreenLabel(QString(), card, 22, true, "exportPercent");
    col->addWidget(percent_);
    eta_ = exportScreenLabel(QString(), card, 13, false, "exportEta");
    col->addWidget(eta_);
    length_ = exportScreenLabel(QString(), card, 13, false, "exportLength");
    col->addWidget(length_);
    auto* notice = exportScreenLabel(QStringLiteral("ⓘ  Please do not close the app or go back while export is in progress."),
                                     card, 13, false, "exportNotice");
    col->addWidget(notice);
    return card;
}

void ExportScreen::updateProgressView()
{
    // No status label means no progress card has been built, so there is nothing to update.
    if (!status_)
        return;
    const ExportRun::State& s = run_->state();
    // Zero is a valid texture id and a negative one means no preview yet; until then the spinner
    // takes the place of the picture.
    const bool hasTexture = s.previewTextureId >= 0;
    previewBox_->setVisible(hasTexture);
    busy_->setVisible(!hasTexture);
    if (hasTexture) {
        // The id is set only when it differs, so a progress report for the same texture leaves the
        // preview alone.
        if (preview_->textureId() != s.previewTextureId)
            preview_->setTextureId(s.previewTextureId);
        const int h = 200;
        // Width follows the video's aspect at a fixed height of 200: an aspect of 1.78 gives 356
        // px, and from 2.8 upwards the cap of 560 holds.
        previewBox_->setFixedSize(int(std::min(560.0, h * s.previewAspect)), h);
    }
    switch (s.phase) {
    case ExportRun::Phase::preparing: chip_->setText(QStringLiteral("Preparing")); break;
    case ExportRun::Phase::exportingSteps: chip_->setText(QStringLiteral("Exporting")); break;
    case ExportRun::Phase::concatenating: chip_->setText(QStringLiteral("Joining segments...")); break;
    default: break;
    }
    status_->setText(s.statusText);
    const bool determinate = s.phase == ExportRun::Phase::exportingSteps;
    // A range of 0 to 0 makes QProgressBar show a moving busy bar, used where no share of the work
    // is known. With steps the range is 1000, finer than the percent label: progress 0.456 sets
    // the bar to 456 and the label to 46%.
    bar_->setRange(0, determinate ? 1000 : 0);
    if (determinate)
        bar_->setValue(int(std::lround(s.progress * 1000)));
    percent_->setVisible(determinate);
    percent_->setText(QStringLiteral("%1%").arg(std::lround(s.progress * 100)));
    // Empty outside the stepping phase and whenever etaLabel() has no estimate to give; the label
    // is then hidden, so it leaves no gap.
    const QString eta = determinate ? ExportRun::etaLabel(s.progress, run_->elapsedMs(), run_->stopwatchRunning()) : QString();
    eta_->setVisible(!eta.isEmpty());
    eta_->setText(eta);
    const QString total = run_->totalLengthLabel();
    const bool showLength = (determinate || s.phase == ExportRun::Phase::concatenating) && !total.isEmpty();
    length_->setVisible(showLength);
    length_->setText(QStringLiteral("🕒  Length ") + total);
}

QWidget* ExportScreen::errorView()
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setSpacing(14);
    auto* badge = exportScreenLabel(QStringLiteral("!"), box, 34, true, "exportErrorBadge");
    // The 64 px square and the 32 px corner radius in applyLook() together make a circle; change
    // both or neither.
    badge->setFixedSize(64, 64);
    col->addWidget(badge, 0, Qt::AlignHCenter);
    col->addWidget(exportScreenLabel(QStringLiteral("Export Failed"), box, 22, true, "exportErrorTitle"));
    auto* message = exportScreenLabel(run_->state().errorMessage, box, 14, false, "exportErrorBox");
    // Limits a long message to about five lines plus 30 px for padding, so the buttons stay in
    // reach. With a line spacing of 17 px that is 115 px.
    message->setMaximumHeight(message->fontMetrics().lineSpacing() * 5 + 30);
    col->addWidget(message);
    col->addWidget(exportScreenLabel(QStringLiteral("Tap bug icon (top right) to see full logs"), box, 12, false, "exportErrorHint"));
    auto* buttons = new QHBoxLayout;
    auto* retryButton = new QPushButton(QStringLiteral("⟳  Retry"), box);
    retryButton->setObjectName(QStringLiteral("exportRetry"));
    auto* close = new QPushButton(QStringLiteral("✕  Close"), box);
    close->setObjectName(QStringLiteral("exportClose"));
    buttons->addStretch(1);
    buttons->addWidget(retryButton);
    buttons->addWidget(close);
    buttons->addStretch(1);
    col->addLayout(buttons);
    connect(retryButton, &QPushButton::clicked, this, [this] { retry(); });
    connect(close, &QPushButton::clicked, this, [this] { closeScreen(); });
    return box;
}

void ExportScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Acts only when the width crosses the limit, as both rebuild methods store the new form in
    // shownWide_. On success the result view alone is replaced; in other phases the whole body is.
    if (run_->state().phase == ExportRun::Phase::success && (width() >= kWideFrom) != shownWide_)
        rebuildResult();
    else if (run_->state().phase != ExportRun::Phase::success && (width() >= kWideFrom) != shownWide_)
        rebuildBody();
}

void ExportScreen::keyPressEvent(QKeyEvent* event)
{
    // Same choice as the bar button. The return keeps the key from the base class, which would
    // otherwise let it travel on to the parent widget.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        if (runningPhase())
            confirmCancel();
        else
            closeScreen();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- cancel and retry -------------------------------------------------------------------

QCoro::Task<bool> ExportScreen::confirmCancel()
{
    QPointer<ExportScreen> self(this);
    // Lets a test answer in place of the dialog. The callback may destroy the page, hence self is
    // looked at before run_ is read.
    if (onCancelQuestionForTesting) {
        onCancelQuestionForTesting(*this);
        co_return !self || run_->state().cancelled;
    }
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Cancel Export?"),
                                     QStringLiteral("Export is still in progress. Are you sure you want to cancel?"),
                                     QStringLiteral("Continue Export"), QStringLiteral("Cancel Export"));
    const bool confirmed = co_await asking;
    // The export can finish while the question is open. A late "Cancel Export" is then ignored, so
    // the finished video is not thrown away.
    if (!self || !confirmed || !runningPhase())
        co_return false;
    cancelExport();
    co_return true;
}

void ExportScreen::cancelExport()
{
    // Has to come before closeScreen(), which detaches the run.
    run_->cancel();
    if (player_) {
        player_->release();
        player_.reset();
    }
    closeScreen();
}

void ExportScreen::retry()
{
    if (player_) {
        player_->release();
        player_.reset();
    }
    // Must be cleared, or the ready handler of the next player would take the video as already
    // shown and return early. The two paths below belong to the previous output and would
    // otherwise be offered for the new one.
    videoReady_ = false;
    savedPath_.reset();
    liveFramePath_.reset();
    auto again = run_->start();
    Q_UNUSED(again);
}

// ---- success and hand-off --------------------------------------------------------------

void ExportScreen::onSucceeded()
{
    // A finished export is where an interstitial would go; the service answers at once and
    // the result view never waits on it.
    if (AdService::instance().shouldShowAds())
        runLogged([]() -> QCoro::Task<void> { co_await AdService::instance().showInterstitial(); }(), "export");
    // The player opens first and the copy follows. Live frames get their own copy, other users the
    // automatic one, and a reporter outside the live flow gets neither, since that video is sent
    // or kept for later.
    initVideoPlayer();
    if (liveFrameFlow())
        saveLiveFrameCopy();
    else if (!roles().isReporter())
        autoSaveExport();
    // Waits one turn of the event loop and only then looks up result_, so the confetti runs on the
    // view that is current by that time and not on one the copy step has replaced.
    QTimer::singleShot(0, this, [this] {
        if (result_ && result_->confetti())
            result_->confetti()->start();
    });
}

void ExportScreen::initVideoPlayer()
{
    const QString path = run_->state().outputPath;
    // Without the file there is no player; the failure is logged and the result page still
    // appears.
    if (!QFileInfo(path).isFile()) {
        run_->log(QStringLiteral("Video file not found: ") + path);
        return;
    }
    run_->log(QStringLiteral("Initializing video player: ") + path);
    player_ = videoControllerForPath(path);
    VideoController* p = player_.get();
    connect(p, &VideoController::ready, this, [this, p] {
        // A retry replaces player_, so a late signal from the earlier one fails the pointer test.
        // The second test lets only the first ready signal through.
        if (player_.get() != p || videoReady_)
            return;
        videoReady_ = true;
        run_->log(QStringLiteral("Video player ready (%1)").arg(ExportRun::formatDuration(p->durationMs() / 1000.0)));
        p->setLooping(true);
        // The view with the picture is built before play(), so playback begins with something to
        // show it on.
        rebuildResult();
        p->play();
    });
    connect(p, &VideoController::failed, this, [this, p](const QString& text) {
        if (player_.get() != p)
            return;
        run_->log(QStringLiteral("Video player init error: ") + text);
        rebuildResult();
    });
    // After eight seconds without an answer the view is rebuilt in its not-ready form. The player
    // is kept, so a later ready signal still brings the video up.
    QTimer::singleShot(8000, this, [this, p] {
        if (player_.get() == p && !videoReady_) {
            run_->log(QStringLiteral("Video player timed out — player not ready after 8s"));
            rebuildResult();
        }
    });
    // Opened last, after the handlers are connected, so a player that answers at once is not
    // missed.
    p->open();
}

QCoro::Task<void> ExportScreen::autoSaveExport()
{
    if (localSaveBlocked())
        co_return;
    // The chosen folder if there is one, else the default of the settings service.
    const QString folder = exportPath_.value_or(SettingsService::defaultExportPath());
    try {
        const QString copy = ExportHandoff::copyIntoFolder(run_->state().outputPath, folder);
        // Set only once the copy has succeeded; if copyIntoFolder() throws, savedPath_ keeps its
        // earlier state.
        savedPath_ = copy;
        run_->log(QStringLiteral("Copied to save location: ") + copy);
        // Before the success phase there is no result view to renew; rebuildBody() builds it on
        // arrival, with savedPath_ already set.
        if (run_->state().phase == ExportRun::Phase::success)
            rebuildResult();
    } catch (const std::exception& e) {
        run_->log(QStringLiteral("Copy to save location failed: ") + QString::fromUtf8(e.what()));
        showNotice(QStringLiteral("The video could not be copied to %1: %2").arg(folder, QString::fromUtf8(e.what())));
    }
    co_return;
}

QCoro::Task<void> ExportScreen::saveLiveFrameCopy()
{
    try {
        const QString copy = ExportHandoff::copyIntoFolder(run_->state().outputPath, AppDirs::files() + QStringLiteral("/live_frames"));
        liveFramePath_ = copy;
    } catch (const std::exception& e) {
        run_->log(QStringLiteral("Live-frame copy failed: ") + QString::fromUtf8(e.what()));
        // On failure the rendered file itself stands in for the copy, so useInLive() still has a
        // frame to hand over.
        liveFramePath_ = run_->state().outputPath;
        showNotice(QStringLiteral("The live-frame copy could not be made: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

QString ExportScreen::saveLocation() const
{
    if (savedPath_)
        return *savedPath_;
    return exportPath_.value_or(SettingsService::defaultExportPath());
}

void ExportScreen::openUrl(const QString& path)
{
    if (openUrlForTesting) {
        openUrlForTesting(path);
        return;
    }
    // fromLocalFile() turns a plain path such as /v/clip.mp4 into a file URL; built directly from
    // the string, the QUrl would carry no scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ExportScreen::openInPlayer()
{
    if (!run_->state().outputPath.isEmpty())
        openUrl(run_->state().outputPath);
}

void ExportScreen::openExportFolder()
{
    if (localSaveBlocked())
        return;
    // With a saved copy its own folder is opened, even if another save location was picked later:
    // /v/clip.mp4 opens /v.
    const QString folder = savedPath_ ? QFileInfo(*savedPath_).absolutePath()
                                      : exportPath_.value_or(SettingsService::defaultExportPath());
    if (savedPath_)
        showNotice(QStringLiteral("Already saved! Opening folder..."), 2000);
    openUrl(folder);
}

void ExportScreen::saveAs()
{
    const QString output = run_->state().outputPath;
    if (localSaveBlocked() || output.isEmpty())
        return;
    const QString proposed = QFileInfo(output).fileName();
    const QString chosen = saveAsPathForTesting
        ? saveAsPathForTesting(this, proposed)
        : QFileDialog::getSaveFileName(this, QStringLiteral("Save Video As"),
                                       saveLocation() + QLatin1Char('/') + proposed, QStringLiteral("Video (*.mp4)"));
    // An empty path means the dialog was cancelled, and nothing is changed or reported.
    if (chosen.isEmpty())
        return;
    const QString target = ExportHandoff::withMp4Extension(chosen);
    try {
        // The source is the rendered output and not an earlier copy. savedPath_ moves to the new
        // target only after this call returns, so a failed attempt leaves the former location in
        // force.
        ExportHandoff::copyReplacing(output, target);
        savedPath_ = target;
        run_->log(QStringLiteral("Saved As: ") + target);
        rebuildResult();
        showNotice(QStringLiteral("✓  Video saved successfully"), 2000);
    } catch (const std::exception& e) {
        run_->log(QStringLiteral("Save As failed: ") + QString::fromUtf8(e.what()));
        showNotice(QStringLiteral("Save As failed: ") + QString::fromUtf8(e.what()), 2000);
    }
}

void ExportScreen::pickSaveLocation()
{
    const QString folder = folderPickForTesting
        ? folderPickForTesting(this)
        : QFileDialog::getExistingDirectory(this, QStringLiteral("Choose Export Save Location"), saveLocation());
    if (folder.isEmpty())
        return;
    exportPath_ = folder;
    // The choice already holds for this page through exportPath_; storing it for later exports
    // runs on its own. Picking a folder copies nothing.
    auto store = SettingsService::setExportPath(folder);
    Q_UNUSED(store);
    rebuildResult();
}

QCoro::Task<void> ExportScreen::useInLive()
{
    QPointer<ExportScreen> self(this);
    const QString frame = liveFramePath_.value_or(run_->state().outputPath);
    try {
        // The wait covers the whole hand-off, including a question to the user. A false answer
        // leaves the page as it was.
        auto using_ = ExportHandoff::useInLive(this, &run_->project(), frame, run_->state().totalDurationSec);
        const bool saved = co_await using_;
        if (!saved || !self)
            co_return;
        // Emitted before the pages are popped, as popping can take this page away; no member is
        // used after that.
        emit frameHandedOver(run_->project());
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->popUntil([](QWidget* page) { return Navigator::routeNameOf(page) == QLatin1String("liveCustomFrame"); });
    } catch (const std::exception& e) {
        if (self)
            showNotice(QStringLiteral("The frame could not be saved: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> ExportScreen::sendLaterOrDone()
{
    QPointer<ExportScreen> self(this);
    if (player_)
        player_->pause();
    // Only an unsent video is kept for later; once it went to the agency the tile is "Done".
    if (roles().isReporter() && !driveSend()->uploaded()) {
        try {
            auto adding = NewsExportStore::instance().add(run_->state().outputPath, project_->id, project_->name);
            co_await adding;
            // The video is stored even if the page has gone meanwhile; only the message needs it.
            if (self)
                showNotice(QStringLiteral("Saved. Send it later from News Reports → Not sent."), 4000);
        } catch (const std::exception& e) {
            if (self)
                showNotice(QStringLiteral("The video could not be kept for later: ") + QString::fromUtf8(e.what()));
            // Storing failed, so the page stays open and the user can try again or send the video
            // now.
            co_return;
        }
    }
    if (self)
        closeScreen();
}

QCoro::Task<void> ExportScreen::sendDebugReport()
{
    QPointer<ExportScreen> self(this);
    auto sending = ExportHandoff::sendDebugReport(project_->name);
    const QString text = co_await sending;
    // The message comes from the hand-off service whatever the outcome, and is dropped if the page
    // was closed during the send.
    if (self)
        showNotice(text, 4000);
}

void ExportScreen::showNotice(const QString& text, int ms)
{
    // Keeps the latest text readable after the notice itself has faded.
    lastNotice_ = text;
    Notice::show(this, text, ms);
}

QString ExportScreen::formatFileSize(qint64 bytes)
{
    // Steps of 1024 with one decimal above bytes: 1023 gives "1023 B", 1536 gives "1.5 KB" and
    // 5242880 gives "5.0 MB". The gigabyte test comes before the last return, which takes what
    // remains between 1 MB and 1 GB.
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(QString::number(bytes / 1024.0, 'f', 1));
    if (bytes >= 1073741824)
        return QStringLiteral("%1 GB").arg(QString::number(bytes / 1073741824.0, 'f', 1));
    return QStringLiteral("%1 MB").arg(QString::number(bytes / 1048576.0, 'f', 1));
}
