// Rules of the device checks: memory figures, the old-adapter test, probe replies and
// the driver dialog's details, the size texts of the hardware and storage pages, the
// facts of the export-log viewer and the channel value converter.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/screens/admin_log_detail_screen.h"
#include "app/screens/hardware_settings_screen.h"
#include "app/screens/storage_manage_page.h"
#include "app/services/device_resources_service.h"
#include "app/widgets/graphics_check_service.h"
#include "engine/encodable_json.h"
#include "engine/encodable_value.h"

using Json = nlohmann::ordered_json;

// Calls static functions of the services and pages with fixed input and compares what they return,
// so no window, backend or settings file is set up. The tests share no state and can run in any
// order. Where a function has thresholds, a table of cases puts values on both sides of them and
// the loop prints the failing input. The reply, log and converter tests build JSON by hand, with
// missing, null and wrongly typed members among the good ones.
TEST(DeviceResources, MeminfoTextGivesWholeMegabytes)
{
    // The figure is divided by 1024 and cut, not rounded: 8251516 kB gives 8058 and 1023 kB gives
    // 0. A key that is missing, or that is just the tail of a longer name such as XMemTotal, also
    // gives 0, so a caller can't tell "absent" from "under one megabyte".
    struct Case {
        const char* text;
        const char* key;
        int mb;
    } cases[] = {
        {"\n\nMemTotal:        8251516 kB\n\nMemFree: 1 kB\n", "MemTotal", 8058},
        {"MemTotal: 16777216 kB\nMemAvailable: 1023 kB\n", "MemAvailable", 0},
        {"MemTotal: 16777216 kB\n", "MemAvailable", 0},
        {"MemTotal: 16777216 kB\n", "MemTotal", 16384},
        {"XMemTotal: 4096 kB\n", "MemTotal", 0},
        {"", "MemTotal", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceResourcesService::meminfoMB(QString::fromLatin1(c.text), QString::fromLatin1(c.key)), c.mb)
            << c.text;
}

TEST(DeviceResources, OldAdapterRule)
{
    // The match ignores case but returns the adapter's name as it was written. "UHD Graphics" and
    // "Radeon HD Graphics" must not match, so a bare search for "HD Graphics" would be too wide.
    // One old adapter is enough, wherever it stands in the list.
    struct Case {
        QStringList names;
        std::optional<QString> old;
    } cases[] = {
        {{"Intel(R) HD Graphics 520", "NVIDIA GeForce 940M"}, QString("Intel(R) HD Graphics 520")},
        {{"Microsoft Basic Render Driver"}, QString("Microsoft Basic Render Driver")},
        {{"Intel(R) HD Graphics 4000"}, QString("Intel(R) HD Graphics 4000")},
        {{"Intel(R) UHD Graphics 620"}, std::nullopt},
        {{"Intel(R) Iris(R) Xe Graphics"}, std::nullopt},
        {{"AMD Radeon HD Graphics"}, std::nullopt},
        {{"NVIDIA GeForce RTX 3060", "INTEL HD GRAPHICS 630"}, QString("INTEL HD GRAPHICS 630")},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceResourcesService::oldGpuIn(c.names), c.old) << c.names.join(',').toStdString();
}

TEST(GraphicsCheck, ProbeRepliesAreShapeChecked)
{
    // A reply that is not a JSON object gives no result at all, which differs from a result whose
    // ok is false.
    EXPECT_FALSE(GraphicsCheckService::fromReply(Json::array()));
    EXPECT_FALSE(GraphicsCheckService::fromReply(Json("ok")));

    // The string "true" does not count as the boolean, so ok stays false. The missing adapter list
    // becomes an empty one, not a failed parse.
    auto text = GraphicsCheckService::fromReply(Json{{"ok", "true"}, {"glRenderer", "llvmpipe"}});
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->ok);
    EXPECT_TRUE(text->adapters.empty());
    EXPECT_EQ(GraphicsCheckService::detailsText(*text), "Graphics card: Not found");

    // Of the four entries the number 7 is dropped, which leaves three and puts the unnamed adapter
    // at index 1. The null reason is read as empty text.
    auto good = GraphicsCheckService::fromReply(
        Json{{"ok", true}, {"reason", nullptr}, {"glVersion", "4.5"},
             {"adapters", Json::array({Json{{"name", "GPU A"}, {"driver", ""}}, 7,
                                       Json{{"name", ""}, {"driver", "1.0"}},
                                       Json{{"name", "GPU B"}, {"driver", "31.0.15"}, {"vendor", "NVIDIA"}}})}});
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->ok);
    EXPECT_EQ(good->reason, "");
    EXPECT_EQ(good->glVersion, "4.5");
    ASSERT_EQ(good->adapters.size(), 3u); // the unnamed one stays in the result
    EXPECT_EQ(good->adapters[1].driver, "1.0");
    // The details leave out the unnamed adapter although the result holds it, and an empty driver
    // is written as Unknown.
    EXPECT_EQ(GraphicsCheckService::detailsText(*good),
              "Graphics card: GPU A\nDriver version: Unknown\nGraphics card: GPU B\nDriver version: 31.0.15");
}

