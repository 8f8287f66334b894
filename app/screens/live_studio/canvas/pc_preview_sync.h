#pragma once
// The least studio preview sync: while studio mode is on and both engine previews run,
// the preview engine gets the Preview scene's engine map whenever it differs from what
// it was sent last (the desk's pvSyncKey; emptying the key forces a resend), cued
// (PreviewCue) while videos are cued, and the scene's frame rectangle whenever that
// changed. A Preview showing another scene than
// last time forgets the played windows first.

struct LiveStudioState;
struct StudioHooks;

void pcSyncStudioPreviewLeast(LiveStudioState& state, const StudioHooks& hooks);
