// demo_backend: a backend to try the application by hand, on 127.0.0.1 only.
//
//   demo_backend <port> [user type: user | reporter | agency]
//
// Any e-mail and password sign in. The catalogue (four categories, their templates, free
// templates, events, featured subcategories, own frames) is made at start, with
// thumbnails drawn at run time. Start the application with
// TARNWICK_BACKEND_URL=http://127.0.0.1:<port>.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "support/fake_backend.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using Json = nlohmann::ordered_json;

namespace {

const std::string kApi = "/v19/index.php/";
volatile std::sig_atomic_t stopRequested = 0;

struct Size {
    int w, h;
};

std::string drawThumb(const std::string& title, Size size, QColor colour)
{
    const double scale = 320.0 / std::max(size.w, size.h);
    QImage img(int(size.w * scale), int(size.h * scale), QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, img.width(), img.height());
    g.setColorAt(0, colour);
    g.setColorAt(1, colour.darker(180));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(0, img.height() * 3 / 4, img.width(), img.height() / 6), QColor(255, 255, 255, 220));
    QFont f;
    f.setPixelSize(std::max(12, img.height() / 12));
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour.darker(200));
    p.drawText(QRect(8, img.height() * 3 / 4, img.width() - 16, img.height() / 6), Qt::AlignCenter,
               QString::fromStdString(title));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

Json templateBody(const std::string& name, Size size)
{
    const auto box = [](double x, double y, double w, double h) { return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; };
    return Json{{"name", name},
                {"width", size.w},
                {"height", size.h},
                {"isvideo", "false"},
                {"input", Json::array({Json{{"type", "video"}, {"diplayname", "Main clip"},
                                            {"postions", box(0, 0, size.w, size.h * 0.78)}},
                                       Json{{"type", "textinput"}, {"diplayname", "Headline"}, {"texttype", "single"},
                                            {"postions", box(size.w * 0.05, size.h * 0.8, size.w * 0.9, size.h * 0.11)},
                                            {"texttime", Json{{"intime", 500}, {"staytime", 3000}}}}})},
                {"wipeinfo", Json{{"videotime", 5}}}};
}

class DemoCatalogue {
public:
    explicit DemoCatalogue(std::string userType) : userType_(std::move(userType)) { build(); }

