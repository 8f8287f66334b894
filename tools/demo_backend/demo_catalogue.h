#pragma once
// The demo backend's template catalogue: four categories with their subcategories and
// video templates, free templates, events and the agency's own frames. Graphics clips
// and pictures are files in the data folder (made by DemoMedia), served under /media/.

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

    // Every media file, relative to the data folder.
    std::vector<std::string> mediaFiles() const;
    std::vector<std::string> clipFiles() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
