// Going live and stopping: the start thread opens the encoders and one output (a recording,
// one stream or a multistream set); the packet sinks route what the encoders make; the stop
// thread runs the stop away from the caller.
#include "live/engine/live_engine_win.h"

#include <cstdio>
#include <exception>
#include <system_error>

#include "live/sources/live_media_source_win.h"

namespace tarnwicklive {

// Takes the program out to a stream, a multistream set or a recording, and runs both the start and
// the stop on threads of their own. GoLive and GoLiveMulti lead to GoLiveThread and StartEncoding,
// which opens the encoders first, since the output needs their codec contexts, and sets `live`
// last. The packet writers then choose between the multistream set and the single muxer by
// `multistreamOn`. The atomics `starting` and `stopping` admit one start and one stop at a time,
// while `outputLock` guards the error texts, the target list and the cancel flag.
std::string LiveEngineWin::StreamAddress(const std::string& url, const std::string& key)
{
    std::string address = url;
    if (!key.empty()) {
        // "base/app" with key "k" becomes "base/app/k"; an address already ending in a slash gets
        // no second one, and an empty address gets none.
        if (!address.empty() && address.back() != '/')
            address += '/';
        address += key;
    }
    return address;
}

// Matches whole names, so any other name, "libx264" for example, is labelled "CPU".
const char* LiveEngineWin::EncoderLabel(const std::string& encoderName)
{
    if (encoderName == "h264_nvenc")
        return "NVIDIA GPU";
    if (encoderName == "h264_qsv")
        return "Intel GPU";
    if (encoderName == "h264_amf")
        return "AMD GPU";
    return "CPU";
}

void LiveEngineWin::GoLive(int32_t videoKbps, const std::string& url, const std::string& key, bool record,
                           const std::string& recordPath)
{
    // Outputs opened while a stop is past its first phase would be closed under a live flag
    // left set.
    if (stopping.load())
        return;
    // The exchange tests and claims in one step, so of two simultaneous callers one goes on.
    // GoLiveThread gives the claim back, or the catch below when no thread came up.
    if (starting.exchange(true))
        return;
    // The previous start clears `starting` as its last step, so this join is brief.
    if (startThread.joinable())
        startThread.join();
    {
        std::lock_guard lock(outputLock);
        startError.clear();
        startCancelled_ = false;
    }
    // A withdrawn earlier start left the connect abort on.
    muxer_.setAbort(false);
    try {
        // The copies hold the stream key: they live in the thread's closure only.
        startThread = startOutputThread([this, videoKbps, url, key, record, recordPath] {
            GoLiveThread(videoKbps, url, key, record, recordPath);
        });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[live-win] start thread could not start: %s\n", e.what());
        {
            std::lock_guard lock(outputLock);
            startError = "Live streaming could not start.";
        }
        // No thread will run to clear the flag, and leaving it set would block every later start.
        starting.store(false);
    }
}

// The targets travel through `destinations`, where StartEncoding picks them up on the start
// thread. An empty list is refused here because StartEncoding reads it as a start without
// multistream.
void LiveEngineWin::GoLiveMulti(int32_t videoKbps, const std::vector<LiveMultiTarget>& targets)
{
    if (starting.load() || targets.empty())
        return;
    {
        std::lock_guard lock(outputLock);
        destinations = targets;
    }
    GoLive(videoKbps, {}, {}, false, {});
}

void LiveEngineWin::GoLiveThread(int32_t videoKbps, const std::string& url, const std::string& key, bool record,
                                 const std::string& recordPath)
{
    bool ok = false;
    // An exception that left the thread's function would end the process, so a throw is turned
    // into a failed start.
    try {
        ok = StartEncoding(videoKbps, url, key, record, recordPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[live-win] going live failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "[live-win] going live failed\n");
    }
    {
        std::lock_guard lock(outputLock);
        if (ok)
            startError.clear();
        else
            startError = errorText.empty() ? "Live streaming could not start." : errorText;
    }
    // Cleared after `startError` is written, so whoever sees the start finished also finds its
    // final text.
    starting.store(false);
}

bool LiveEngineWin::StartEncoding(int32_t videoKbps, const std::string& url, const std::string& key, bool record,
                                  const std::string& recordPath)
{
    std::vector<LiveMultiTarget> targets;
    {
        std::lock_guard lock(outputLock);
        // The swap empties the member, so a later single stream or recording doesn't inherit these
        // targets.
        targets.swap(destinations);
    }
    // Takes `outputLock` itself, so it's called with the lock released. Returning false lets a
    // caller record the text and leave in one statement.
    auto fail = [this](std::string text) {
        std::lock_guard lock(outputLock);
        errorText = std::move(text);
        return false;
    };
    if (!previewRunning.load())
        return fail("preview not running");
    if (live.load())
        return true;
    {
        std::lock_guard lock(outputLock);
        errorText.clear();
    }
    if (record)
        targets.clear();
    // Set before anything opens, because the packet writers and closeOutputs choose their output
    // by this flag.
    multistreamOn.store(!targets.empty());
    // Built once and handed to the muxer; it holds the key, so it is never printed.
    const std::string address = StreamAddress(url, key);

    if (!videoEncoder_.open(canvas.width, canvas.height, canvas.fps, videoKbps))
        return fail("video encoder init failed");
    {
        std::lock_guard lock(outputLock);
        encoderLabel = EncoderLabel(videoEncoder_.encoderName());
    }
    std::fprintf(stderr, "[LiveEnc] video encoder: %s\n", videoEncoder_.encoderName().c_str());
    const bool audioOpened = audioEncoder_.open(48000, 2, audioBitrateKbps.load());
    if (!audioOpened)
        std::fprintf(stderr, "[LiveEnc] audio encoder did not open - the output has no sound\n");
    // A failed audio encoder doesn't stop the start: the output is opened with a null audio
    // context and `audioOn` stays false.
    const AVCodecContext* audioCodec = audioOpened ? audioEncoder_.codecContext() : nullptr;

    bool opened = false;
    if (record)
        opened = muxer_.openMp4(recordPath, videoEncoder_.codecContext(), audioCodec);
    else if (multistreamOn.load())
        opened = multistream_.start(targets, videoEncoder_.codecContext(), audioCodec) > 0;
    else
        opened = muxer_.openFlv(address, videoEncoder_.codecContext(), audioCodec);

    // Flags, start time and counters are all reset before `live` turns true, so nothing that acts
    // on `live` meets values of the previous run.
    if (opened) {
        recording.store(record);
        this->recordPath = record ? recordPath : std::string();
        // A stream is armed at once; a recording waits for ArmRecording.
        armed.store(!record);
        liveStartNs.store(onSlotGrid(nowNs()));
        soundAligned.store(false);
        framesSent.store(0);
        repeatedSlots.store(0);
        lateDroppedAtLive_.store(LiveMediaSourceWin::latePicturesDropped());
        streamLost.store(false);
        {
            std::lock_guard lock(outputLock);
            fpsFrames = 0;
            fpsRepeated = 0;
            fpsTime = nowNs();
            fpsValue = 0;
        }
        audioOn.store(audioOpened);
        {
            // Checked in the step that sets `live`: a cancel either comes first and wins,
            // or finds the output live and is refused.
            std::lock_guard lock(outputLock);
            if (!startCancelled_) {
                live.store(true);
                return true;
            }
            errorText = "the start was withdrawn";
        }
        // A withdrawn start undoes what was set above. The muxer is closed here because
        // closeOutputs leaves it alone, and before the encoders it was opened with.
        audioOn.store(false);
        recording.store(false);
        armed.store(false);
        muxer_.close();
        closeOutputs();
        return false;
    }

    std::string text;
    // Asked first, since an aborted connect can also leave an error in the muxer and the
    // withdrawal is the real reason.
    if (cancelledStart())
        text = "the start was withdrawn";
    else if (record)
        text = "recording could not start: " + muxer_.lastError();
    else if (multistreamOn.load())
        text = "stream connect failed: " + multistream_.firstFailure();
    else {
        // The muxer's own text of a refused connection already begins with these words.
        static const std::string kConnectFailed = "connect failed: ";
        const std::string why = muxer_.lastError();
        // "connect failed: timeout" becomes "stream connect failed: timeout" instead of naming the
        // failure twice.
        text = "stream connect failed: "
               + (why.compare(0, kConnectFailed.size(), kConnectFailed) == 0 ? why.substr(kConnectFailed.size()) : why);
    }
    {
        std::lock_guard lock(outputLock);
        errorText = text;
    }
    // Comes after the failure text is read, as this stops the multistream set the text may come
    // from.
    closeOutputs();
    return false;
}

// Rounds a time down to the start of its slot by integer division: with start 1000 and period 40,
// 1095 gives 1000 + 2 * 40 = 1080. Without a period, or before the grid starts, the time is
// returned unchanged.
int64_t LiveEngineWin::onSlotGrid(int64_t ns) const
{
    const int64_t start = slotGridStartNs_.load();
    const int64_t period = slotGridPeriodNs_.load();
    if (period <= 0 || ns < start)
        return ns;
    return start + (ns - start) / period * period;
}

// For a counted packet, a failed write marks `diskError` while recording and `streamLost` on a
// single stream whose muxer reports a write failure. A failed multistream push marks neither.
// Uncounted packets only return their result.
bool LiveEngineWin::writeVideoPacket(AVPacket* packet, bool counted)
{
    const bool ok = multistreamOn.load() ? multistream_.pushVideo(packet) : muxer_.writeVideo(packet);
    if (counted) {
        if (!ok && recording.load())
            diskError.store(true);
        else if (!ok && !multistreamOn.load() && muxer_.writeFailed())
            streamLost.store(true);
        if (ok)
            framesSent.fetch_add(1);
    }
    return ok;
}

// A failed audio write doesn't mark the stream lost; that is left to the video path.
bool LiveEngineWin::writeAudioPacket(AVPacket* packet, bool noteDiskError)
{
    const bool ok = multistreamOn.load() ? multistream_.pushAudio(packet) : muxer_.writeAudio(packet);
    if (noteDiskError && !ok && recording.load())
        diskError.store(true);
    return ok;
}

bool LiveEngineWin::CancelGoLive()
{
    {
        std::lock_guard lock(outputLock);
        // Tested under the lock in which StartEncoding sets `live`, so a true return means the
        // start can't go live any more.
        if (!starting.load() || live.load())
            return false;
        startCancelled_ = true;
    }
    muxer_.setAbort(true);
    return true;
}

bool LiveEngineWin::cancelledStart() const
{
    std::lock_guard lock(outputLock);
    return startCancelled_;
}

void LiveEngineWin::ArmRecording()
{
    if (!recording.load() || armed.load())
        return;
    // The clock restarts here, so the time between opening the file and arming isn't counted.
    // `armed` is set last, after the new start time is in place.
    liveStartNs.store(onSlotGrid(nowNs()));
    soundAligned.store(false);
    armed.store(true);
}

void LiveEngineWin::StopLiveAsync()
{
    // A second stop request during a running stop returns without effect.
    if (stopping.exchange(true))
        return;
    joinStopThread();
    auto body = [this] {
        const bool outerStop = runningAsyncStop_;
        // Set only around StopLive; the earlier value is put back after an exception too, since
        // both handlers fall through.
        runningAsyncStop_ = true;
        bool result = false;
        try {
            result = StopLive();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[live-win] stop failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[live-win] stop failed\n");
        }
        runningAsyncStop_ = outerStop;
        // Stored before `stopping` is cleared, so a caller that waits for the flag reads this
        // stop's result; an exception leaves it false.
        recordingOk.store(result);
        stopping.store(false);
    };
    try {
        stopThread = startOutputThread(body);
    } catch (const std::system_error& e) {
        // Without a thread the stop still happens, on the caller's.
        std::fprintf(stderr, "[live-win] stop thread could not start: %s\n", e.what());
        body();
    }
}

// Stops the multistream set before closing the encoders whose contexts it was started with. The
// single muxer is left to the caller.
void LiveEngineWin::closeOutputs()
{
    if (multistreamOn.load()) {
        multistream_.stop();
        multistreamOn.store(false);
    }
    videoEncoder_.close();
    audioEncoder_.close();
    {
        std::lock_guard lock(outputLock);
        encoderLabel.clear();
    }
}

} // namespace tarnwicklive
