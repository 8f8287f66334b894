/*
 * Answers method calls on one engine channel from a table of replies keyed by method name.
 */
#include "gallery_engine.h"

#include "engine/method_call.h"
#include "engine/method_result.h"

GalleryEngine::GalleryEngine()
{
    channel_ = std::make_unique<engine::MethodChannel>(
        embedding_.pluginRegistry()->registrarForPlugin("GalleryEngine")->messenger(),
        "com.orv.pellorin.tarnwickapp/live_stream");
    channel_->setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
        // Looked up at call time; a method with no entry still gets an empty success.
        const auto found = answers_.find(call.methodName());
        if (found == answers_.end())
            r->success();
        else
            r->success(found->second);
    });
}
