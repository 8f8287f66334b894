/*
 * Builds the settings page as a column of cards and runs the actions behind their buttons. The
 * cards are drawn from four members (export folder, Debug Mode and two "sending" flags); after a
 * change, rebuild() throws the column away and creates it again from them. Buttons start
 * coroutines through AppErrorHooks::runGuarded(). These read or write SettingsService, switch the
 * logger or upload logs, and may resume after the page has been deleted, so they hold a QPointer
 * to it and test that before touching a member. The two uploads set their flag before the first
 * wait and clear it at the end, which keeps a second click from starting another one.
 */
#include "app/screens/settings_screen.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/config/app_theme.h"
#include "app/services/theme_notifier.h"
#include "app/widgets/account_chrome.h"
#include "app/screens/export_settings_screen.h"
#include "app/screens/hardware_settings_screen.h"
#include "app/widgets/crash_report_service.h"
#include "app/screens/live_sound_settings_screen.h"
#include "app/widgets/navigator.h"
#include "app/screens/storage_manage_page.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/network_error_handler.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"

namespace {

// The report text: one section per session file that still exists.
QString debugReportText(const QStringList& paths)
{
    // Files that cannot be opened are left out without an error, so the result may hold fewer
    // sections than there are paths and is empty when none can be read.
    QString text;
    for (const QString& path : paths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Splits on both kinds of slash and takes the last part: "logs/a.log" and "logs\a.log"
        // both give the heading "=== a.log ===". fromUtf8() replaces broken bytes, so the text can
        // later go into JSON, which accepts valid UTF-8 only.
        const QString name = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
        text += QStringLiteral("=== ") + name + QStringLiteral(" ===\n") + QString::fromUtf8(f.readAll())
            + QStringLiteral("\n\n");
    }
    return text;
}

// Gate for notices shown after a wait. The page may have been deleted (the pointer is then null)
// or no longer be the one shown; in both cases the notice is dropped.
bool shown(const QPointer<SettingsScreen>& page)
{
    return page && Navigator::isShown(page);
}

} // namespace

// Hands out a reference to one process-wide pair of functions, created on the first call.
// Assigning to a member through it changes what all settings screens use from then on.
SettingsScreen::AppLogUpload& SettingsScreen::appLogUpload()
{
    // What "Send App Logs" would upload: the files of the newest groups of the crash
    // folder that the backend has not accepted yet (those carry a ".sent" marker).
    static AppLogUpload upload{
        []() -> QCoro::Task<AppLogSummary> {
            AppLogSummary summary;
            const QString folder = CrashReportService::crashFolder();
            const QDir dir(folder);
            for (const QString& path : CrashReportService::recentSessionFiles(folder)) {
                // Skips the markers themselves as well as the files they belong to: with
                // "crash_1.txt" and "crash_1.txt.sent" in the folder, neither is counted.
                const QString name = QFileInfo(path).fileName();
                if (name.endsWith(QStringLiteral(".sent")) || dir.exists(name + QStringLiteral(".sent")))
                    continue;
                // The order of these tests matters. The ".dmp" test must come before the plain
                // "native_" test, or dumps would be counted as summaries: "native_7.dmp" is a
                // dump, "native_7.txt" a summary, and a name with neither prefix is a console log.
                if (name.startsWith(QStringLiteral("crash_")))
                    ++summary.crashReports;
                else if (name.startsWith(QStringLiteral("native_")) && name.endsWith(QStringLiteral(".dmp")))
                    ++summary.nativeDumps;
                else if (name.startsWith(QStringLiteral("native_")))
                    ++summary.nativeSummaries;
                else
                    ++summary.consoleLogs;
            }
            co_return summary;
        },
        []() -> QCoro::Task<int> { return CrashReportService::sendRecentLogs(); },
    };
    return upload;
}

// The folder starts as the default so that exportFolder() has a usable value until init() has read
// the stored one.
SettingsScreen::SettingsScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("Settings"), QStringLiteral("settingsScreen"), 750, parent)
    , exportFolder_(SettingsService::defaultExportPath())
{
    // Cards copy theme colours into style sheets while they are built, so a theme change needs new
    // cards rather than a repaint.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { rebuild(); });
    AppErrorHooks::runGuarded(init());
}

