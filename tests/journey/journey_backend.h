#pragma once
// The backend the journey walks against, on 127.0.0.1: one account per role (each signs
// in with its own password and gets a token of its own; "me" answers only issued
// tokens), a small catalogue whose graphics clips and thumbnails ffmpeg makes at start,
// the export summary, the upload queue's calls and a Drive for its files.

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>

#include "app/upload_queue/upload_queue_support.h"
#include "support/fake_backend.h"
#include "support/fake_drive.h"
#include "support/ffmpeg_tool.h"
#include "support/test_files.h"

namespace journey {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeDrive;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

inline std::string journeyApi(const std::string& path) { return "/v19/index.php/" + path; }

struct Account {
    std::string id;
    std::string password;
    Json user;
};

// Template ids of the catalogue.
constexpr int kStormTemplate = 301;
constexpr int kBulletinTemplate = 302;

class JourneyBackend {
public:
    // `mediaDir`: where the graphics clips are made.
    bool start(const QString& mediaDir)
    {
        addAccounts();
        if (!makeCatalogue(mediaDir))
            return false;
        routeAccounts();
        routeCatalogue();
        server.on("POST", journeyApi("diagnostic/export_log"), FakeResponse::json({{"status", true}}));
        server.on("GET", journeyApi("auth/device_check"), FakeResponse::json({{"status", true}, {"active", true}}));
        uploadtest::routeQueueBackend(server);
        return server.start() && drive.start();
    }

    const Account& account(const std::string& role) const { return accounts_.at(role); }
    std::string baseUrl() const { return server.baseUrl(); }
    // Reports the upload queue logged, of either kind.
    size_t reportsCreated() const
    {
        return server.requestsTo(journeyApi("report/create")).size() + server.requestsTo(journeyApi("rawreport/create")).size();
    }

    FakeBackend server;
    FakeDrive drive{uploadtest::kQueueToken};

private:
    void addAccounts()
    {
        const auto add = [this](const std::string& role, const std::string& type, long long id, const std::string& name) {
            Json user{{"id", id}, {"name", name}, {"email", role + "@demo.local"}, {"user_type", type},
                      {"role", role == "admin" ? "admin" : "user"}, {"parent_agency_id", 7}, {"agency_blocked", false},
                      {"can_export_video", true}};
            // The agency fixes the station logo of its own users.
            if (type == "agency" || type == "reporter")
                user["agency_logo_path"] = "files/station_logo.png";
            accounts_[role] = Account{role, role + "-pass", user};
        };
        add("reporter", "reporter", 41, "Asha Reporter");
        add("agency", "agency", 7, "Valley News Agency");
        add("admin", "user", 1, "Site Admin");
    }

    void routeAccounts()
    {
        server.onHandler("POST", journeyApi("auth/login"), [this](const RecordedRequest& r) {
            const Json body = r.json();
            const std::string id = body.is_object() ? body.value("email", "") : r.param("email");
            const std::string password = body.is_object() ? body.value("password", "") : r.param("password");
            std::lock_guard lock(mutex_);
            auto it = accounts_.find(id);
            if (it == accounts_.end() || it->second.password != password)
                return FakeResponse::json({{"status", false}, {"message", "Invalid credentials"}});
            const std::string token = "tok-" + id + "-" + std::to_string(++issued_);
            tokens_[token] = id;
            return FakeResponse::json({{"status", true}, {"token", token}, {"user", it->second.user}});
        });
        server.onHandler("GET", journeyApi("auth/me"), [this](const RecordedRequest& r) {
            const std::string auth = r.header("authorization");
            const std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
            std::lock_guard lock(mutex_);
            auto it = tokens_.find(token);
            if (it == tokens_.end())
                return FakeResponse::json({{"status", false}, {"message", "Unauthenticated"}}, 401);
            return FakeResponse::json({{"status", true}, {"user", accounts_.at(it->second).user}});
        });
    }

