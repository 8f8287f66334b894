#pragma once
// The demo backend's template catalogue: four categories with their subcategories and
// video templates, free templates, events and the agency's own frames. Graphics clips
// and pictures are files in the data folder (made by DemoMedia), served under /media/.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {
class FakeBackend;
}

namespace demobackend {

class DemoCatalogue {
public:
    DemoCatalogue();
    ~DemoCatalogue();
    DemoCatalogue(const DemoCatalogue&) = delete;
    DemoCatalogue& operator=(const DemoCatalogue&) = delete;

    // Makes the clips and pictures that are missing; false with `error` set on failure.
    bool makeMedia(const std::string& dataFolder, std::string* error);
    // Answers the catalogue calls and serves the media files of `dataFolder`.
    void install(testsupport::FakeBackend& backend, const std::string& dataFolder);

    // What the catalogue administration added, listed to users after the seeded records:
    // its categories (with their subcategories) and the published templates of one of
    // its subcategories.
    struct AdminAdditions {
        std::function<nlohmann::ordered_json()> categories;
        std::function<nlohmann::ordered_json(long long subcategoryId)> templatesOf;
    };
    void setAdminAdditions(AdminAdditions additions);

    // Every media file, relative to the data folder.
    std::vector<std::string> mediaFiles() const;
    std::vector<std::string> clipFiles() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
