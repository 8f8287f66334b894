#pragma once
// The demo backend's admin side of the template catalogue, as the category manager,
// the import from the old app, the home order and the test accounts read it: paged
// categories and subcategories (10 a page), their create, update and delete (pictures
// kept in the data folder and served under /media/admin/), templates per subcategory
// with publish, update and delete, the home rows in a stored order, testers, and imports
// from a seeded table of the old application, and the users who uploaded templates. Only the panel's catalogue roles are
// answered; the reseller changes only its own edition's records.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {
class FakeBackend;
struct RecordedRequest;
}

namespace demobackend {

class DemoCatalogueAdmin {
public:
    // The signed-in user's map for a request (empty when none).
    using UserOf = std::function<nlohmann::ordered_json(const testsupport::RecordedRequest&)>;

    DemoCatalogueAdmin();
    ~DemoCatalogueAdmin();
    DemoCatalogueAdmin(const DemoCatalogueAdmin&) = delete;
    DemoCatalogueAdmin& operator=(const DemoCatalogueAdmin&) = delete;

    // `pictures` and `clips`: media paths already served, used as the seeded records'
    // pictures and GFX files.
    void install(testsupport::FakeBackend& backend, const std::string& dataFolder, UserOf userOf, std::vector<std::string> pictures,
                 std::vector<std::string> clips);

    // For the users' catalogue: the active categories the administration created, with
    // their subcategories, and the published templates of one of those subcategories.
    nlohmann::ordered_json listedCategories() const;
    nlohmann::ordered_json publishedTemplates(long long subcategoryId) const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
