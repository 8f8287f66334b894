// What the backend sees of every report, crash report and debug report operation.
#include "endpoint_test_support.h"

#include <QFile>

#include "app/services/network_failure.h"

using namespace endpointtest;

namespace {

using Q = QString;

// Adds nothing to EndpointFixture; it gives these cases a suite name of their own. The rows below
// call auth() from lambdas that don't capture the fixture, so auth() has to stay reachable without
// an object.
class ReportEndpoints : public EndpointFixture {};

// Each row gives a label, a call, the HTTP method, the path with its query, and the body expected
// on the wire. The GET rows carry an empty body text.
TEST_F(ReportEndpoints, RecordedRequests)
{
    // A path written with backslashes names the file after the last one.
    const QString windowsStyle = home.path("C:\\logs\\native_20260101_120000.dmp");
    {
        // On a POSIX system a backslash is an ordinary file name character, so this is one file
        // whose name contains them. The inner block closes it, which puts the bytes on disk before
        // sendCrashFile reads them.
        QFile f(windowsStyle);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("DUMP");
    }
    // Asked of the service instead of written out, so the expected bodies stay right when the
    // version number changes.
    const std::string version = ApiService::appVersion().toStdString();
    // The raw string stops just before the version and resumes after it: a version of 1.2 would
    // give "app_version":"1.2","kind":"app_crash". The version is inserted without escaping.
    const std::string crashJson = R"({"report":"R","error_msg":"E","platform":"linux","app_version":")" + version
                                  + R"(","kind":"app_crash"})";
    // A multipart body in the notation of the rows: fields as name=value and the file as
    // name@filename, joined by bars in sending order. The empty report is still sent, as
    // "report=". The rows take c_str() of this string and of crashJson, so both are named locals
    // that exist before the rows do.
    const std::string crashFile =
        "platform=linux|app_version=" + version + "|kind=native_dump|error_msg=E|report=|filename=native_20260101_120000.dmp"
        + "|attachment@native_20260101_120000.dmp";
    const Json logEntry{{"report_id", 5}, {"step", "upload"}, {"ok", true}};

    // Rows in pairs pin the optional arguments. reviewReport sends an empty comment, while
    // reviewRawReport leaves out whatever is nullopt. An empty debug search gives the same URL as
    // no search, and the space in "a b" becomes %20, not a plus sign.
    const std::vector<Row> rows = {
        {"createReport", [] { return auth().createReport(Q("clip.mp4")); }, "POST", "report/create",
         R"({"file_name":"clip.mp4"})"},
        {"getReportUploads", [] { return auth().getReportUploads(); }, "GET", "report/uploads", ""},
        {"reviewReport always sends comment", [] { return auth().reviewReport(Q("approve"), Q(""), 5, std::nullopt); },
         "POST", "report/review", R"({"id":5,"action":"approve","comment":""})"},
        {"reviewReport with URL", [] { return auth().reviewReport(Q("update"), Q("ok"), 5, Q("https://x/y")); }, "POST",
         "report/review", R"({"id":5,"action":"update","published_url":"https://x/y","comment":"ok"})"},
        {"deleteReportUploads default mode", [] { return auth().deleteReportUploads({1, 2}); }, "POST",
         "report/delete_uploads", R"({"ids":[1,2],"mode":"all"})"},
        {"deleteReportUploads drive only", [] { return auth().deleteReportUploads({1}, Q("drive_only")); }, "POST",
         "report/delete_uploads", R"({"ids":[1],"mode":"drive_only"})"},
        {"postReportLog sends the entry as given", [logEntry] { return auth().postReportLog(logEntry); }, "POST",
         "report/upload_log", R"({"report_id":5,"step":"upload","ok":true})"},
        {"createRawReport default kind", [] { return auth().createRawReport(Q("Flood")); }, "POST", "rawreport/create",
         R"({"title":"Flood","kind":"raw"})"},
        {"createRawReport project", [] { return auth().createRawReport(Q("Flood"), Q("project")); }, "POST",
         "rawreport/create", R"({"title":"Flood","kind":"project"})"},
        {"getRawReports", [] { return auth().getRawReports(); }, "GET", "rawreport/list", ""},
        {"reviewRawReport only an action",
         [] { return auth().reviewRawReport(Q("reject"), std::nullopt, std::nullopt, 8, std::nullopt); }, "POST",
         "rawreport/review", R"({"id":8,"action":"reject"})"},
        {"reviewRawReport with everything",
         [] { return auth().reviewRawReport(Q("approve"), Q("c"), 4, 8, Q("https://p")); }, "POST", "rawreport/review",
         R"({"id":8,"action":"approve","eta_hours":4,"published_url":"https://p","comment":"c"})"},
        {"deleteRawReports", [] { return auth().deleteRawReports({8}); }, "POST", "rawreport/delete", R"({"ids":[8]})"},
        {"postRawLog", [logEntry] { return auth().postRawLog(logEntry); }, "POST", "rawreport/log",
         R"({"report_id":5,"step":"upload","ok":true})"},

        {"sendCrashFile with a backslash path",
         [windowsStyle] { return auth().sendCrashFile(Q("E"), windowsStyle, Q("native_dump"), Q("")); }, "POST",
         "crash_report", crashFile.c_str()},
        {"sendCrashReport", [] { return auth().sendCrashReport(Q("E"), Q("R")); }, "POST", "crash_report",
         crashJson.c_str()},
        {"getCrashReports", [] { return auth().getCrashReports(3); }, "GET", "admin/crash_reports?page=3", ""},
        {"viewCrashReport", [] { return auth().viewCrashReport(12); }, "GET", "admin/crash_report_view/12", ""},
        {"deleteCrashReports", [] { return auth().deleteCrashReports({12, 13}); }, "POST",
         "admin/crash_reports_delete", R"({"mode":"ids","ids":[12,13]})"},
        {"deleteOldCrashReports", [] { return auth().deleteOldCrashReports(); }, "POST",
         "admin/crash_reports_delete_old", R"({"days":7})"},

        {"getDebugReports without search", [] { return auth().getDebugReports(2); }, "GET",
         "diagnostic/debug_reports?page=2", ""},
        {"getDebugReports empty search", [] { return auth().getDebugReports(2, Q("")); }, "GET",
         "diagnostic/debug_reports?page=2", ""},
        {"getDebugReports component-encoded", [] { return auth().getDebugReports(1, Q("a b")); }, "GET",
         "diagnostic/debug_reports?page=1&search=a%20b", ""},
        {"viewDebugReport", [] { return auth().viewDebugReport(6); }, "GET", "diagnostic/debug_report_view/6", ""},
        {"deleteDebugReports", [] { return auth().deleteDebugReports({6}); }, "POST",
         "diagnostic/debug_reports_delete", R"({"ids":[6]})"},
        {"deleteOldDebugReports", [] { return auth().deleteOldDebugReports(); }, "POST",
         "diagnostic/debug_reports_delete_old", R"({"days":7})"},
        {"deleteOldExportLogs", [] { return auth().deleteOldExportLogs(); }, "POST",
         "diagnostic/export_logs_delete_old", R"({"days":7})"},
    };
    expectRows(rows);

    // The attachment is the whole file.
    backend.clearRequests();
    // The list was cleared just before, so at(0) is this request and not the first row's. The
    // attachment is the last part, as in crashFile above, which is why parts.back() finds it.
    run(auth().sendCrashFile(Q("E"), windowsStyle, Q("native_dump"), Q("")));
    EXPECT_EQ(backend.requests().at(0).parts.back().content, "DUMP");
}

TEST_F(ReportEndpoints, AnUnreadableCrashFileFailsBeforeAnyRequest)
{
    // Nothing creates missing.txt, so opening it fails. The error has to arrive as NetworkFailure,
    // the same type a caller handles for a failed request.
    EXPECT_THROW(run(auth().sendCrashFile(Q("E"), home.path("missing.txt"), Q("other"), Q(""))), NetworkFailure);
    // The file is read before anything is sent, so no report without its attachment reaches the
    // backend.
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(ReportEndpoints, CrashAttachmentNeverFails)
{
    // Fake answers are registered under the full path, prefix included, while the rows above name
    // just the part after it.
    backend.on("GET", "/v19/index.php/admin/crash_report_attachment/4", FakeResponse::text("BIN", 200, "application/octet-stream"));
    backend.on("GET", "/v19/index.php/admin/crash_report_attachment/5",
               FakeResponse::json({{"status", false}, {"message", "gone"}}, 404));
    const BytesResult ok = run(auth().downloadCrashAttachment(4));
    // Stops the test here if there are no bytes, because the next line dereferences them.
    ASSERT_TRUE(ok.bytes);
    EXPECT_EQ(*ok.bytes, QByteArray("BIN"));
    const BytesResult refused = run(auth().downloadCrashAttachment(5));
    EXPECT_FALSE(refused.bytes);
    // The text is taken from the "message" field of the JSON answer. An absent error turns into an
    // empty string, which fails the comparison instead of throwing.
    EXPECT_EQ(refused.error.value_or(QString()), QStringLiteral("gone"));
    // The backend answered 404, yet status is 0 here, so a caller has to judge by bytes and error
    // and not by the status.
    EXPECT_EQ(refused.status, 0);
}

} // namespace