    static std::string thumbPng(QColor colour)
    {
        QImage img(160, 90, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes.toStdString();
    }

    // A 1280 x 720 news template: a clip box over the top and a headline under it, over a
    // graphics clip.
    static Json templateRecord(int id, const std::string& name)
    {
        const Json body = {{"name", name},
                           {"width", 1280},
                           {"height", 720},
                           {"isvideo", "true"},
                           {"input", Json::array({Json{{"type", "video"}, {"diplayname", "Main clip"},
                                                       {"postions", {{"x", 0}, {"y", 0}, {"w", 1280}, {"h", 540}}}},
                                                  Json{{"type", "textinput"}, {"diplayname", "Headline"}, {"texttype", "single"},
                                                       {"postions", {{"x", 80}, {"y", 570}, {"w", 1120}, {"h", 110}}}}})},
                           {"wipeinfo", {{"videotime", 4}}}};
        const std::string key = "t" + std::to_string(id);
        return Json{{"id", id},
                    {"name", name},
                    {"image_path", "thumbs/" + key + ".png"},
                    {"gfx_mp4", "gfx/" + key + ".mp4"},
                    {"subcategory_id", 12},
                    {"subcategory_name", "Weather"},
                    {"template_json", body.dump()}};
    }

    bool makeCatalogue(const QString& mediaDir)
    {
        QDir().mkpath(mediaDir);
        templates_ = Json::array({templateRecord(kStormTemplate, "Storm warning"), templateRecord(kBulletinTemplate, "Agency bulletin")});
        const QColor colours[] = {QColor(0x15, 0x65, 0xC0), QColor(0xC6, 0x28, 0x28)};
        for (int i = 0; i < 2; ++i) {
            const std::string key = "t" + std::to_string(kStormTemplate + i);
            const QString clip = mediaDir + QStringLiteral("/gfx_%1.mp4").arg(QString::fromStdString(key));
            // A dark field with a deep blue band under the headline, 2 s.
            if (!testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=0x101820:s=640x360:r=25:d=2", "-vf",
                                      "drawbox=y=ih*0.78:w=iw:h=ih*0.2:color=0x0D47A1@1:t=fill", "-c:v", "libx264", "-preset",
                                      "ultrafast", "-pix_fmt", "yuv420p", clip}))
                return false;
            server.on("GET", "/gfx/" + key + ".mp4", FakeResponse::bytes(testsupport::readFile(clip).toStdString(), "video/mp4"));
            server.on("GET", "/thumbs/" + key + ".png", FakeResponse::bytes(thumbPng(colours[i]), "image/png"));
        }
        const QString logo = mediaDir + QStringLiteral("/station_logo.png");
        if (!testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=0xFFC107:s=200x80,format=rgba,drawbox=x=20:y=20:w=160:h=40:color=0x1565C0:t=fill",
                                  "-frames:v", "1", logo}))
            return false;
        server.on("GET", "/files/station_logo.png", FakeResponse::bytes(testsupport::readFile(logo).toStdString(), "image/png"));
        const Json weather{{"id", 12}, {"name", "Weather"}, {"keywords", "storm rain"}, {"template_count", 2},
                           {"image_path", "thumbs/t301.png"}};
        categories_ = Json::array({Json{{"id", 1}, {"name", "News"}, {"image_path", "thumbs/t301.png"},
                                        {"subcategories", Json::array({weather})}}});
        return true;
    }

    static bool containsFolded(std::string text, std::string needle)
    {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : needle)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text.find(needle) != std::string::npos;
    }

    void routeCatalogue()
    {
        const auto ok = [](Json body) {
            body["status"] = true;
            return FakeResponse::json(body);
        };
        server.on("GET", journeyApi("content_version"),
                  ok({{"templates_updated", "1"}, {"categories_updated", "1"}, {"subcategories_updated", "1"}}));
        server.on("GET", journeyApi("categories"), ok({{"categories", categories_}}));
        server.on("GET", journeyApi("home_data"), ok({{"categories", categories_}, {"recent_templates", templates_}}));
        server.on("GET", journeyApi("templates_by_category"), ok({{"templates", templates_}}));
        server.on("GET", journeyApi("templates_by_subcategory"), ok({{"templates", templates_}}));
        server.on("GET", journeyApi("free_templates"), ok({{"templates", Json::array()}}));
        server.on("GET", journeyApi("my_templates"), ok({{"templates", Json::array()}}));
        // The administrator's graphics report: every template, none linked yet.
        server.on("GET", journeyApi("admin/gfx_mp4_scan"),
                  ok({{"templates", templates_}, {"total", templates_.size()}, {"pages", 1},
                      {"totals", {{"with_colour_clip", 0}, {"linked", 0}, {"pending", templates_.size()}, {"mode_total", templates_.size()}}}}));
        server.onHandler("GET", journeyApi("search"), [this, ok](const RecordedRequest& r) {
            Json found = Json::array();
            for (const Json& t : templates_)
                if (containsFolded(t["name"].get<std::string>(), r.param("q")))
                    found.push_back(t);
            return ok({{"categories", Json::array()}, {"subcategories", Json::array()}, {"templates", found}});
        });
    }

    std::map<std::string, Account> accounts_;
    std::map<std::string, std::string> tokens_; // issued token -> account
    int issued_ = 0;
    Json templates_;
    Json categories_;
    mutable std::mutex mutex_;
};

} // namespace journey