TEST(HardwarePage, VramTexts)
{
    // Whole gigabytes carry no decimal, others carry one: 1536 / 1024 is "1.5 GB". 4095 is not a
    // whole number of gigabytes, so its 3.999 rounds to "4.0 GB" and not "4 GB". Zero and negative
    // figures give empty text.
    const std::pair<int, const char*> cases[] = {{8192, "8 GB"}, {1536, "1.5 GB"}, {4095, "4.0 GB"},
                                                 {512, "512 MB"}, {1023, "1023 MB"}, {0, ""}, {-5, ""}};
    for (const auto& [mb, text] : cases)
        EXPECT_EQ(HardwareSettingsScreen::vramText(mb), QString::fromUtf8(text)) << mb;
}

TEST(StoragePage, SizeTexts)
{
    // The unit is picked from the byte count before rounding. One byte below 1073741824 therefore
    // stays in megabytes and reads "1024.0 MB", while the next byte gives "1.00 GB".
    const std::pair<qint64, const char*> cases[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"},
                                                    {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(StorageManagePage::sizeText(n), QString::fromUtf8(text)) << n;
}

TEST(LogDetail, FactsInOrderWithOptionalPairs)
{
    // A duration of 0 is a real value and must show as "0.0s", not be dropped as if it were
    // missing.
    const Json full{{"user_name", "Asha"}, {"user_phone", "+91 1"}, {"result", "ok"}, {"export_method", "linux"},
                    {"duration_sec", 0}, {"created_at", "2026-03-10 09:00"}};
    const std::vector<std::pair<QString, QString>> want = {
        {"User", "Asha"}, {"Phone", "+91 1"}, {"Result", "ok"}, {"Method", "linux"}, {"Time", "0.0s"},
        {"Date", "2026-03-10 09:00"}};
    EXPECT_EQ(AdminLogDetailScreen::facts(full), want);

    // A null phone and an absent method lose their rows, while user, result and date keep theirs
    // with a dash. 12.345 seconds is shown with one decimal.
    const Json sparse{{"user_phone", nullptr}, {"duration_sec", 12.345}};
    const std::vector<std::pair<QString, QString>> wantSparse = {
        {"User", "-"}, {"Result", "-"}, {"Time", "12.3s"}, {"Date", "-"}};
    EXPECT_EQ(AdminLogDetailScreen::facts(sparse), wantSparse);
    EXPECT_EQ(AdminLogDetailScreen::titleFor(Json{{"user_name", "Asha"}}), "Asha - Export Log");
}

TEST(EncodableJson, RoundTripKeepsKinds)
{
    // 3 fits in 32 bits and 5000000000 exceeds 2147483647, so the two integers must come out as
    // different encodable kinds.
    const Json j{{"ok", true}, {"n", 3}, {"big", 5000000000LL}, {"x", 0.5}, {"s", "t"}, {"l", Json::array({1, "a"})},
                 {"m", Json{{"k", nullptr}}}};
    const engine::EncodableValue v = EncodableJson::toEncodable(j);
    // The pointer looks into v, so v has to outlive the checks made through it.
    const auto* map = v.getIf<engine::EncodableMap>();
    ASSERT_TRUE(map);
    EXPECT_TRUE(engine::findValue(*map, "n")->is<int32_t>());
    EXPECT_TRUE(engine::findValue(*map, "big")->is<int64_t>());
    const Json back = EncodableJson::toJson(v);
    EXPECT_EQ(back["ok"], true);
    EXPECT_EQ(back["big"], 5000000000LL);
    EXPECT_EQ(back["l"], Json::array({1, "a"}));
    EXPECT_TRUE(back["m"]["k"].is_null());
    // A typed integer vector is a separate kind from a general list, yet it has to become the same
    // plain JSON array.
    EXPECT_EQ(EncodableJson::toJson(engine::EncodableValue(std::vector<int64_t>{1, 2})), Json::array({1, 2}));
}
