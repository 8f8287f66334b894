/*
 * A Qt screen that draws a send run and passes the user's actions to it. The title and script text
 * live in the widgets, while the picked files, progress and status live in the run. The run
 * reports each change through one callback, and the screen answers by rebuilding its tile grid and
 * progress overlay from the run's state. Pressing send awaits the run's outcome and turns it into
 * a notice, a dialog or the closing of the page. The run can outlive the screen, so code that
 * resumes after an await or a dialog checks a guarded pointer before touching members.
 */
#include "app/screens/raw_report_upload_screen.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>

#include "app/config/app_theme.h"
#include "app/screens/raw_report_upload/raw_report_send_run.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/user_roles.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/report_dialogs.h"
#include "app/widgets/spinner.h"

namespace {

// One clock for the whole process, made on first use and shared by every instance of the screen.
// It starts empty, which means the wall clock.
std::function<QDateTime()>& rawUploadClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime rawUploadNow() { return rawUploadClock() ? rawUploadClock()() : QDateTime::currentDateTime(); }

} // namespace

// Passing an empty function brings the wall clock back. Screens that are already open follow the
// change too, because their runs look the clock up at each call.
void RawReportUploadScreen::setClockForTesting(std::function<QDateTime()> now) { rawUploadClock() = std::move(now); }

