// Crash reports: recording through the error hooks, pruning, uploading, the dialogs.
#include "endpoint_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <stdexcept>

#include "app/config/reseller_registry.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/crash_report_service.h"
#include "app/services/navigator_key.h"
#include "app/services/smart_logger.h"
#include "app/widgets/crash_report_dialog.h"
#include "app/widgets/export_error_popup.h"
#include "support/test_paths.h"

using namespace endpointtest;

namespace {

// Follows a crash from the moment an error is caught, through the file written in the crash
// folder, to the upload and the dialogs. Tests either record a crash or place files with time
// stamps in their names, then look at the folder, the parts the backend received and the open
// widgets. The recorder, the sender, the logger and the navigator are global, so the fixture
// undoes them after each test. A crash dialog appears only while a host window is attached;
// without one the report is just saved.
const std::string kCrashRoute = std::string(kPrefix) + "crash_report";

// Finds dialogs that have a parent too, since a dialog remains a top-level window. The order
// follows Qt's widget list, which promises none, so a caller expecting several has to tell them
// apart by content.
template <typename T>
std::vector<T*> openDialogs()
{
    std::vector<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            found.push_back(d);
    return found;
}

void closeAll()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w))
            w->close();
    // Runs the events that closing has posted while the host window still exists.
    QApplication::processEvents();
}

class CrashReportTest : public EndpointFixture {
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        host.resize(1000, 700);
        host.show();
        // The attached window becomes the parent of the crash dialog. The callback has nothing to
        // do in these tests.
        AuthService::navigatorKey().attach(&host, [](const QString&) {});
    }
    void TearDown() override
    {
        // Dialogs are closed first because they may be children of the host; after that the
        // navigator lets go of the window, before the member itself is destroyed.
        closeAll();
        AuthService::navigatorKey().detach();
        AppErrorHooks::setRecorder(nullptr);
        CrashReportService::setSenderForTesting(nullptr);
        SmartLogger::resetForTesting();
        EndpointFixture::TearDown();
    }
    static QString folder() { return CrashReportService::crashFolder(); }
    // The default content is one byte, not none, because empty files are skipped when logs are
    // sent.
    static void put(const QString& name, const QByteArray& bytes = "x")
    {
        QDir().mkpath(folder());
        QFile f(folder() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Lists files only, sorted so that a test can compare against a fixed list whatever order the
    // folder returns.
    static QStringList names()
    {
        QStringList list = QDir(folder()).entryList(QDir::Files);
        list.sort();
        return list;
    }
    // Saves a picture of the widget for people to look at. Nothing compares it with an earlier
    // one; the test checks only that it could be written. Pending events run first so that layout
    // and text changes are in the picture.
    QString save(QWidget* widget, const QString& name)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        QApplication::processEvents();
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
        return path;
    }

    QWidget host;
};

TEST_F(CrashReportTest, AnErrorInAGuardedTaskIsSavedLoggedAndShown)
{
    SmartLogger::enabled = true;
    run(SmartLogger::init());
    CrashReportService::installRecorder();
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is then
    // held in the task and raised inside runGuarded(); in a plain function it would escape while
    // the argument was still being built.
    AppErrorHooks::runGuarded([]() -> QCoro::Task<void> {
        throw std::runtime_error("boom");
        co_return;
    }());

    // There is no wait here, so the report has to be on disk by the time runGuarded() returns.
    const QStringList files = names();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^crash_\\d{8}_\\d{6}\\.txt$")).match(files[0]).hasMatch()) << files[0].toStdString();
    QFile file(folder() + QLatin1Char('/') + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const std::string_view display = ResellerRegistry::current().displayName;
    // Four header lines are followed by the eight compared below. The last of those is empty
    // because the text ends with a line break.
    ASSERT_EQ(lines.size(), 12) << lines.join(QLatin1Char('\n')).toStdString();
    // The display name is a string view, which need not end in a zero byte, so its length is
    // passed along.
    EXPECT_EQ(lines[0], QStringLiteral("=== %1 Crash Report ===").arg(QString::fromUtf8(display.data(), display.size())));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Time: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")).match(lines[1]).hasMatch());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Platform: linux ")));
    EXPECT_EQ(lines[3], QStringLiteral("Qt: ") + QString::fromLatin1(qVersion()));
    EXPECT_EQ(lines.mid(4), (QStringList{"Context: ZoneGuard", "", "--- Error ---", "boom", "", "--- Stack Trace ---",
                                         "(no stack trace)", ""}));

    EXPECT_TRUE(SmartLogger::currentPath().endsWith(QStringLiteral("_crash.json")));
    const auto dialogs = openDialogs<CrashReportDialog>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->parentWidget(), &host);
    EXPECT_EQ(dialogs[0]->findChild<QLabel*>(QStringLiteral("crashSummary"))->text(), QStringLiteral("boom"));
}

