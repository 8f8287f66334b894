#pragma once

// The toolkit's media player decodes through GStreamer. Its libvpx decoders (VP8/VP9,
// with or without alpha) can stall a player that starts while its video widget is still
// hidden: the pipeline prerolls one frame and never reaches playing. The FFmpeg decoders
// of gst-libav do not, so where they are installed they are preferred. Called before a
// player is made; the first call decides for the whole process.
void preferFfmpegVpxDecoders();