// Loads both settings before it changes any member, so the first cards appear with the folder and
// the switch already right. A folder that was not stored falls back to the default.
QCoro::Task<void> SettingsScreen::init()
{
    // The page can be deleted during a wait, and `this` would then dangle. The QPointer turns null
    // in that case, which is why it is tested after a wait and before members are used.
    QPointer<SettingsScreen> self(this);
    const auto stored = co_await SettingsService::getExportPath();
    const bool debug = co_await SettingsService::getDebugMode();
    if (!self)
        co_return;
    exportFolder_ = stored.value_or(SettingsService::defaultExportPath());
    debugMode_ = debug;
    rebuild();
    setLoading(false);
}

// The order of the calls is the order on the page. Widgets keep no state across a rebuild, so
// whatever must survive one has to be in a member first.
void SettingsScreen::rebuild()
{
    clearColumn();
    column()->addWidget(appearanceCard());
    column()->addWidget(exportFolderCard());
    column()->addWidget(navigationTile(QStringLiteral("Export Settings"), QStringLiteral("Video quality & frame rate"),
                                       QStringLiteral("🎬"), [] { return new ExportSettingsScreen; }));
    column()->addWidget(navigationTile(QStringLiteral("Hardware & Performance"),
                                       QStringLiteral("Graphics card, decoder, encoder & tuning"), QStringLiteral("▣"),
                                       [] { return new HardwareSettingsScreen; }));
    column()->addWidget(navigationTile(QStringLiteral("App Storage"), QStringLiteral("See what is using space and free it up"),
                                       QStringLiteral("🖴"), [] { return new StorageManagePage; }));
    column()->addWidget(navigationTile(QStringLiteral("Live Sound"), QStringLiteral("Call guests & rescue settings"),
                                       QStringLiteral("🎙"), [] { return new LiveSoundSettingsScreen; }));
    column()->addWidget(debugCard());
}

QWidget* SettingsScreen::appearanceCard()
{
    auto* choice = new SegmentedChoice({{QStringLiteral("system"), QStringLiteral("◐  System")},
                                        {QStringLiteral("light"), QStringLiteral("☀  Light")},
                                        {QStringLiteral("dark"), QStringLiteral("☾  Dark")}},
                                       QStringLiteral("themeChoice"));
    // The current mode is set before the signal is connected, so filling in the control cannot
    // start setMode(). The page is not rebuilt here either: that comes through the
    // ThemeNotifier::changed connection made in the constructor.
    choice->setValue(ThemeNotifier::nameOf(ThemeNotifier::instance().value()));
    connect(choice, &SegmentedChoice::chosen, this, [](const QString& v) {
        AppErrorHooks::runGuarded(ThemeNotifier::instance().setMode(ThemeNotifier::parse(v)));
    });
    return SettingsPage::card(QStringLiteral("Appearance"), QStringLiteral("Choose your preferred theme mode"), choice,
                              nullptr, SettingsPage::kRoomyCard);
}