TEST_F(CrashReportTest, SecondCrashInTheSameSecondKeepsBoth)
{
    // The same fixed time is used twice, so the second name would collide with the first; it gets
    // "_2" appended instead of overwriting it.
    const QDateTime at(QDate(2026, 4, 1), QTime(8, 5, 9));
    EXPECT_TRUE(CrashReportService::saveToFile(QStringLiteral("one"), at).endsWith(QStringLiteral("crash_20260401_080509.txt")));
    EXPECT_TRUE(CrashReportService::saveToFile(QStringLiteral("two"), at).endsWith(QStringLiteral("crash_20260401_080509_2.txt")));
    // Both are found, so the appended number does not keep a file from being recognised as a log.
    EXPECT_EQ(CrashReportService::recentSessionFiles(folder()).size(), 2);
}

TEST_F(CrashReportTest, WithoutANavigatorTheReportIsOnlySaved)
{
    // Undoes the attachment made in SetUp(), as if the crash came before any window was ready.
    AuthService::navigatorKey().detach();
    run(CrashReportService::recordCrash(QStringLiteral("early"), QString(), QStringLiteral("ZoneGuard")));
    EXPECT_EQ(names().size(), 1);
    EXPECT_TRUE(openDialogs<CrashReportDialog>().empty());
}

TEST_F(CrashReportTest, PruningKeepsTheFiveNewestStampGroups)
{
    // With seven stamps and five kept, the groups of 1 and 2 January go and those from 3 January
    // on stay.
    const QStringList stamps{"20260101_000001", "20260102_000001", "20260103_000001", "20260104_000001",
                             "20260105_000001", "20260106_000001", "20260107_000001"};
    for (const QString& s : stamps)
        put(QStringLiteral("stderr_") + s + QStringLiteral(".log"));
    // These share their stamp with a stderr log and count as one group with it. If files were
    // counted instead, they would push out newer logs. The dump of 2 January goes together with
    // its group.
    put(QStringLiteral("native_20260103_000001.dmp"));
    put(QStringLiteral("native_20260103_000001.txt"));
    put(QStringLiteral("native_20260102_000001.dmp"));
    put(QStringLiteral("stderr_20260104_000001.log.sent"), "");
    // A file without a stamp belongs to no group, and it is missing from the expected names:
    // pruning removes it.
    put(QStringLiteral("readme.txt"));
    QDir().mkpath(folder() + QStringLiteral("/sub_20200101_000000"));
    run(CrashReportService::pruneLocalLogs());
    EXPECT_EQ(names(), (QStringList{"native_20260103_000001.dmp", "native_20260103_000001.txt",
                                    "stderr_20260103_000001.log", "stderr_20260104_000001.log",
                                    "stderr_20260104_000001.log.sent", "stderr_20260105_000001.log",
                                    "stderr_20260106_000001.log", "stderr_20260107_000001.log"}));
    EXPECT_TRUE(QDir(folder() + QStringLiteral("/sub_20200101_000000")).exists()) << "folders are left alone";
}

