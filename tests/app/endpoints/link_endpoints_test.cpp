// What the backend sees of the outside-service operations; the Drive token calls keep
// the session on a 401.
#include "endpoint_test_support.h"

#include <QFile>

using namespace endpointtest;

namespace {

using Q = QString;

class LinkEndpoints : public EndpointFixture {};

TEST_F(LinkEndpoints, RecordedRequests)
{
    const QString thumb = home.path("shots\\thumb.jpg");
    const QString sample = home.path("voice.wav");
    for (const QString& path : {thumb, sample}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("IMG");
    }
    const QString missing = home.path("gone.jpg");

    const std::vector<Row> rows = {
        {"youtubeConnectUrl", [] { return auth().youtubeConnectUrl(); }, "GET", "youtube/connect_url", ""},
        {"youtubeStatus", [] { return auth().youtubeStatus(); }, "GET", "youtube/status", ""},
        {"youtubeStream", [] { return auth().youtubeStream(); }, "GET", "youtube/stream", ""},
        {"youtubeStream refreshed", [] { return auth().youtubeStream(true); }, "GET", "youtube/stream?refresh=1", ""},
        {"youtubeGoLive with thumbnail", [thumb] { return auth().youtubeGoLive(Q("d"), Q("unlisted"), thumb, Q("t")); },
         "POST", "youtube/go_live", "title=t|description=d|privacy=unlisted|thumbnail@thumb.jpg"},
        {"youtubeGoLive empty thumbnail", [] { return auth().youtubeGoLive(Q("d"), Q("public"), Q(""), Q("t")); },
         "POST", "youtube/go_live", "title=t|description=d|privacy=public"},
        {"youtubeGoLive missing thumbnail", [missing] { return auth().youtubeGoLive(Q("d"), Q("public"), missing, Q("t")); },
         "POST", "youtube/go_live", "title=t|description=d|privacy=public"},
        {"youtubeDeleteLive", [] { return auth().youtubeDeleteLive(Q("b1")); }, "POST", "youtube/delete_live",
         R"({"broadcast_id":"b1"})"},
        {"youtubeDisconnect", [] { return auth().youtubeDisconnect(); }, "POST", "youtube/disconnect", "{}"},
        {"facebookConnectUrl", [] { return auth().facebookConnectUrl(); }, "GET", "facebook/connect_url", ""},
        {"facebookStatus", [] { return auth().facebookStatus(); }, "GET", "facebook/status", ""},
        {"facebookTargets", [] { return auth().facebookTargets(); }, "GET", "facebook/targets", ""},
        {"facebookGoLive", [] { return auth().facebookGoLive(Q("d"), Q("p9"), Q("t")); }, "POST", "facebook/go_live",
         R"({"target_id":"p9","title":"t","description":"d"})"},
        {"facebookEndLive", [] { return auth().facebookEndLive(Q("v1"), Q("p9")); }, "POST", "facebook/end_live",
         R"({"live_video_id":"v1","target_id":"p9"})"},
        {"facebookDisconnect", [] { return auth().facebookDisconnect(); }, "POST", "facebook/disconnect", "{}"},
        {"driveConnectUrl", [] { return auth().driveConnectUrl(); }, "GET", "agency/drive_connect_url", ""},
        {"driveStatus", [] { return auth().driveStatus(); }, "GET", "agency/drive_status", ""},
        {"driveDisconnect", [] { return auth().driveDisconnect(); }, "POST", "agency/drive_disconnect", "{}"},
        {"driveAccessToken", [] { return auth().driveAccessToken(); }, "GET", "agency/drive_access_token", ""},
        {"reporterDriveAccessToken", [] { return auth().reporterDriveAccessToken(); }, "GET",
         "reporter/drive_access_token", ""},
        {"videocallStart", [] { return auth().videocallStart(); }, "GET", "videocall/start", ""},
        {"getTtsSamples", [] { return auth().getTtsSamples(); }, "GET", "tts_samples", ""},
        {"getAdminTtsSamples", [] { return auth().getAdminTtsSamples(); }, "GET", "admin/tts_samples", ""},
        {"uploadTtsSample",
         [sample] { return auth().uploadTtsSample(sample, Q("hi-IN"), Q("m1"), Q("gemini"), Q("Kore")); }, "POST",
         "admin/tts_sample_upload", "provider=gemini|model=m1|language=hi-IN|voice=Kore|file@voice.wav"},
        {"deleteTtsSample", [] { return auth().deleteTtsSample(4); }, "POST", "admin/tts_sample_delete", R"({"id":4})"},
    };
    expectRows(rows);
}

TEST_F(LinkEndpoints, DriveTokenCallsKeepTheSessionOnA401)
{
    int signOuts = 0;
    auth().addSignOutHook([&signOuts] { ++signOuts; });
    ApiService::instance().setToken(Q("tok"));
    for (const char* path : {"agency/drive_access_token", "reporter/drive_access_token"})
        backend.on("GET", std::string(kPrefix) + path,
                   FakeResponse::json({{"status", false}, {"message", "Drive not linked"}}, 401));
    EXPECT_EQ(run(auth().driveAccessToken())["message"], "Drive not linked");
    EXPECT_EQ(run(auth().reporterDriveAccessToken())["message"], "Drive not linked");
    QCoreApplication::processEvents();
    EXPECT_EQ(ApiService::instance().token().value_or(Q()), Q("tok"));
    EXPECT_EQ(signOuts, 0);
}

TEST_F(LinkEndpoints, AnUnreadableSampleFailsBeforeAnyRequest)
{
    EXPECT_THROW(run(auth().uploadTtsSample(home.path("none.wav"), Q("en"), Q("m"), Q("groq"), Q("v"))), std::exception);
    EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(LinkEndpoints, TheStreamKeyIsPrintedMasked)
{
    backend.on("GET", std::string(kPrefix) + "youtube/stream",
               FakeResponse::json({{"status", true}, {"ingest_url", "rtmp://a"}, {"stream_key", "abcd-efgh-live"}}));
    EXPECT_EQ(run(auth().youtubeStream())["stream_key"], "abcd-efgh-live");
    EXPECT_FALSE(console.join(QLatin1Char('\n')).contains(Q("abcd-efgh-live")));
}

} // namespace