RawReportUploadScreen::RawReportUploadScreen(const nlohmann::ordered_json* existing, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rawReportUploadScreen"));
    // The role is read once here and handed to the run, so the texts and the choice of drive stay
    // the same for the life of the screen.
    const bool reporter = AuthService::instance().roles().userType() == QLatin1String("reporter");
    run_ = std::make_shared<RawReportSendRun>(existing, reporter);
    run_->now = [] { return rawUploadNow(); };
    const ThemeColors& c = AppTheme::current().colors;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("rawUploadTopBar"));
    // The id selector keeps the border on the bar itself; a bare rule would pass down to the back
    // button and the heading as well.
    bar->setStyleSheet(QStringLiteral("#rawUploadTopBar{border-bottom:1px solid %1;}").arg(c.outlineVariant.name()));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto* backButton = new QToolButton(bar);
    backButton->setText(QStringLiteral("←"));
    backButton->setAutoRaise(true);
    connect(backButton, &QToolButton::clicked, this, [this] { back(); });
    barRow->addWidget(backButton);
    auto* heading = new QLabel(run_->isEdit() ? QStringLiteral("Edit Raw Report") : QStringLiteral("Send Raw Report"), bar);
    heading->setObjectName(QStringLiteral("rawUploadHeading"));
    heading->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    barRow->addWidget(heading, 1);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(8);
    const auto label = [form](const QString& text) {
        auto* l = new QLabel(text, form);
        l->setStyleSheet(QStringLiteral("font-weight:600;"));
        return l;
    };
    v->addWidget(label(QStringLiteral("Title")));
    title_ = new QLineEdit(form);
    title_->setObjectName(QStringLiteral("rawUploadTitle"));
    title_->setPlaceholderText(QStringLiteral("e.g. Road accident near market"));
    // Three cases: a record with a string title shows that title, a record without one leaves the
    // field empty, and no record at all gives a dated default such as "Report 5 Mar 09:07". The
    // type check comes before get, which would throw on a title that is not a string.
    title_->setText(existing && existing->is_object() && existing->contains("title") && (*existing)["title"].is_string()
                        ? QString::fromStdString((*existing)["title"].get<std::string>())
                        : existing ? QString() : RawReportSendRun::defaultTitle(rawUploadNow()));
    v->addWidget(title_);
    auto* visualsRow = new QHBoxLayout;
    visualsRow->addWidget(label(QStringLiteral("Visuals")));
    visualsRow->addStretch(1);
    count_ = new QLabel(form);
    count_->setObjectName(QStringLiteral("rawUploadCount"));
    count_->setStyleSheet(QStringLiteral("color:%1;").arg(c.onSurfaceVariant.name()));
    visualsRow->addWidget(count_);
    v->addLayout(visualsRow);
    // Built once, for a report that already has files. The count beside the heading is rewritten
    // by refresh, but this line stays as it is.
    if (run_->existingCount() >= 1) {
        note_ = new QLabel(QStringLiteral("Already-added files stay; pick more to add them."), form);
        note_->setObjectName(QStringLiteral("rawUploadExistingNote"));
        note_->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(c.onSurfaceVariant.name()));
        v->addWidget(note_);
    }
    // An empty slot that holds the place between the heading and the add button; refresh swaps the
    // current grid in and out of it.
    gridHost_ = new QVBoxLayout;
    v->addLayout(gridHost_);
    add_ = new QPushButton(QStringLiteral("＋ Add videos / photos"), form);
    add_->setObjectName(QStringLiteral("rawUploadAdd"));
    add_->setProperty("variant", "text");
    add_->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:8px;padding:8px;color:%1;}").arg(c.primary.name()));
    connect(add_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(addVisuals()); });
    v->addWidget(add_);
    v->addWidget(label(QStringLiteral("Script")));
    script_ = new QPlainTextEdit(form);
    script_->setObjectName(QStringLiteral("rawUploadScript"));
    // Tab moves on to the next field instead of typing a tab character, so the form can be walked
    // by keyboard.
    script_->setTabChangesFocus(true);
    // Room for four lines of text at least and eight at most, plus 16 pixels for the frame and
    // margins; longer scripts scroll inside the field.
    script_->setMinimumHeight(script_->fontMetrics().lineSpacing() * 4 + 16);
    script_->setMaximumHeight(script_->fontMetrics().lineSpacing() * 8 + 16);
    v->addWidget(script_);
    scriptProblem_ = new QWidget(form);
    auto* problemRow = new QHBoxLayout(scriptProblem_);
    problemRow->setContentsMargins(0, 0, 0, 0);
    auto* problem = new QLabel(QStringLiteral("Could not load the script."), scriptProblem_);
    problem->setObjectName(QStringLiteral("rawUploadScriptProblem"));
    problem->setStyleSheet(QStringLiteral("color:#E53935;"));
    auto* retry = new QPushButton(QStringLiteral("Retry"), scriptProblem_);
    retry->setObjectName(QStringLiteral("rawUploadScriptRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(RawReportSendRun::loadExistingScript(run_)); });
    problemRow->addWidget(problem, 1);
    problemRow->addWidget(retry);
    v->addWidget(scriptProblem_);
    auto* where = new QLabel(run_->reporter()
                                 ? QStringLiteral("Files are sent straight to your agency at full quality. Nothing is stored on our servers.")
                                 : QStringLiteral("Files upload straight to your Google Drive at full quality. Nothing is stored on our servers."),
                             form);
    where->setObjectName(QStringLiteral("rawUploadWhere"));
    where->setWordWrap(true);
    where->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(c.onSurfaceVariant.name()));
    v->addWidget(where);
    v->addStretch(1);
    // The form is handed over after its layout is filled, since a scroll area needs the layout in
    // place to size its widget.
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    // The doubled ampersand shows as a single one; alone it would be taken as a shortcut marker
    // and vanish from the label.
    send_ = new QPushButton(run_->isEdit() ? QStringLiteral("☁ Save && send") : QStringLiteral("☁ Send to agency"), bottom);
    send_->setObjectName(QStringLiteral("rawUploadSend"));
    send_->setMinimumHeight(44);
    send_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;font-weight:600;}"
                                        "QPushButton:disabled{background:%3;}")
                             .arg(c.primary.name(), c.onPrimary.name(), c.outlineVariant.name()));
    connect(send_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(send()); });
    bottomRow->addWidget(send_);
    column->addWidget(bottom);

    // A guarded pointer rather than a bare one, because the callback is stored in the run, which a
    // send or a script load can keep alive after the screen is destroyed.
    QPointer<RawReportUploadScreen> self(this);
    run_->changed = [self] {
        if (self)
            self->refresh();
    };
    // The callback fires only on changes, so the first state has to be drawn by hand. This must
    // come after all the widgets above exist, as refresh uses them without null checks.
    refresh();
    if (!run_->scriptFileId().isEmpty()) {
        // The screen and run are passed as parameters, not captured: parameters are copied into
        // the coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension.
        AppErrorHooks::runGuarded([](QPointer<RawReportUploadScreen> screen, std::shared_ptr<RawReportSendRun> run) -> QCoro::Task<void> {
            auto loading = RawReportSendRun::loadExistingScript(run);
            co_await loading;
            // The run is read through its own shared pointer and the screen only after its check.
            // On a failed load the field is left alone, and refresh keeps it locked.
            if (screen && !run->scriptLoadFailed())
                screen->script_->setPlainText(run->loadedScript());
        }(self, run_));
    }
}

RawReportUploadScreen::~RawReportUploadScreen()
{
    // A run still going ends without touching this screen.
    run_->changed = nullptr;
}

void RawReportUploadScreen::notice(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text, 2000);
    else
        Notice::show(this, text, 2000);
}

