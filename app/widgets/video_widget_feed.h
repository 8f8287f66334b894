#pragma once

class QMediaPlayer;
class QVideoWidget;

// Shows a player's pictures in a video widget through a sink of the player's own.
//
// Given to the player directly, the widget's sink rebuilds GStreamer's video sink the
// first time the widget's window gets its drawing surface, which on X11 is some moments
// after the widget is first shown. When that rebuild falls while the pipeline is still
// on its way from paused to playing, the player keeps its first frame and never plays.
// The player's own sink never draws on a window, so its pipeline is never rebuilt; the
// widget draws the frames it is handed, whenever its surface is ready.
//
// A player that already has a sink of its own keeps it and the widget is fed from it;
// otherwise the player gets one, owned by it. setVideoOutput(nullptr) detaches it as usual.
//
// The frames are shown in the colours of the file's tags (matrix and range, read with
// ffprobe once per source; see TaggedFrameConverter for what the widget alone gets wrong).
void feedVideoWidget(QMediaPlayer& player, QVideoWidget& view);