TEST_F(CrashReportTest, SendRecentLogs)
{
    EXPECT_EQ(run(CrashReportService::sendRecentLogs()), 0) << "no folder";
    put(QStringLiteral("stderr_20260101_000001.log"), "");
    EXPECT_EQ(run(CrashReportService::sendRecentLogs()), 0) << "only empty files";
    EXPECT_EQ(backend.requestCount(), 0u);

    // The header, the time and the section marker are passed over when the error line is picked,
    // so "bad thing" becomes error_msg.
    put(QStringLiteral("crash_20260102_000001.txt"), "=== X Crash Report ===\nTime: t\n\n--- Error ---\nbad thing\n");
    put(QStringLiteral("native_20260103_000001.dmp"), "DMP");
    // Only the dump is refused. It has the newest stamp and goes first, so the older text file
    // arrives only if a refusal does not end the run.
    backend.onHandler("POST", kCrashRoute, [](const RecordedRequest& r) {
        for (const auto& p : r.parts)
            if (p.name == "kind" && p.content == "native_dump")
                return FakeResponse::json({{"status", false}, {"message", "too big"}});
        return FakeResponse::json({{"status", true}});
    });
    EXPECT_EQ(run(CrashReportService::sendRecentLogs()), 1) << "one accepted, one refused, nothing raised";
    const auto first = backend.requests();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].parts.back().filename, "native_20260103_000001.dmp") << "newest group first";
    // In "report====" the first sign separates name and value; the other three begin the report
    // text itself.
    EXPECT_EQ(partsOf(first[1]), "platform=linux|app_version=" + ApiService::appVersion().toStdString()
                                     + "|kind=app_crash|error_msg=bad thing|report==== X Crash Report ===\nTime: t\n\n"
                                       "--- Error ---\nbad thing\n|filename=crash_20260102_000001.txt"
                                       "|attachment@crash_20260102_000001.txt");
    // The ".sent" file beside a log marks it as delivered. The refused dump gets none and is
    // therefore tried again.
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/crash_20260102_000001.txt.sent")));

    // A second press sends only what was refused; when everything fails it raises.
    backend.clearRequests();
    // Only the dump is left, and it is refused again. Nothing accepted out of something tried
    // raises an error, whereas having nothing to send returned 0 above.
    EXPECT_THROW(run(CrashReportService::sendRecentLogs()), std::exception);
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].parts.back().filename, "native_20260103_000001.dmp");
}

TEST_F(CrashReportTest, ALongLogIsCutInTheReportButAttachedWhole)
{
    // "first line" and its line break take 11 bytes, so the filler brings the log to exactly
    // 250,000. The report text is limited to 200,000, while the attachment keeps the full length.
    const QByteArray log = QByteArray("first line\n") + QByteArray(250'000 - 11, 'y');
    put(QStringLiteral("stdout_20260101_000001.log"), log);
    EXPECT_EQ(run(CrashReportService::sendRecentLogs()), 1);
    std::map<std::string, std::string> parts;
    const auto seen = backend.requests();
    ASSERT_EQ(seen.size(), 1u);
    for (const auto& p : seen[0].parts)
        parts[p.name] = p.content;
    EXPECT_EQ(parts["report"].size(), 200'000u);
    EXPECT_EQ(parts["error_msg"], "first line");
    EXPECT_EQ(parts["kind"], "native_stdout");
    EXPECT_EQ(parts["attachment"], log.toStdString());
}

TEST(CrashReportText, FirstErrorLineAndKinds)
{
    EXPECT_EQ(CrashReportService::firstErrorLine(QString()), QString());
    // The title, the time and the build time are skipped, and the blanks around the line that
    // remains are trimmed.
    EXPECT_EQ(CrashReportService::firstErrorLine(QStringLiteral(
                  "=== Native Crash Report ===\nTime: 1\nBuildTime: 2\n  Kind: SIGSEGV  \nmore")),
              QStringLiteral("Kind: SIGSEGV"));
    // With neither an error nor a stack, the placeholder in the stack section is the first line
    // that counts.
    const QString empty = CrashReportService::buildReport(QString(), QString(), QStringLiteral("c"), QDateTime::currentDateTime());
    EXPECT_EQ(CrashReportService::firstErrorLine(empty), QStringLiteral("(no stack trace)"));
    EXPECT_EQ(CrashReportDialog::summaryOf(empty), QStringLiteral("(no stack trace)"));
    // A title and a rule hold no usable line, so the dialog falls back to a fixed sentence.
    EXPECT_EQ(CrashReportDialog::summaryOf(QStringLiteral("=== X ===\n---\n")), QStringLiteral("Unknown error"));
    EXPECT_EQ(CrashReportService::firstErrorLine(QString(600, QLatin1Char('e'))).size(), 500);

    // Prefix and extension both decide. "crash_" with ".log" and "native_" with ".log" match no
    // pair and become "other".
    const std::pair<const char*, const char*> kinds[] = {
        {"native_20260101_000001.dmp", "native_dump"}, {"native_20260101_000001.txt", "native_summary"},
        {"stderr_20260101_000001.log", "native_stderr"}, {"stdout_20260101_000001.log", "native_stdout"},
        {"crash_20260101_000001.txt", "app_crash"},     {"crash_20260101_000001.log", "other"},
        {"native_20260101_000001.log", "other"}};
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(CrashReportService::kindForFile(QString::fromLatin1(name)), QString::fromLatin1(kind)) << name;
}

// The dialog through idle, sending, sent and failed, against the fake backend.
TEST_F(CrashReportTest, CrashDialogStates)
{
    const QString report = CrashReportService::buildReport(
        QStringLiteral("std::out_of_range: vector::_M_range_check: __n (which is 7) >= this->size() (which is 3)"),
        QStringLiteral("#0 ProjectModel::stepAt(int)\n#1 EditorScreen::openStep(int)\n#2 QWidget::event"),
        QStringLiteral("ZoneGuard"), QDateTime(QDate(2026, 4, 1), QTime(8, 5, 9, 120)));
    // The reply is held back for 600 ms so that the sending state lasts long enough to be checked
    // and pictured.
    backend.on("POST", kCrashRoute, [] {
        FakeResponse slow = FakeResponse::json({{"status", true}});
        slow.delayMs = 600;
        return slow;
    }());

    for (const bool accepted : {true, false}) {
        auto* dialog = new CrashReportDialog(report, CrashReportService::dialogSender(), &host);
        // The dialog deletes itself when it closes, so the pointer must not be used after the
        // dismiss click, and each round creates a new one.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        QTest::qWait(50);
        EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Report saved on this device."));
        if (accepted)
            save(dialog, QStringLiteral("crash_dialog_idle"));
        // Replaces the slow reply with a quick refusal. The sending state is checked in the first
        // round only, where the delay holds it open.
        if (!accepted)
            backend.on("POST", kCrashRoute, FakeResponse::json({{"status", false}, {"message", "no"}}));
        dialog->sendButton()->click();
        if (accepted) {
            EXPECT_TRUE(dialog->isSending());
            EXPECT_FALSE(dialog->sendButton()->isEnabled());
            EXPECT_EQ(dialog->sendButton()->text().trimmed(), QStringLiteral("Sending..."));
            save(dialog, QStringLiteral("crash_dialog_sending"));
        }
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isSending(); }, 5000));
        if (accepted) {
            EXPECT_TRUE(dialog->isSent());
            EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Sent to admin. Thank you!"));
            EXPECT_TRUE(dialog->sendButton()->isHidden());
            save(dialog, QStringLiteral("crash_dialog_sent"));
        } else {
            EXPECT_FALSE(dialog->isSent());
            EXPECT_EQ(dialog->statusLabel()->text(), CrashReportDialog::failureSentence());
            EXPECT_TRUE(dialog->sendButton()->isVisible());
            save(dialog, QStringLiteral("crash_dialog_failed"));
        }
        // The dialog posts its report as JSON, unlike sendRecentLogs(), which sends form parts
        // with an attachment. The last request is the one made in this round.
        const auto sent = backend.requestsTo(kCrashRoute).back().json();
        EXPECT_EQ(sent["kind"], "app_crash");
        EXPECT_EQ(sent["error_msg"], "std::out_of_range: vector::_M_range_check: __n (which is 7) >= this->size() (which is 3)");
        dialog->dismissButton()->click();
        QApplication::processEvents();
    }
}

