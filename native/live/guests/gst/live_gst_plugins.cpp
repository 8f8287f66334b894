/*
 * Finds out what the installed GStreamer can do by looking up element factories by name. Each
 * lookup goes through liveGstStarted, because the registry is usable only after initialisation.
 * checkLiveGstPlugins collects the results into flags and a list of missing names.
 */
#include "live/guests/gst/live_gst_plugins.h"

#include <gst/gst.h>

namespace tarnwicklive {

namespace {

bool liveGstStarted()
{
    // The static is initialised once, even with several threads calling, so a failed start is
    // remembered and not retried. gst_init_check reports failure where gst_init would end the
    // process.
    static const bool started = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        return ok;
    }();
    return started;
}

} // namespace

bool liveGstElementPresent(const char* name)
{
    if (!liveGstStarted())
        return false;
    GstPluginFeature* feature = gst_registry_find_feature(gst_registry_get(), name, GST_TYPE_ELEMENT_FACTORY);
    if (!feature)
        return false;
    // The lookup returned a reference; only its existence mattered.
    gst_object_unref(feature);
    return true;
}

LiveGstPlugins checkLiveGstPlugins()
{
    LiveGstPlugins p;
    if (!liveGstStarted()) {
        p.missing.push_back("gstreamer");
        return p;
    }
    p.started = true;
    p.webrtc = liveGstElementPresent("webrtcbin");
    if (p.webrtc) {
        // Signals are registered with the element's class, so an instance is made to have that
        // class loaded before the lookup.
        if (GstElement* probe = gst_element_factory_make("webrtcbin", nullptr)) {
            const GType type = G_OBJECT_TYPE(probe);
            p.answers = g_signal_lookup("create-answer", type) != 0 && g_signal_lookup("set-local-description", type) != 0;
            gst_object_unref(probe);
        }
    }
    p.library = p.webrtc;
    // The loop goes on after a miss, so the list names every absent element of these four.
    for (const char* name : {"webrtcbin", "nicesrc", "dtlssrtpenc", "sctpenc"})
        if (!liveGstElementPresent(name)) {
            p.library = false;
            p.missing.push_back(name);
        }
    const bool appsrc = liveGstElementPresent("appsrc");
    p.soundIn = appsrc && liveGstElementPresent("audioconvert") && liveGstElementPresent("audioresample");
    p.pictureIn = appsrc && liveGstElementPresent("videoconvert");
    p.hostVideo = liveGstElementPresent("vp8enc");
    p.hostAudio = liveGstElementPresent("opusenc");
    for (const char* name : {"vp8enc", "opusenc"})
        if (!liveGstElementPresent(name))
            p.missing.push_back(name);
    return p;
}

} // namespace tarnwicklive