// Brings every widget in line with the run. It runs on each progress step as well, so it must stay
// cheap enough to repeat and must not start anything that changes the run, which would call it
// again.
void RawReportUploadScreen::refresh()
{
    const RawReportSendRun& r = *run_;
    const int added = int(r.visuals().size());
    // For a new report with two picks this reads "2 added"; for a report that already holds three
    // files, the same picks read "3 added • 2 new".
    count_->setText(r.existingCount() < 1 ? QStringLiteral("%1 added").arg(added)
                                          : QStringLiteral("%1 added • %2 new").arg(r.existingCount()).arg(added));
    // The old grid is detached at once so it stops showing, but deleted later: the change may come
    // from a click on a remove button inside it, and deleting that button during its own signal
    // would crash.
    if (grid_) {
        gridHost_->removeWidget(grid_);
        grid_->setParent(nullptr);
        grid_->deleteLater();
    }
    grid_ = buildGrid();
    gridHost_->addWidget(grid_);
    const bool busy = r.uploading();
    title_->setEnabled(!busy);
    add_->setEnabled(!busy);
    // The script has more reasons to be locked than the title: besides a running send, it waits
    // for a load in progress and stays shut after a failed one.
    const bool locked = busy || r.loadingScript() || r.scriptLoadFailed();
    script_->setReadOnly(locked);
    script_->setEnabled(!locked);
    script_->setPlaceholderText(r.loadingScript() ? QStringLiteral("Loading script…") : QStringLiteral("Type the report script here…"));
    // Hidden while a retry is loading, so the old failure does not show beside the loading text.
    scriptProblem_->setVisible(r.scriptLoadFailed() && !r.loadingScript());
    // A failed script load does not block sending, since new visuals can still go out; only a load
    // in progress or a running send does.
    send_->setEnabled(!busy && !r.loadingScript());
    // Taken down on every refresh and rebuilt only while a send runs, so when the run stops
    // uploading the next refresh uncovers the form. Deletion is deferred here too, because
    // confirming a cancel starts from a button on this overlay.
    if (overlay_) {
        overlay_->setParent(nullptr);
        overlay_->deleteLater();
        overlay_ = nullptr;
    }
    if (busy) {
        overlay_ = buildOverlay();
        // The overlay belongs to no layout, so it is sized by hand to cover the whole screen, and
        // it needs an explicit show because its parent is already visible.
        overlay_->setGeometry(rect());
        overlay_->show();
        overlay_->raise();
    }
}

