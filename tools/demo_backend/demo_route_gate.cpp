/*
 * Keeps a fixed table from call names to the account roles that may make them, and answers
 * questions about it. A lookup tries the call as written, then with its last segment replaced by
 * "*", then falls back to the administrators for an unlisted "admin/" call. A call that matches
 * none of these has no role rule. The table is constant and results are copies, so callers share
 * no changing state.
 */
#include "demo_route_gate.h"

#include <map>

namespace demobackend {

namespace {

using Roles = std::set<std::string>;

// These sets come before the table because its entries copy them while the program initialises,
// and objects in one file are initialised in the order they are written.
const Roles kAdmins = {"admin"};
const Roles kStaff = {"admin", "sub_admin"};
const Roles kCatalogueTeam = {"admin", "sub_admin", "designer", "reseller"};
const Roles kTemplateTeam = {"admin", "sub_admin", "designer"};
const Roles kEditionStaff = {"admin", "sub_admin", "reseller"};

// A trailing "/*" stands for one more path segment (an id).
const std::map<std::string, Roles> kGates = {
    // Crash & Debug
    {"admin/crash_reports", kAdmins},
    {"admin/crash_report_view/*", kAdmins},
    {"admin/crash_report_attachment/*", kAdmins},
    {"admin/crash_reports_delete", kAdmins},
    {"admin/crash_reports_delete_old", kAdmins},
    {"diagnostic/debug_reports", kAdmins},
    {"diagnostic/debug_report_view/*", kAdmins},
    {"diagnostic/debug_reports_delete", kAdmins},
    {"diagnostic/debug_reports_delete_old", kAdmins},
    // Releases, mobile versions, cloud storage and the cloud upload
    {"admin/releases", kAdmins},
    {"admin/release_upload_url", kAdmins},
    {"admin/release_upload", kAdmins},
    {"admin/release_delete/*", kAdmins},
    {"admin/mobile_versions", kAdmins},
    {"admin/mobile_version_save", kAdmins},
    {"admin/mobile_version_delete/*", kAdmins},
    {"admin/storage_settings", kAdmins},
    {"admin/storage_settings_update", kAdmins},
    {"admin/storage_test", kAdmins},
    {"admin/cloud_templates", kAdmins},
    {"admin/cloud_pending_count", kAdmins},
    {"admin/cloud_upload_batch", kAdmins},
    {"admin/cloud_template_upload", kAdmins},
    // Deletion requests (names and phone numbers of the users who asked)
    {"admin/deletion_requests", kAdmins},
    {"admin/deletion_requests/restore", kAdmins},
    {"admin/deletion_requests/finalize", kAdmins},
    {"admin/deletion_requests/finalize_all", kAdmins},
    // Categories and test access: the catalogue team
    {"admin/categories", kCatalogueTeam},
    {"admin/category/*", kCatalogueTeam},
    {"admin/category_create", kCatalogueTeam},
    {"admin/category_update", kCatalogueTeam},
    {"admin/subcategories", kCatalogueTeam},
    {"admin/subcategory/*", kCatalogueTeam},
    {"admin/subcategory_create", kCatalogueTeam},
    {"admin/subcategory_update", kCatalogueTeam},
    {"admin/templates", kCatalogueTeam},
    {"admin/template/*", kCatalogueTeam},
    {"admin/template_create", kCatalogueTeam},
    {"admin/template_update", kCatalogueTeam},
    {"admin/template_publish", kCatalogueTeam},
    {"admin/testers", kCatalogueTeam},
    {"admin/tester_add", kCatalogueTeam},
    {"admin/tester_remove", kCatalogueTeam},
    // Home order, GFX links, all templates and the imports
    {"admin/home_subcategories", kStaff},
    {"admin/home_subcategories_reorder", kStaff},
    {"admin/gfx_mp4_scan", kStaff},
    {"admin/template_move", kTemplateTeam},
    {"admin/template_owners", kTemplateTeam},
    {"admin/template_shares", kTemplateTeam},
    {"admin/template_share_add", kTemplateTeam},
    {"admin/template_share_lookup", kTemplateTeam},
    {"admin/template_share_remove", kTemplateTeam},
    {"admin/user_templates", kTemplateTeam},
    {"admin/user_template/*", kTemplateTeam},
    {"admin/import_preview", kTemplateTeam},
    {"admin/import_old_templates", kTemplateTeam},
    {"admin/import_user_preview", kTemplateTeam},
    {"admin/import_user_templates", kTemplateTeam},
    {"admin/redownload_template_assets", kTemplateTeam},
    {"admin/redownload_user_assets", kTemplateTeam},
    // App pages and voice samples
    {"pages/list", kStaff},
    {"pages/update", kStaff},
    {"admin/tts_samples", kStaff},
    {"admin/tts_sample_upload", kStaff},
    {"admin/tts_sample_delete", kStaff},
    // Export logs, tutorial videos and useful apps: an edition's staff too
    {"diagnostic/export_logs", kEditionStaff},
    {"diagnostic/export_log_view/*", kEditionStaff},
    {"diagnostic/export_logs_delete", kEditionStaff},
    {"diagnostic/export_logs_delete_old", kEditionStaff},
    {"tutorial_videos/list_admin", kEditionStaff},
    {"tutorial_videos/create", kEditionStaff},
    {"tutorial_videos/update", kEditionStaff},
    {"tutorial_videos/delete", kEditionStaff},
    {"tutorial_videos/reorder", kEditionStaff},
    {"reseller_apps/list_admin", kEditionStaff},
    {"reseller_apps/create", kEditionStaff},
    {"reseller_apps/update", kEditionStaff},
    {"reseller_apps/delete", kEditionStaff},
    {"reseller_apps/reorder", kEditionStaff},
    // The agency's own frames
    {"agency/frame_delete", {"agency"}},
};

// The table's key for a call: the call itself, or its parent with "/*" when the last
// segment is an id.
std::optional<Roles> lookUp(const std::string& call)
{
    // The exact name goes first, so "admin/deletion_requests/restore" finds its own entry and is
    // not taken for an id below "admin/deletion_requests".
    if (auto it = kGates.find(call); it != kGates.end())
        return it->second;
    const auto slash = call.rfind('/');
    if (slash != std::string::npos)
        if (auto it = kGates.find(call.substr(0, slash) + "/*"); it != kGates.end())
            return it->second;
    return std::nullopt;
}

} // namespace

// No value means that no role rule applies, which differs from an empty set, since that would
// admit nobody. Roles are taken literally and none implies another: "agency/frame_delete" names
// the agency alone, so an administrator is not in its set.
std::optional<std::set<std::string>> DemoRouteGate::rolesFor(const std::string& call)
{
    if (auto roles = lookUp(call))
        return roles;
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test. A new "admin/" call is therefore closed to other roles until it gets an entry,
    // while a new call under another prefix stays open to signed-in accounts until it is listed.
    if (call.rfind("admin/", 0) == 0)
        return kAdmins;
    return std::nullopt;
}

// The names come out in the map's sorted order with their "*" left in, so a caller has to put an
// id in its place before making a request. Calls covered just by the "admin/" fallback are not
// among them.
std::vector<std::string> DemoRouteGate::calls()
{
    std::vector<std::string> out;
    for (const auto& [call, roles] : kGates)
        out.push_back(call);
    return out;
}

} // namespace demobackend
