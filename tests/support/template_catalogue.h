#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_backend.h"

namespace testsupport {

// A template catalogue on the fake backend that keeps what it is sent, as the backend
// does: the six template save calls store or update a record ("template_json" as the
// text sent, the "image" and "gfx" parts served back under "image_path" / "gfx_path",
// "chroma_json" parsed into "gfx_chroma"), the public category listing answers a fixed
// tree, and the list calls return the stored records.
class TemplateCatalogue {
public:
    using Json = nlohmann::ordered_json;

    explicit TemplateCatalogue(FakeBackend& backend);

    // The categories the public listing answers with.
    void setCategories(Json categories);
    // The "message" of successful replies (none: no message key).
    void setSuccessMessage(std::optional<std::string> message);
    // The next save is refused with this reply instead of stored.
    void refuseNextSave(Json reply);
    // Puts a record in as if it had been saved before; returns its id.
    long long add(Json record, const std::string& kind = "template");

    // Serves `bytes` at "/<path>" as a stored file (graphics, thumbnails of records put in).
    void addFile(const std::string& path, std::string bytes);

    // The shared library of input preview pictures: list, upload (stored and served
    // under /files/previews/), delete.
    std::string addInputPreview(std::string bytes);
    void refuseNextPreviewDelete(Json reply);
    void setPreviewUploadDelayMs(int ms);
    int previewUploads() const;
    int previewDeletes() const;
    Json inputPreviews() const;

    std::vector<Json> records() const;
    std::optional<Json> record(long long id) const;
    // Which call made or last changed the record ("template_create", "frame_update", ...).
    std::string lastCall(long long id) const;

private:
    FakeResponse save(const RecordedRequest& request, const std::string& call);
    FakeResponse list(const RecordedRequest& request, const std::string& kind) const;
    FakeResponse file(const RecordedRequest& request) const;
    static std::map<std::string, const RecordedPart*> partsOf(const RecordedRequest& request);

    FakeBackend& backend_;
    mutable std::mutex mutex_;
    long long nextId_ = 1000;
    std::map<long long, Json> records_;
    std::map<long long, std::string> kinds_;
    std::map<long long, std::string> lastCall_;
    std::map<std::string, std::string> files_; // path -> bytes
    Json categories_ = Json::array();
    std::optional<std::string> successMessage_;
    std::optional<Json> refusal_;
    Json previews_ = Json::array();
    long long nextPreviewId_ = 1;
    std::optional<Json> previewDeleteRefusal_;
    int previewUploadDelayMs_ = 0;
    int previewUploads_ = 0;
    int previewDeletes_ = 0;
};

} // namespace testsupport