    void install(FakeBackend& backend)
    {
        const auto ok = [](Json body) {
            body["status"] = true;
            return FakeResponse::json(body);
        };
        const Json user{{"id", 7}, {"name", "Demo " + userType_}, {"email", "demo@example.com"},
                        {"user_type", userType_}, {"parent_agency_id", 7}, {"agency_frame_limit", 15}};
        backend.on("POST", kApi + "auth/login", ok({{"token", "demo-token"}, {"user", user}}));
        backend.on("GET", kApi + "auth/me", ok({{"user", user}}));
        backend.on("GET", kApi + "auth/device_check", ok({}));
        backend.on("GET", kApi + "content_version",
                   ok({{"templates_updated", "1"}, {"categories_updated", "1"}, {"subcategories_updated", "1"}}));
        backend.on("GET", kApi + "categories", ok({{"categories", categories_}}));
        backend.on("GET", kApi + "free_templates", ok({{"templates", free_}}));
        backend.on("GET", kApi + "my_templates", ok({{"templates", frames_}}));
        backend.on("GET", kApi + "home_data", ok(homeData()));
        backend.onHandler("GET", kApi + "templates_by_category", [this, ok](const RecordedRequest& r) {
            return ok({{"templates", byCategory(std::atoll(r.param("category_id").c_str()))}});
        });
        backend.onHandler("GET", kApi + "category_check", [this, ok](const RecordedRequest& r) {
            const Json list = byCategory(std::atoll(r.param("category_id").c_str()));
            return ok({{"template_count", list.size()}, {"latest_update", "1"}});
        });
        backend.onHandler("GET", kApi + "templates_by_subcategory", [this, ok](const RecordedRequest& r) {
            return ok({{"templates", bySubcategory(std::atoll(r.param("subcategory_id").c_str()))}});
        });
        backend.onHandler("GET", kApi + "search", [this, ok](const RecordedRequest& r) { return ok(search(r.param("q"))); });
        backend.onHandler("POST", kApi + "agency/frame_delete", [this, ok](const RecordedRequest& r) {
            std::lock_guard lock(mutex_);
            const std::string id = r.json().value("template_id", Json()).dump();
            Json kept = Json::array();
            for (const Json& f : frames_)
                if (f["id"].dump() != id && f["id"].dump() != r.param("template_id"))
                    kept.push_back(f);
            frames_ = kept;
            return ok({{"message", "Frame deleted"}});
        });
        backend.on("POST", kApi + "agency/content_toggle", ok({}));
        backend.on("GET", kApi + "reseller/public_info",
                   ok({{"reseller", Json{{"reseller_mobile", "+91 98 7654-3210"}, {"reseller_whatsapp", "+91 98765 43210"}}}}));
        backend.onHandler("GET", "/thumbs/*", [this](const RecordedRequest& r) {
            auto it = files_.find(r.path.substr(1));
            return it == files_.end() ? FakeResponse::text("missing", 404) : FakeResponse::bytes(it->second, "image/png");
        });
    }

private:
    Json makeTemplate(long long id, const std::string& name, Size size, long long subId, const std::string& subName)
    {
        static const QColor palette[] = {QColor(0x15, 0x65, 0xC0), QColor(0xC6, 0x28, 0x28), QColor(0x2E, 0x7D, 0x32),
                                         QColor(0x6A, 0x1B, 0x9A), QColor(0xEF, 0x6C, 0x00), QColor(0x00, 0x83, 0x8F)};
        const std::string path = "thumbs/t" + std::to_string(id) + ".png";
        files_[path] = drawThumb(name, size, palette[id % 6]);
        return Json{{"id", id},
                    {"name", name},
                    {"image_path", path},
                    {"subcategory_id", subId},
                    {"subcategory_name", subName},
                    {"template_json", templateBody(name, size).dump()}};
    }

    void build()
    {
        const Size sizes[] = {{1280, 720}, {720, 1280}, {1080, 1080}, {864, 1080}};
        struct Sub {
            long long id;
            std::string name, keywords;
        };
        const std::vector<std::pair<std::string, std::vector<Sub>>> tree = {
            {"News", {{11, "Breaking News", "urgent alert"}, {12, "Weather", "rain forecast"}, {13, "Politics", "election vote"}}},
            {"Sports", {{21, "Cricket", "live score match"}, {22, "Football", "goal league"}}},
            {"Festivals", {{31, "Diwali / दीवाली", "lights festival"}, {32, "Holi", "colours"}}},
            {"Business", {{41, "Markets", "stocks sensex"}}},
        };
        long long nextId = 100;
        long long categoryId = 1;
        categories_ = Json::array();
        for (const auto& [catName, subs] : tree) {
            Json subList = Json::array();
            for (const Sub& sub : subs) {
                Json list = Json::array();
                for (int i = 0; i < 7; ++i) {
                    const Size s = sizes[(i + sub.id) % 4];
                    list.push_back(makeTemplate(nextId++, sub.name + " " + std::to_string(i + 1), s, sub.id, sub.name));
                }
                templates_[sub.id] = list;
                subCategory_[sub.id] = categoryId;
                const std::string picture = list[0]["image_path"].get<std::string>();
                subList.push_back(Json{{"id", sub.id}, {"name", sub.name}, {"keywords", sub.keywords},
                                       {"image_path", picture}, {"first_template_image", picture},
                                       {"template_count", list.size()}});
            }
            const std::string picture = templates_[subs.front().id][0]["image_path"].get<std::string>();
            categories_.push_back(
                Json{{"id", categoryId}, {"name", catName}, {"image_path", picture}, {"subcategories", subList}});
            ++categoryId;
        }
        free_ = Json::array();
        for (int i = 0; i < 12; ++i)
            free_.push_back(makeTemplate(nextId++, "Free " + std::to_string(i + 1), sizes[i < 7 ? 0 : i % 4], 11,
                                         "Breaking News"));
        frames_ = Json::array();
        for (int i = 0; i < 3; ++i)
            frames_.push_back(makeTemplate(nextId++, "Station frame " + std::to_string(i + 1), sizes[i % 3], 0, ""));
        const Size eventSize{1280, 720};
        events_ = Json::array();
        const char* const names[] = {"Election results", "Cricket final", "Diwali", "Budget day"};
        const char* const dates[] = {"2026-12-17", "2026-12-17 18:00:00", "2027-11-08", "2027-02-01"};
        for (int i = 0; i < 4; ++i) {
            const std::string path = "thumbs/e" + std::to_string(i) + ".png";
            files_[path] = drawThumb(names[i], eventSize, QColor(0x37, 0x47, 0x4F));
            events_.push_back(Json{{"image_path", path}, {"name", names[i]}, {"event_date", dates[i]}});
        }
    }