// Returns a widget without a parent; refresh puts it into the layout, which gives it one and with
// it an owner.
QWidget* RawReportUploadScreen::buildGrid()
{
    const ThemeColors& c = AppTheme::current().colors;
    const RawReportSendRun& r = *run_;
    if (r.visuals().empty()) {
        auto* box = new QLabel(r.existingCount() < 1 ? QStringLiteral("No visuals yet") : QStringLiteral("No new visuals"));
        box->setObjectName(QStringLiteral("rawUploadEmpty"));
        box->setAlignment(Qt::AlignCenter);
        box->setFixedHeight(84);
        box->setStyleSheet(QStringLiteral("#rawUploadEmpty{border:1px solid %1;border-radius:10px;color:%2;}")
                               .arg(c.outlineVariant.name(), c.onSurfaceVariant.name()));
        return box;
    }
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("rawUploadGrid"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(8);
    constexpr int kTile = 150;
    for (int i = 0; i < int(r.visuals().size()); ++i) {
        const VideoFileItem& item = r.visuals()[i].item;
        auto* tile = new QLabel(grid);
        tile->setObjectName(QStringLiteral("rawUploadTile"));
        tile->setFixedSize(kTile, kTile);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;font-size:32px;").arg(c.surfaceContainerHigh.name()));
        // The thumbnail bytes come first, then the image file itself when it exists on disk. A
        // video without a thumbnail, or data that fails to decode, leaves this null and the tile
        // shows the camera sign.
        QPixmap picture;
        if (item.thumbnail && !item.thumbnail->isEmpty())
            picture.loadFromData(*item.thumbnail);
        else if (item.isImage && QFileInfo(item.path).isFile())
            picture.load(item.path);
        // Scaled until the shorter side fills the tile, then cut from the top left: a 300x200
        // picture becomes 225x150 and keeps its left 150 pixels.
        if (!picture.isNull())
            tile->setPixmap(picture.scaled(kTile, kTile, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                .copy(0, 0, kTile, kTile));
        else
            tile->setText(QStringLiteral("📷"));
        tile->setToolTip(RawReportSendRun::nameOf(item));
        if (!item.isImage) {
            auto* play = new QLabel(QStringLiteral("▶"), tile);
            play->setStyleSheet(QStringLiteral("color:white;background:rgba(0,0,0,140);border-radius:9px;font-size:10px;padding:2px 5px;"));
            play->move(6, kTile - 24);
        }
        if (!r.uploading()) {
            auto* remove = new QPushButton(QStringLiteral("×"), tile);
            remove->setObjectName(QStringLiteral("rawUploadRemove"));
            remove->setFixedSize(22, 22);
            // No padding: the theme's button padding would leave only the middle of the cross.
            remove->setStyleSheet(QStringLiteral(
                "QPushButton{color:white;background:rgba(0,0,0,170);border-radius:11px;font-weight:700;font-size:15px;padding:0;}"));
            remove->move(kTile - 28, 6);
            // The captured index stays right only because the grid is rebuilt after each change to
            // the list; a grid kept across a removal would point at the wrong files.
            connect(remove, &QPushButton::clicked, this, [this, i] { removeFile(i); });
        }
        // Three tiles to a row, filled from the left: index 4 lands in row 1, column 1.
        g->addWidget(tile, i / 3, i % 3);
    }
    // The empty fourth column takes the spare width, so the tiles stay packed to the left instead
    // of spreading out.
    g->setColumnStretch(3, 1);
    return grid;
}

// Draws a snapshot of the run, with nothing updated in place: a new percentage or status appears
// because refresh builds a fresh overlay.
QWidget* RawReportUploadScreen::buildOverlay()
{
    const ThemeColors& c = AppTheme::current().colors;
    const RawReportSendRun& r = *run_;
    auto* overlay = new QWidget(this);
    overlay->setObjectName(QStringLiteral("rawUploadOverlay"));
    overlay->setAttribute(Qt::WA_StyledBackground);
    overlay->setStyleSheet(QStringLiteral("#rawUploadOverlay{background:rgba(0,0,0,140);}"));
    auto* outer = new QVBoxLayout(overlay);
    auto* card = new QFrame(overlay);
    card->setObjectName(QStringLiteral("rawUploadCard"));
    card->setStyleSheet(QStringLiteral("#rawUploadCard{background:%1;border-radius:14px;}").arg(c.surface.name()));
    // On a narrow screen the minimum gives way to leave 32 pixels free: a width of 320 gives 288,
    // while 800 gives the full 360.
    card->setMinimumWidth(std::min(360, width() - 32));
    card->setMaximumWidth(460);
    // Capped at 70 percent of the screen's height; with a long list the rows scroll while the
    // status and the cancel button stay in view.
    card->setMaximumHeight(int(height() * 0.7));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 18, 20, 16);
    auto* status = new QLabel(r.statusLine(), card);
    status->setObjectName(QStringLiteral("rawUploadStatus"));
    status->setAlignment(Qt::AlignCenter);
    status->setStyleSheet(QStringLiteral("font-weight:700;font-size:15px;"));
    v->addWidget(status);
    const int n = int(r.visuals().size());
    // A send without new visuals gets no bar, because a range of 0 to 0 would make Qt show an
    // endless busy animation.
    if (n > 0) {
        int done = 0;
        // The bar counts finished files only, so with two of five uploaded it stands at 2 of 5
        // until the third is complete. Progress within a file shows as the percentage in its row.
        for (const auto& vis : r.visuals())
            done += vis.state == RawReportSendRun::FileState::uploaded;
        auto* bar = new QProgressBar(card);
        bar->setObjectName(QStringLiteral("rawUploadProgress"));
        bar->setRange(0, n);
        bar->setValue(done);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        v->addWidget(bar);
    }
    auto* scroll = new QScrollArea(card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const auto& vis = r.visuals()[i];
        auto* row = new QHBoxLayout;
        if (vis.state == RawReportSendRun::FileState::uploading) {
            auto* spin = new Spinner(16, 2, rows);
            spin->setColour(c.primary);
            row->addWidget(spin);
        } else {
            auto* mark = new QLabel(vis.state == RawReportSendRun::FileState::uploaded ? QStringLiteral("✔") : QStringLiteral("🕓"), rows);
            mark->setStyleSheet(vis.state == RawReportSendRun::FileState::uploaded ? QStringLiteral("color:#2E7D32;") : QString());
            row->addWidget(mark);
        }
        auto* name = new QLabel(rows);
        name->setText(name->fontMetrics().elidedText(RawReportSendRun::nameOf(vis.item), Qt::ElideRight, 300));
        row->addWidget(name, 1);
        if (vis.state == RawReportSendRun::FileState::uploading) {
            // The fraction is cut, not rounded: 0.999 shows 99%, so 100% appears only once
            // progress reaches 1.
            auto* pct = new QLabel(QStringLiteral("%1%").arg(int(vis.progress * 100)), rows);
            pct->setObjectName(QStringLiteral("rawUploadPercent"));
            row->addWidget(pct);
        }
        rv->addLayout(row);
    }
    rv->addStretch(1);
    scroll->setWidget(rows);
    v->addWidget(scroll, 1);
    auto* cancel = new QPushButton(r.cancelRequested() ? QStringLiteral("Cancelling…") : QStringLiteral("■ Cancel upload"), card);
    cancel->setObjectName(QStringLiteral("rawUploadCancel"));
    // Once a cancel is requested the run still has to come to its own end, so the button stays up
    // with a waiting text but cannot be pressed again.
    cancel->setEnabled(!r.cancelRequested());
    cancel->setProperty("variant", "text");
    cancel->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #E53935;color:#E53935;border-radius:8px;padding:6px;}"));
    connect(cancel, &QPushButton::clicked, this, [this] { confirmCancel(); });
    v->addWidget(cancel);
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return overlay;
}

QCoro::Task<void> RawReportUploadScreen::addVisuals()
{
    QPointer<RawReportUploadScreen> self(this);
    auto picking = ReportDialogs::seam().pickMedia(this);
    const std::vector<VideoFileItem> items = co_await picking;
    // The screen may be gone by the time the picker returns, so the guard is tested before the run
    // member is reached. An empty pick changes nothing.
    if (self && !items.empty())
        run_->addVisuals(items);
}

void RawReportUploadScreen::removeFile(int index) { run_->removeVisual(index); }

void RawReportUploadScreen::confirmCancel()
{
    // Both the overlay's button and the back arrow lead here; a second press after a confirmed
    // cancel does not ask again.
    if (!run_->uploading() || run_->cancelRequested())
        return;
    ReportChoice ask;
    ask.title = QStringLiteral("Cancel upload?");
    ask.text = QStringLiteral("Files uploaded so far are kept as a draft you can finish later. Stop uploading the rest now?");
    ask.buttons = {QStringLiteral("Keep uploading"), QStringLiteral("Cancel upload")};
    ask.filled = 1;
    ask.destructive = true;
    QPointer<RawReportUploadScreen> self(this);
    // The answer is the button's position in the list above, so 1 is "Cancel upload" and anything
    // else lets the upload go on. The guard is tested after the dialog returns, as the screen can
    // vanish while it is open.
    if (ReportDialogs::seam().choose(this, ask) == 1 && self)
        run_->requestCancel();
}

void RawReportUploadScreen::back()
{
    // During an upload, back does not leave the page; it only offers to cancel. The page then
    // closes from send, once the run has ended as cancelled.
    if (run_->uploading()) {
        confirmCancel();
        return;
    }
    // Leaving this way gives no result and emits no closed signal, unlike close.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->remove(this);
}

// The result is stored before the signal, so a handler can already read it, and the page is popped
// last. The screen is still used after the signal, so a handler must not delete it directly.
void RawReportUploadScreen::close(bool result)
{
    closedWith_ = result;
    emit closed(result);
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->popWithResult(this, result);
}

QCoro::Task<void> RawReportUploadScreen::send()
{
    QPointer<RawReportUploadScreen> self(this);
    // Both texts are read before the first suspension, so the run works on what the fields held at
    // the press.
    auto running = RawReportSendRun::send(run_, title_->text(), script_->toPlainText());
    const RawReportSendRun::Outcome outcome = co_await running;
    if (!self)
        co_return;
    using Ending = RawReportSendRun::Ending;
    // Only done and cancelled close the page. The other endings leave the screen and its run in
    // place, so another press goes on with the same run.
    switch (outcome.ending) {
    case Ending::invalid:
        if (!outcome.message.isEmpty())
            notice(outcome.message, true);
        break;
    case Ending::noToken: {
        const auto [title, text] = RawReportSendRun::connectTexts(run_->reporter());
        ReportDialogs::seam().choose(this, ReportChoice{title, text, {QStringLiteral("OK")}, 0, false, false});
        break;
    }
    case Ending::done: {
        const auto [title, text] = RawReportSendRun::doneTexts(outcome.finalAccepted, run_->reporter());
        ReportDialogs::seam().choose(this, ReportChoice{title, text, {QStringLiteral("OK")}, 0, false, false});
        // The dialog may outlast the screen, so the guard is checked again before closing.
        if (self)
            close(true);
        break;
    }
    case Ending::cancelled:
        notice(outcome.message, false);
        close(true);
        break;
    case Ending::failed:
        notice(outcome.message, true);
        break;
    }
}