QWidget* SettingsScreen::exportFolderCard()
{
    const auto& c = AppTheme::current().colors;
    // A plain text comparison: the default folder picked by hand also counts as default, while
    // another spelling of the same folder counts as custom. Only a custom folder gets the reset
    // button.
    const bool isDefault = exportFolder_ == SettingsService::defaultExportPath();
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("folderBox"));
    // The selector names this one box because QLabel is a QFrame too: with a bare "QFrame" rule
    // the labels inside would get borders as well.
    box->setStyleSheet(QStringLiteral("QFrame#folderBox { border: 1px solid %1; border-radius: 10px; }")
                           .arg(c.outlineVariant.name()));
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel(QStringLiteral("📁")));
    auto* texts = new QVBoxLayout;
    auto* path = new QLabel(exportFolder_);
    path->setObjectName(QStringLiteral("exportFolderPath"));
    path->setWordWrap(true);
    // Room for two wrapped lines and 4 pixels more: a line spacing of 16 gives 36. Longer paths
    // are cut off instead of stretching the card.
    path->setMaximumHeight(path->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(path);
    auto* kind = SettingsPage::smallText(isDefault ? QStringLiteral("Default (Downloads)") : QStringLiteral("Custom location"));
    kind->setObjectName(QStringLiteral("exportFolderKind"));
    texts->addWidget(kind);
    row->addLayout(texts, 1);
    auto* change = new QPushButton(QStringLiteral("Change"));
    change->setObjectName(QStringLiteral("changeFolder"));
    connect(change, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(pickExportFolder()); });
    row->addWidget(change);
    v->addWidget(box);
    if (!isDefault) {
        auto* reset = new QPushButton(QStringLiteral("↺  Reset to Default"));
        reset->setObjectName(QStringLiteral("resetFolder"));
        reset->setProperty("variant", QStringLiteral("text"));
        connect(reset, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(resetExportFolder()); });
        v->addWidget(reset, 0, Qt::AlignLeft);
    }
    auto* open = new QPushButton(QStringLiteral("📂  Open Export Folder"));
    open->setObjectName(QStringLiteral("openFolder"));
    connect(open, &QPushButton::clicked, this, &SettingsScreen::openExportFolder);
    v->addWidget(open);
    return SettingsPage::card(QStringLiteral("Export Folder"), QStringLiteral("Exported videos will be saved to this folder"),
                              content, nullptr, SettingsPage::kRoomyCard);
}

// Takes a function that creates the page, not the page itself, so building the column constructs
// none of the further settings pages.
QWidget* SettingsScreen::navigationTile(const QString& title, const QString& subtitle, const QString& glyph,
                                        std::function<QWidget*()> page)
{
    auto* tile = new QPushButton;
    tile->setObjectName(QStringLiteral("tile_") + title);
    tile->setCursor(Qt::PointingHandCursor);
    // A push button takes its size hint from its own text, which is empty here, and not from the
    // layout placed inside it. Without a minimum height the labels would be squeezed.
    tile->setMinimumHeight(64);
    tile->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto* row = new QHBoxLayout(tile);
    auto* icon = new QLabel(glyph);
    QFont f = icon->font();
    f.setPixelSize(22);
    icon->setFont(f);
    icon->setFixedWidth(34);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* t = new QLabel(title);
    QFont tf = t->font();
    tf.setWeight(QFont::DemiBold);
    t->setFont(tf);
    texts->addWidget(t);
    texts->addWidget(SettingsPage::smallText(subtitle));
    row->addLayout(texts, 1);
    row->addWidget(new QLabel(QStringLiteral("›")));
    // The function moves into the connection and lives as long as the button. The navigator is
    // looked up at the click, and the page is created only if there is one to receive it, so each
    // click pushes a fresh page that cannot be left without an owner.
    connect(tile, &QPushButton::clicked, this, [this, page = std::move(page)] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(page());
    });
    // The tile's own row keeps its content off the panel's edge.
    const int marginY = SettingsPage::kRoomyCard.marginY;
    return new GlassContainer(tile, 0, QMargins(0, marginY, 0, marginY), 12);
}

