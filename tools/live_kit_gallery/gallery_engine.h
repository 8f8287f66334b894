#pragma once
// A stand-in program engine for the gallery: each view sets the answers its dialog asks
// for (device lists, a preview frame, screen lists); every other call answers null.

#include <map>
#include <memory>
#include <string>

#include "engine/encodable_value.h"
#include "engine/method_channel.h"
#include "engine_qt/embedding.h"

class GalleryEngine {
public:
    GalleryEngine();

    void answer(const std::string& method, engine::EncodableValue value) { answers_[method] = std::move(value); }
    void clear() { answers_.clear(); }

private:
    engine_qt::Embedding embedding_;
    std::unique_ptr<engine::MethodChannel> channel_;
    std::map<std::string, engine::EncodableValue> answers_;
};
