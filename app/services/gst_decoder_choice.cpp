/*
 * Lowers the rank of libvpx's VP8/VP9 elements in the process-wide GStreamer registry, once,
 * wherever the matching FFmpeg decoder is registered.
 */
#include "app/services/gst_decoder_choice.h"

#include <gst/gst.h>

#include <mutex>

namespace {

// The libvpx element, and the FFmpeg decoder that takes its place.
struct VpxDecoder {
    const char* libvpx;
    const char* ffmpeg;
};

constexpr VpxDecoder kVpxDecoders[] = {
    {"vp8dec", "avdec_vp8"},
    {"vp8alphadecodebin", "avdec_vp8"},
    {"vp9dec", "avdec_vp9"},
    {"vp9alphadecodebin", "avdec_vp9"},
};

void demoteWhereReplaced(GstRegistry* registry, const VpxDecoder& decoder)
{
    GstPluginFeature* replacement = gst_registry_lookup_feature(registry, decoder.ffmpeg);
    // Without a replacement the libvpx element keeps its rank, so the format stays playable.
    if (!replacement)
        return;
    // The lookup returns a reference of its own; only the existence mattered.
    gst_object_unref(replacement);
    if (GstPluginFeature* feature = gst_registry_lookup_feature(registry, decoder.libvpx)) {
        // At this rank automatic selection passes the element over, though it can still be created
        // by name.
        gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
        gst_object_unref(feature);
    }
}

} // namespace

void preferFfmpegVpxDecoders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The registry is filled by gst_init, so it has to run before the lookups.
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        GstRegistry* registry = gst_registry_get();
        for (const VpxDecoder& decoder : kVpxDecoders)
            demoteWhereReplaced(registry, decoder);
    });
}