QWidget* SettingsScreen::debugCard()
{
    const auto& c = AppTheme::current().colors;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    auto* sw = new QCheckBox(QStringLiteral("Debug Mode"));
    sw->setObjectName(QStringLiteral("debugSwitch"));
    // Set before the connection below: otherwise a rebuild with Debug Mode on would emit
    // toggled(true), run toggleDebugMode() and start a new log session.
    sw->setChecked(debugMode_);
    connect(sw, &QCheckBox::toggled, this, [this](bool on) { AppErrorHooks::runGuarded(toggleDebugMode(on)); });
    v->addWidget(sw);
    v->addWidget(SettingsPage::smallText(QStringLiteral("Records detailed logs of every step (import, crop, preview, "
                                                        "export). Turn on only while reporting a problem — exports run slower.")));
    auto* report = new QPushButton(QStringLiteral("🐞  Send Debug Report"));
    report->setObjectName(QStringLiteral("sendDebugReport"));
    // The enabled state comes from the flag, not from the old button, because a theme change
    // during an upload replaces the button and the new one must be disabled too.
    report->setEnabled(!sendingDebug_);
    connect(report, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(sendDebugReport()); });
    v->addWidget(report);
    auto* logs = new QPushButton(sendingLogs_ ? QStringLiteral("Send App Logs") : QStringLiteral("⇪  Send App Logs"));
    logs->setObjectName(QStringLiteral("sendAppLogs"));
    logs->setEnabled(!sendingLogs_);
    if (sendingLogs_) {
        // The spinner is a child of the button, so it goes away with it at the next rebuild. It
        // stands at a fixed position outside any layout, in the place of the glyph that the label
        // omits meanwhile.
        auto* sp = new Spinner(14, 2, logs);
        sp->setColour(c.primary);
        sp->move(12, 10);
    }
    connect(logs, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(sendAppLogs()); });
    v->addWidget(logs);
    return SettingsPage::card(QStringLiteral("Debug Report"), QStringLiteral("Send recent app logs to help diagnose issues"),
                              content, nullptr, SettingsPage::kRoomyCard);
}

