#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "app/services/user_roles.h"

using Json = nlohmann::ordered_json;

namespace {

UserRoles rolesOf(Json user, bool blocked = false)
{
    return UserRoles(std::make_shared<const Json>(std::move(user)), blocked);
}

TEST(UserRoles, SignedOutHasOnlyDefaults)
{
    const UserRoles r;
    EXPECT_FALSE(r.isAdmin() || r.isSubAdmin() || r.isDesigner() || r.isReseller() || r.isSalesManager());
    EXPECT_FALSE(r.hasAdminPanelAccess() || r.canManageUserList() || r.isReporter() || r.isAgency());
    EXPECT_EQ(r.userType(), QStringLiteral("user"));
    EXPECT_EQ(r.userRole(), QStringLiteral("user"));
    EXPECT_TRUE(r.userEmail().isEmpty());
    EXPECT_TRUE(r.userName().isEmpty());
    EXPECT_EQ(r.agencyFrameLimit(), 15);
    EXPECT_TRUE(r.uploadAgencyKey().isEmpty());
    EXPECT_FALSE(r.isAgencyLogoManaged());
}

struct RoleCase {
    const char* role;
    bool panel;
    bool userList;
};

class RoleTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(RoleTest, PanelAccessAndUserList)
{
    const auto r = rolesOf({{"role", GetParam().role}});
    EXPECT_EQ(r.hasAdminPanelAccess(), GetParam().panel);
    EXPECT_EQ(r.canManageUserList(), GetParam().userList);
    EXPECT_EQ(r.userRole(), QString::fromLatin1(GetParam().role));
}

INSTANTIATE_TEST_SUITE_P(Roles, RoleTest,
                         ::testing::Values(RoleCase{"admin", true, true}, RoleCase{"sub_admin", true, true},
                                           RoleCase{"designer", true, false}, RoleCase{"reseller", true, true},
                                           RoleCase{"sales_manager", true, true}, RoleCase{"editor", false, false}),
                         [](const auto& info) { return std::string(info.param.role); });

TEST(UserRoles, ReporterRightsHaveTwoKindsOfDefault)
{
    const auto bare = rolesOf({{"user_type", "reporter"}});
    EXPECT_TRUE(bare.canExportVideo());
    EXPECT_TRUE(bare.canMakeNews());
    EXPECT_FALSE(bare.canSaveGallery());

    const auto limited = rolesOf({{"user_type", "reporter"}, {"can_export_video", false}, {"can_make_news", 0},
                                  {"can_save_gallery", 1}});
    EXPECT_FALSE(limited.canExportVideo());
    EXPECT_TRUE(limited.canMakeNews()) << "only exactly false takes the right away";
    EXPECT_FALSE(limited.canSaveGallery()) << "only exactly true grants it";

    const auto user = rolesOf({{"user_type", "user"}, {"can_export_video", false}, {"can_save_gallery", false}});
    EXPECT_TRUE(user.canExportVideo());
    EXPECT_TRUE(user.canSaveGallery());
}

TEST(UserRoles, DistributorNeedsExactlyTrue)
{
    EXPECT_TRUE(rolesOf({{"user_type", "agency"}, {"can_create_agencies", true}}).isDistributor());
    EXPECT_FALSE(rolesOf({{"user_type", "agency"}, {"can_create_agencies", 1}}).isDistributor());
    EXPECT_FALSE(rolesOf({{"user_type", "reporter"}, {"can_create_agencies", true}}).isDistributor());
}

TEST(UserRoles, UploadAgencyKey)
{
    EXPECT_EQ(rolesOf({{"user_type", "agency"}, {"id", 12}, {"parent_agency_id", 3}}).uploadAgencyKey(), QStringLiteral("12"));
    EXPECT_EQ(rolesOf({{"user_type", "reporter"}, {"id", 12}, {"parent_agency_id", "3"}}).uploadAgencyKey(), QStringLiteral("3"));
    EXPECT_EQ(rolesOf({{"user_type", "reporter"}, {"id", 12}}).uploadAgencyKey(), QString());
    EXPECT_EQ(rolesOf({{"user_type", "reporter"}, {"parent_agency_id", nullptr}}).uploadAgencyKey(), QString());
}

struct IntCase {
    const char* name;
    Json value;
    int frameLimit;
    int duration;
};

class IntegerFactTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerFactTest, FrameLimitAndDuration)
{
    const auto r = rolesOf({{"agency_frame_limit", GetParam().value}, {"agency_logo_duration_ms", GetParam().value}});
    EXPECT_EQ(r.agencyFrameLimit(), GetParam().frameLimit);
    EXPECT_EQ(r.agencyLogoDurationMs(), GetParam().duration);
}

INSTANTIATE_TEST_SUITE_P(Values, IntegerFactTest,
                         ::testing::Values(IntCase{"Integer", 20, 20, 20}, IntCase{"Text", "20", 20, 20},
                                           IntCase{"Letters", "abc", 15, 0}, IntCase{"Real", 12.5, 15, 0},
                                           IntCase{"Null", nullptr, 15, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserRoles, AgencyLogoFacts)
{
    const auto blocked = rolesOf({{"user_type", "reporter"}, {"agency_logo_path", ""}});
    EXPECT_TRUE(blocked.isAgencyLogoBlocked());
    EXPECT_FALSE(blocked.isAgencyLogoLocked());
    EXPECT_FALSE(blocked.agencyLogoPath());

    const auto locked = rolesOf({{"user_type", "agency"}, {"agency_logo_path", "logos/a.png"}, {"agency_logo_is_image", 0}});
    EXPECT_TRUE(locked.isAgencyLogoLocked());
    EXPECT_EQ(locked.agencyLogoPath(), QStringLiteral("logos/a.png"));
    EXPECT_TRUE(locked.agencyLogoIsImage());
    EXPECT_FALSE(rolesOf({{"agency_logo_is_image", false}}).agencyLogoIsImage());

    const auto plain = rolesOf({{"user_type", "user"}, {"agency_logo_path", "x.png"}});
    EXPECT_FALSE(plain.isAgencyLogoLocked());
    EXPECT_FALSE(plain.isAgencyLogoBlocked());
}

} // namespace
