#pragma once

// Where gst-libav is installed, GStreamer decodes VP8/VP9 (with or without alpha) with
// FFmpeg's decoders instead of libvpx's. Called before a player is made; the first call
// decides for the whole process. This is not what keeps a player shown in a video widget
// from stalling before it plays: that is video_widget_feed.h.
void preferFfmpegVpxDecoders();