    Json homeData() const
    {
        Json featured = Json::array();
        for (long long sub : {21LL, 31LL})
            featured.push_back(Json{{"id", sub},
                                    {"name", templates_.at(sub)[0]["subcategory_name"]},
                                    {"templates", templates_.at(sub)}});
        Json recent = Json::array();
        for (int i = 0; i < 5; ++i)
            recent.push_back(templates_.at(12)[size_t(i)]);
        return Json{{"events_today", Json::array({events_[0], events_[1]})},
                    {"events_upcoming", Json::array({events_[2], events_[3]})},
                    {"recent_templates", recent},
                    {"categories", categories_},
                    {"featured_subcategories", featured},
                    {"free_templates", free_}};
    }

    Json byCategory(long long categoryId) const
    {
        Json all = Json::array();
        for (const auto& [sub, list] : templates_)
            if (subCategory_.at(sub) == categoryId)
                for (const Json& t : list)
                    all.push_back(t);
        return all;
    }

    Json bySubcategory(long long subId) const
    {
        auto it = templates_.find(subId);
        return it == templates_.end() ? Json::array() : it->second;
    }

    static bool containsFolded(std::string text, std::string needle)
    {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : needle)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text.find(needle) != std::string::npos;
    }

    Json search(const std::string& query) const
    {
        Json cats = Json::array(), subs = Json::array(), temps = Json::array();
        for (const Json& c : categories_) {
            if (containsFolded(c["name"], query))
                cats.push_back(c);
            for (const Json& s : c["subcategories"])
                if (containsFolded(s["name"], query) || containsFolded(s["keywords"], query)) {
                    Json copy = s;
                    copy["category_name"] = c["name"];
                    subs.push_back(copy);
                }
        }
        for (const auto& [sub, list] : templates_)
            for (const Json& t : list)
                if (containsFolded(t["name"], query))
                    temps.push_back(t);
        return Json{{"categories", cats}, {"subcategories", subs}, {"templates", temps}};
    }

    std::string userType_;
    Json categories_, free_, frames_, events_;
    std::map<long long, Json> templates_;
    std::map<long long, long long> subCategory_;
    std::map<std::string, std::string> files_;
    std::mutex mutex_;
};

} // namespace

int main(int argc, char** argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    const std::string userType = argc > 2 ? argv[2] : "agency";
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "usage: demo_backend <port> [user | reporter | agency]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    DemoCatalogue catalogue(userType);
    FakeBackend backend;
    catalogue.install(backend);
    if (!backend.start(port)) {
        std::fprintf(stderr, "demo_backend: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("demo_backend on %s (signed-in user type: %s)\n", backend.baseUrl().c_str(), userType.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    while (!stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    backend.stop();
    return 0;
}