TEST_F(CrashReportTest, ExportFailedPopups)
{
    CrashReportService::showErrorPopup(QStringLiteral("EXPORT_FAILED: encoder refused frame 412\nffmpeg: Invalid argument"));
    CrashReportService::showErrorPopup(QStringLiteral("second"));
    QApplication::processEvents();
    auto popups = openDialogs<ExportErrorPopup>();
    ASSERT_EQ(popups.size(), 2u);
    auto detailOf = [](ExportErrorPopup* p) {
        return p->findChild<QPlainTextEdit*>(QStringLiteral("exportErrorDetails"))->toPlainText();
    };
    // The popups come in no fixed order, so the first is recognised by the start of its text.
    ExportErrorPopup* first = detailOf(popups[0]).startsWith(QStringLiteral("EXPORT")) ? popups[0] : popups[1];
    ExportErrorPopup* other = first == popups[0] ? popups[1] : popups[0];
    EXPECT_EQ(first->detailsButton()->text(), QStringLiteral("Show details"));
    first->detailsButton()->click();
    EXPECT_TRUE(first->detailsShown());
    EXPECT_FALSE(other->detailsShown()) << "each popup has its own toggle";
    EXPECT_EQ(first->detailsButton()->text(), QStringLiteral("Hide details"));
    // Closing one popup must leave the other open, with its details still showing for the picture.
    other->okButton()->click();
    save(first, QStringLiteral("export_failed_details"));
    QApplication::processEvents();
    EXPECT_EQ(openDialogs<ExportErrorPopup>().size(), 1u);
}

} // namespace