QCoro::Task<void> SettingsScreen::pickExportFolder()
{
    QPointer<SettingsScreen> self(this);
    std::optional<QString> chosen;
    // Both branches end in the same optional. The Qt dialog reports a cancel as an empty string,
    // which is turned into "nothing chosen" here.
    if (folderPicker) {
        chosen = folderPicker(this);
    } else {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose Export Folder"), exportFolder_);
        if (!dir.isEmpty())
            chosen = dir;
    }
    if (!chosen)
        co_return;
    // If the folder cannot be stored, the method ends with the old folder still in the member and
    // on the page; the two change only after a successful write.
    try {
        co_await SettingsService::setExportPath(*chosen);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    exportFolder_ = *chosen;
    rebuild();
}

// Stores the default path as an ordinary value instead of removing the entry. The comparison in
// exportFolderCard() then finds it equal, so the reset button disappears. A failed write leaves
// through the exception, before the member changes.
QCoro::Task<void> SettingsScreen::resetExportFolder()
{
    QPointer<SettingsScreen> self(this);
    const QString def = SettingsService::defaultExportPath();
    co_await SettingsService::setExportPath(def);
    if (!self)
        co_return;
    exportFolder_ = def;
    rebuild();
}

void SettingsScreen::openExportFolder()
{
    // fromLocalFile() adds the file scheme, which makes the desktop open the folder in its file
    // manager.
    QDesktopServices::openUrl(QUrl::fromLocalFile(exportFolder_));
}

// No rebuild is needed, as the checkbox already shows the new state. The logger belongs to the
// whole process, so it is switched even when the page has gone during the wait; only the notice
// depends on the page.
QCoro::Task<void> SettingsScreen::toggleDebugMode(bool on)
{
    QPointer<SettingsScreen> self(this);
    debugMode_ = on;
    co_await SettingsService::setDebugMode(on);
    SmartLogger::enabled = on;
    if (on) {
        co_await SmartLogger::startNewSession();
        SmartLogger::info(QStringLiteral("System"), QStringLiteral("Debug Mode enabled from Settings"));
    }
    if (shown(self))
        Notice::show(self, on ? QStringLiteral("Debug Mode on. Exports may be slower while logging is active.")
                              : QStringLiteral("Debug Mode off."),
                     3000);
}

QCoro::Task<void> SettingsScreen::sendDebugReport()
{
    // There is no wait between this test and setting the flag, so two clicks cannot both get past
    // it.
    if (sendingDebug_)
        co_return;
    QPointer<SettingsScreen> self(this);
    // Set before rebuild(), which reads it to create the button disabled.
    sendingDebug_ = true;
    rebuild();
    try {
        const QStringList paths = SmartLogger::recentSessionPaths();
        if (paths.isEmpty()) {
            if (shown(self))
                Notice::show(self, QStringLiteral("No logs available yet"), 4000);
        } else {
            // "sessions" counts the paths found, including those debugReportText() could not open:
            // three paths with one unreadable give 3 here and two sections in the text.
            nlohmann::ordered_json body = {
                {"log_text", debugReportText(paths).toStdString()},
                {"diagnostics",
                 {{"result", "debug_report"},
                  {"projectName", "Debug Report"},
                  {"exportMethod", "linux"},
                  {"sessions", paths.size()}}},
            };
            auto post = ApiService::instance().post(QStringLiteral("diagnostic/export_log"), std::move(body));
            const auto reply = co_await post;
            // Only an accepted report may be marked sent: the next session deletes sent logs.
            if (AccountChrome::replyOk(reply)) {
                SmartLogger::markSent(paths);
                if (shown(self))
                    Notice::show(self, QStringLiteral("Debug report sent successfully"), 4000);
            } else if (shown(self)) {
                // The backend's own words come first; a reply without a message gets the general
                // wording for a refused request.
                const QString message = AccountChrome::replyMessage(reply);
                Notice::show(self,
                             message.isEmpty() ? NetworkErrorHandler::friendly(std::runtime_error("refused")) : message,
                             4000);
            }
        }
    } catch (const std::exception& e) {
        if (shown(self))
            Notice::show(self, NetworkErrorHandler::friendly(e), 4000);
    }
    // Reached after success, refusal, an empty log list and a caught exception alike, so the
    // button becomes usable again.
    if (self) {
        sendingDebug_ = false;
        rebuild();
    }
}

// Each arg() fills the lowest placeholder still left, so the calls must follow the order of the
// sentence. Counts of 2 reports, 1 summary, 0 dumps and 3 logs read "2 crash report(s), 1 native
// crash summary(ies), 0 native crash dump(s) and 3 console log(s)".
QString SettingsScreen::appLogQuestion(const AppLogSummary& s)
{
    return QStringLiteral("This sends to the support team: %1 crash report(s), %2 native crash summary(ies), "
                          "%3 native crash dump(s) and %4 console log(s) of this computer. Send them now?")
        .arg(s.crashReports)
        .arg(s.nativeSummaries)
        .arg(s.nativeDumps)
        .arg(s.consoleLogs);
}

QCoro::Task<void> SettingsScreen::sendAppLogs()
{
    if (sendingLogs_)
        co_return;
    QPointer<SettingsScreen> self(this);
    sendingLogs_ = true;
    rebuild();
    try {
        auto count = appLogUpload().summary();
        const AppLogSummary summary = co_await count;
        // Starts as true so that an empty summary skips the question and still reaches the notice:
        // a total of 0 leaves `accepted` at 0 and shows "No logs on this PC yet".
        bool agreed = true;
        if (summary.total() > 0 && self) {
            const QString question = appLogQuestion(summary);
            if (confirmAppLogs) {
                agreed = confirmAppLogs(question);
            } else {
                auto asking = ConfirmDialog::ask(this, QStringLiteral("Send App Logs"), question, QStringLiteral("Cancel"),
                                                 QStringLiteral("Send"));
                agreed = co_await asking;
                // If the page went away while the question was open, nothing is sent. The flag
                // needs no reset, since it went with the page.
                if (!self)
                    co_return;
            }
        }
        if (agreed) {
            int accepted = 0;
            if (summary.total() > 0) {
                auto send = appLogUpload().send();
                accepted = co_await send;
            }
            if (shown(self))
                Notice::show(self, accepted != 0 ? QStringLiteral("App logs sent") : QStringLiteral("No logs on this PC yet"),
                             4000);
        }
    } catch (const std::exception& e) {
        if (shown(self))
            Notice::show(self, NetworkErrorHandler::friendly(e), 4000);
    }
    // A declined question ends here too, without a notice, and gives the button back.
    if (self) {
        sendingLogs_ = false;
        rebuild();
    }
}
