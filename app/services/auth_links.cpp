// The outside-service endpoints of the session service: YouTube and Facebook
// connections and live broadcasts, the agency's Drive and its access tokens, the video
// call and the recorded voice samples. The backend brokers every outside sign-in.
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFileInfo>

#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/multipart_form.h"

using endpoint::api;
using endpoint::object;
using endpoint::postOne;
using endpoint::text;
using Json = AuthService::Json;

namespace {

// Hands on the client's task without being a coroutine itself, so nothing of its own waits for the
// reply. QLatin1String only wraps the pointer it is given; the callers here pass string literals,
// which live as long as the program.
QCoro::Task<Json> get(const char* path)
{
    return api().get(QLatin1String(path));
}

// Disconnects send an empty JSON object, never an empty body.
QCoro::Task<Json> postEmpty(const char* path)
{
    return api().post(QLatin1String(path), object());
}

} // namespace

QCoro::Task<Json> AuthService::youtubeConnectUrl()
{
    return get("youtube/connect_url");
}

QCoro::Task<Json> AuthService::youtubeStatus()
{
    return get("youtube/status");
}

// Without refresh the parameter is left out of the path; refresh=0 is not sent.
QCoro::Task<Json> AuthService::youtubeStream(bool refresh)
{
    return api().get(refresh ? QStringLiteral("youtube/stream?refresh=1") : QStringLiteral("youtube/stream"));
}

// The four texts share one type and stand in alphabetical order, not in the order of the form, so
// a swapped pair still compiles. Check each call against the names.
QCoro::Task<Json> AuthService::youtubeGoLive(const QString& description, const QString& privacy,
                                             const QString& thumbnailPath, const QString& title)
{
    MultipartForm form;
    form.field("title", title).field("description", description).field("privacy", privacy);
    // The thumbnail is optional. An empty path, a missing file or a directory leaves the part out
    // without an error, and the request still goes out with its three text fields.
    if (!thumbnailPath.isEmpty() && QFileInfo(thumbnailPath).isFile())
        form.fileIfGiven("thumbnail", endpoint::wholeFile(thumbnailPath));
    return form.send(QStringLiteral("youtube/go_live"));
}

QCoro::Task<Json> AuthService::youtubeDeleteLive(const QString& broadcastId)
{
    return postOne("youtube/delete_live", "broadcast_id", text(broadcastId));
}

QCoro::Task<Json> AuthService::youtubeDisconnect()
{
    return postEmpty("youtube/disconnect");
}

QCoro::Task<Json> AuthService::facebookConnectUrl()
{
    return get("facebook/connect_url");
}

QCoro::Task<Json> AuthService::facebookStatus()
{
    return get("facebook/status");
}

QCoro::Task<Json> AuthService::facebookTargets()
{
    return get("facebook/targets");
}

// All three keys are sent, an empty text included. The parameters are again plain texts in
// alphabetical order, while the body starts with the target.
QCoro::Task<Json> AuthService::facebookGoLive(const QString& description, const QString& targetId, const QString& title)
{
    Json body = object();
    body["target_id"] = text(targetId);
    body["title"] = text(title);
    body["description"] = text(description);
    return api().post(QStringLiteral("facebook/go_live"), std::move(body));
}

// The backend gets the video together with its target, so a caller has to keep both ids from the
// start of the broadcast until its end.
QCoro::Task<Json> AuthService::facebookEndLive(const QString& liveVideoId, const QString& targetId)
{
    Json body = object();
    body["live_video_id"] = text(liveVideoId);
    body["target_id"] = text(targetId);
    return api().post(QStringLiteral("facebook/end_live"), std::move(body));
}

QCoro::Task<Json> AuthService::facebookDisconnect()
{
    return postEmpty("facebook/disconnect");
}

QCoro::Task<Json> AuthService::driveConnectUrl()
{
    return get("agency/drive_connect_url");
}

QCoro::Task<Json> AuthService::driveStatus()
{
    return get("agency/drive_status");
}

QCoro::Task<Json> AuthService::driveDisconnect()
{
    return postEmpty("agency/drive_disconnect");
}

// Passes true as the second argument of the client's get, as the reporter call below does; the
// status and connect calls leave it at its default. Keep the two token calls alike.
QCoro::Task<Json> AuthService::driveAccessToken()
{
    return api().get(QStringLiteral("agency/drive_access_token"), true);
}

QCoro::Task<Json> AuthService::reporterDriveAccessToken()
{
    return api().get(QStringLiteral("reporter/drive_access_token"), true);
}

QCoro::Task<Json> AuthService::videocallStart()
{
    return get("videocall/start");
}

QCoro::Task<Json> AuthService::getTtsSamples()
{
    return get("tts_samples");
}

QCoro::Task<Json> AuthService::getAdminTtsSamples()
{
    return get("admin/tts_samples");
}

// Language, model, provider and voice are four neighbouring texts of one type; the field names
// below decide which is which on the wire. The form sends them in its own order, with the
// recording as the last part.
QCoro::Task<Json> AuthService::uploadTtsSample(const QString& filePath, const QString& language, const QString& model,
                                               const QString& provider, const QString& voice)
{
    const MultipartFileData sample = endpoint::wholeFile(filePath);
    MultipartForm form;
    form.field("provider", provider)
        .field("model", model)
        .field("language", language)
        .field("voice", voice)
        .fileIfGiven("file", sample);
    return form.send(QStringLiteral("admin/tts_sample_upload"));
}

// The id travels as a JSON number, unlike the broadcast id above, which is a text.
QCoro::Task<Json> AuthService::deleteTtsSample(qint64 id)
{
    return postOne("admin/tts_sample_delete", "id", id);
}
