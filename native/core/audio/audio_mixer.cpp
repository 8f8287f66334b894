/*
 * Sums audio tracks into stereo float blocks on a timeline counted in frames, either block by
 * block through fill or straight into an AAC file through mixAndEncode. prepare comes first and
 * builds one TrackState for each entry of tracks, matched by index; mixAndEncode runs it itself.
 * Both routes call mix, which reads positionFrames but leaves advancing it to the caller. mix
 * takes each track's sound from that track's own buffer, which refill tops up from its
 * AudioDecoder. With openOnCue, set during encoding, a decoder is opened when its track begins and
 * released when it finishes.
 */
#include "core/audio/audio_mixer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace tarnwick {
namespace {

constexpr int32_t kTrackBufferFrames = 4096;

std::string errorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof(buf));
    return buf;
}

} // namespace

AudioMixer::~AudioMixer() {
    close();
    tracks.clear();
}

// Drops the decoders and the position but leaves tracks in place, so prepare can call it first and
// then rebuild from the same list.
void AudioMixer::close() {
    active = false;
    positionFrames = 0;
    for (auto& state : trackStates)
        if (state && state->decoder)
            state->decoder->close();
    trackStates.clear();
}

// Gives 0 while no sample rate has been set, which avoids a division by zero.
double AudioMixer::positionSec() const {
    return sampleRate > 0 ? static_cast<double>(positionFrames.load()) / sampleRate : 0.0;
}

// An earlier session is closed before the arguments are checked, so a refused call ends it too.
bool AudioMixer::prepare(double duration, int32_t rate) {
    std::lock_guard<std::mutex> lock(prepareLock);
    close();
    if (duration <= 0.0 || tracks.empty() || rate <= 0)
        return false;
    sampleRate = rate;
    durationSec = duration;
    positionFrames = 0;
    openAttempts = 0;
    openSuccesses = 0;

    trackStates.resize(tracks.size());
    int prepared = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        trackStates[i] = std::make_unique<TrackState>();
        TrackState& state = *trackStates[i];
        state.index = static_cast<int32_t>(i);
        const AudioSourceSpec& track = tracks[i];
        // A skipped track still gets an entry, marked finished, so that trackStates and tracks
        // keep the same indexes.
        if (track.muted || track.path.empty()) {
            state.finished = true;
            continue;
        }
        // A trim end of 0 means the track runs to the end of its file, so the order of the two
        // trims is checked only for a positive one.
        if (track.trimEndSec > 0.0 && track.trimEndSec <= track.trimStartSec) {
            std::fprintf(stderr,
                         "[AudioMixer] Track %zu skipped: trim end %.2fs is not after trim "
                         "start %.2fs\n",
                         i, track.trimEndSec, track.trimStartSec);
            state.finished = true;
            continue;
        }
        // With openOnCue a track counts as prepared before its file has been touched; encodeAll
        // checks later whether any of them really opened.
        if (openOnCue || openTrack(i))
            ++prepared;
    }
    active = true;
    std::fprintf(stderr, "[AudioMixer] Prepared: %d/%zu tracks, %.1fs duration, %dHz%s\n",
                 prepared, tracks.size(), duration, rate,
                 openOnCue ? " (decoders open on cue)" : "");
    return prepared > 0;
}

// A failed open marks the track finished, so mix passes it over instead of trying the file again
// in each block. openOnCue doubles as the audio-only flag, which gives files opened in the middle
// of a mix the quick probe first.
bool AudioMixer::openTrack(size_t i) {
    TrackState& state = *trackStates[i];
    const AudioSourceSpec& track = tracks[i];
    state.buffer.assign(static_cast<size_t>(kTrackBufferFrames) * 2, 0.0f);
    state.bufferedFrames = 0;
    state.readPos = 0;
    state.spanFrames = 0;
    ++openAttempts;
    state.decoder = std::make_unique<AudioDecoder>();
    if (state.decoder->openWithRetry(track.path, sampleRate, openOnCue)) {
        if (track.trimStartSec > 0.0)
            state.decoder->seek(track.trimStartSec);
        ++openSuccesses;
        std::fprintf(stderr,
                     "[AudioMixer] Track %zu opened: %s (vol=%.2f, offset=%.1fs, "
                     "trim=%.1f-%.1fs, loop=%d, type=%d)\n",
                     i, track.path.c_str(), track.volume, track.startOffsetSec,
                     track.trimStartSec, track.trimEndSec, track.loop ? 1 : 0, track.type);
        return true;
    }
    std::fprintf(stderr, "[AudioMixer] Track %zu FAILED to open: %s\n", i, track.path.c_str());
    state.decoder.reset();
    state.finished = true;
    return false;
}

// Refills the track's buffer from its file position. The trimmed span is counted in
// frames read since the last (re)start at trimStartSec, so a trimmed track ends, or loops,
// exactly at its trim end.
bool AudioMixer::refill(TrackState& state, const AudioSourceSpec& track) {
    // A trim from 2.0 s to 5.5 s at 44100 Hz gives 154350 frames: 37 full reads of 4096, then one
    // of 2798, after which nothing is left. -1 means no limit.
    const int64_t spanLimit =
        track.trimEndSec > 0.0
            ? static_cast<int64_t>(std::llround((track.trimEndSec - track.trimStartSec) * sampleRate))
            : -1;
    auto readSome = [&]() -> int32_t {
        int32_t want = kTrackBufferFrames;
        if (spanLimit >= 0) {
            const int64_t left = spanLimit - state.spanFrames;
            if (left <= 0)
                return 0;
            want = static_cast<int32_t>(std::min<int64_t>(want, left));
        }
        return state.decoder->read(state.buffer.data(), want);
    };
    int32_t got = readSome();
    // A looping track returns to trimStartSec and tries once more. A second empty read finishes
    // it, so a file that yields no sound cannot loop forever.
    if (got <= 0 && track.loop) {
        if (state.decoder->seek(track.trimStartSec)) {
            state.spanFrames = 0;
            got = readSome();
        }
    }
    if (got <= 0) {
        state.finished = true;
        state.bufferedFrames = 0;
        state.readPos = 0;
        return false;
    }
    state.spanFrames += got;
    state.bufferedFrames = got;
    state.readPos = 0;
    return true;
}

// Adds n stereo frames to block, which the caller must have zeroed, and reads the block's start
// time from positionFrames, which the caller advances afterwards.
void AudioMixer::mix(float* block, int32_t n) {
    if (!block || n <= 0 || sampleRate <= 0)
        return;
    const double t = static_cast<double>(positionFrames.load()) / sampleRate;
    const double blockEnd = t + static_cast<double>(n) / sampleRate;
    const size_t count = std::min(tracks.size(), trackStates.size());

    // A running track of type 2 silences those of type 0 for the whole block. They are skipped
    // without being read, so they later resume where they stopped. The test uses the block's start
    // time, so a type 2 track that begins mid-block takes effect from the next block.
    bool voiceOver = false;
    for (size_t k = 0; k < count; ++k) {
        const AudioSourceSpec& tr = tracks[k];
        if (tr.type == 2 && !tr.muted && t >= tr.startOffsetSec && trackStates[k] &&
            !trackStates[k]->finished)
            voiceOver = true;
    }

    for (size_t k = 0; k < count; ++k) {
        TrackState& state = *trackStates[k];
        const AudioSourceSpec& track = tracks[k];
        if (state.finished || track.muted || (voiceOver && track.type == 0) ||
            track.startOffsetSec >= blockEnd)
            continue;
        if (!state.decoder) {
            if (!openOnCue || !openTrack(k))
                continue;
        }
        int32_t leadIn = 0;
        // For a track starting in mid-block, this is the number of frames to leave untouched. At
        // 48000 Hz, a block starting at frame 47104 and a track offset of 1.0 s give 896, so in a
        // 1024-frame block the track fills the last 128.
        if (track.startOffsetSec > t)
            leadIn = std::min(
                n, std::max(0, static_cast<int32_t>((track.startOffsetSec - t) * sampleRate + 0.5)));
        int32_t p = leadIn;
        int32_t remaining = n - leadIn;
        const float volume = static_cast<float>(track.volume);
        // One block may need several refills, for instance the end of a loop and its restart,
        // which then join without a gap.
        while (remaining > 0 && !state.finished && state.decoder) {
            if (state.readPos >= state.bufferedFrames && !refill(state, track))
                break;
            const int32_t m = std::min(remaining, state.bufferedFrames - state.readPos);
            const float* src = state.buffer.data() + static_cast<size_t>(state.readPos) * 2;
            float* dst = block + static_cast<size_t>(p) * 2;
            for (int32_t i = 0; i < m * 2; ++i)
                dst[i] += volume * src[i];
            state.readPos += m;
            p += m;
            remaining -= m;
        }
        // Releasing finished tracks at once keeps down the number of files and decoders held open
        // during a long encode.
        if (openOnCue && state.finished && state.decoder) {
            state.decoder->close();
            state.decoder.reset();
            state.buffer.clear();
            state.buffer.shrink_to_fit();
        }
    }

    // Limiting comes after all tracks are summed, so a peak in one can still be cancelled by
    // another. Two samples of 0.8 and 0.7 add up to 1.5 and come out as 1.0.
    for (int32_t i = 0; i < n * 2; ++i) {
        if (block[i] > 1.0f)
            block[i] = 1.0f;
        else if (block[i] < -1.0f)
            block[i] = -1.0f;
    }
}

// Delivers a full block of n frames even when inactive or past the end, where it is silence. The
// position moves in whole blocks, so it can pass durationSec by less than one block.
int32_t AudioMixer::fill(float* block, int32_t n) {
    if (!block || n <= 0)
        return 0;
    std::memset(block, 0, static_cast<size_t>(n) * 2 * sizeof(float));
    if (active.load() && positionSec() < durationSec) {
        mix(block, n);
        positionFrames += n;
    }
    return n;
}

// openOnCue is switched around encodeAll here so that it is reset whichever of that method's many
// exits is taken.
bool AudioMixer::mixAndEncode(const std::string& outputPath, double duration, int32_t rate) {
    samplesWritten = 0;
    if (tracks.empty()) {
        std::fprintf(stderr, "[AudioMixer] No sources to mix\n");
        return false;
    }
    std::fprintf(stderr, "[AudioMixer] mixAndEncode: %zu sources, %.1fs, %dHz \xe2\x86\x92 %s\n",
                 tracks.size(), duration, rate, outputPath.c_str());
    openOnCue = true;
    const bool ok = encodeAll(outputPath, duration, rate);
    openOnCue = false;
    return ok;
}

bool AudioMixer::encodeAll(const std::string& outputPath, double duration, int32_t rate) {
    if (!prepare(duration, rate)) {
        std::fprintf(stderr, "[AudioMixer] Failed to prepare decoders\n");
        return false;
    }

    AVFormatContext* out = nullptr;
    AVCodecContext* enc = nullptr;
    SwrContext* conv = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    bool fileOpened = false;
    std::string failure;

    // Runs on both success and failure, at whatever stage was reached: pointers not yet filled are
    // null and are passed over. It also closes the mixer, so prepare is needed before fill can
    // play again.
    auto cleanup = [&](bool success) {
        av_packet_free(&pkt);
        av_frame_free(&frame);
        swr_free(&conv);
        avcodec_free_context(&enc);
        if (out) {
            if (fileOpened && out->pb)
                avio_closep(&out->pb);
            avformat_free_context(out);
            out = nullptr;
        }
        close();
        // A mix that failed never leaves a file that looks finished.
        if (!success && fileOpened)
            ::unlink(outputPath.c_str());
    };
    auto fail = [&](const std::string& text) {
        std::fprintf(stderr, "[AudioMixer] %s\n", text.c_str());
        cleanup(false);
        return false;
    };

    if (avformat_alloc_output_context2(&out, nullptr, nullptr, outputPath.c_str()) < 0 || !out) {
        out = nullptr;
        return fail("Failed to create output context");
    }
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return fail("AAC encoder not found");
    AVStream* stream = avformat_new_stream(out, nullptr);
    if (!stream)
        return fail("Failed to create audio stream");
    enc = avcodec_alloc_context3(aac);
    if (!enc)
        return fail("Failed to open AAC encoder");
    enc->sample_rate = rate;
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&enc->ch_layout, 2);
    enc->bit_rate = 128000;
    enc->time_base = AVRational{1, rate};
    // Some containers want the codec's setup data in the file header instead of in the packets.
    // The flag must be set before avcodec_open2, and the parameters copied to the stream after it,
    // when that data exists.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, aac, nullptr) < 0)
        return fail("Failed to open AAC encoder");
    if (avcodec_parameters_from_context(stream->codecpar, enc) < 0)
        return fail("Failed to create audio stream");
    stream->time_base = enc->time_base;

    if (!(out->oformat->flags & AVFMT_NOFILE)) {
        const int rc = avio_open(&out->pb, outputPath.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0)
            return fail("Failed to open output file: " + errorText(rc));
        fileOpened = true;
    }
    int rc = avformat_write_header(out, nullptr);
    // Writes are buffered, so a disk error may show up in pb->error while the call itself reports
    // success. The same check follows each packet and the trailer.
    if (rc >= 0 && out->pb && out->pb->error < 0)
        rc = out->pb->error;
    if (rc < 0)
        return fail("Failed to write header: " + errorText(rc));

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    // mix produces interleaved floats and the encoder takes planar ones. The rate is the same on
    // both sides, so n frames in give n frames out.
    rc = swr_alloc_set_opts2(&conv, &stereo, AV_SAMPLE_FMT_FLTP, rate, &stereo,
                             AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
    av_channel_layout_uninit(&stereo);
    if (rc < 0 || !conv || swr_init(conv) < 0)
        return fail("Failed to create sample converter");

    // The encoder dictates how many frames it takes at a time; 1024 is used if it names no size.
    const int blockSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    std::vector<float> block(static_cast<size_t>(blockSize) * 2);
    frame = av_frame_alloc();
    pkt = av_packet_alloc();
    if (!frame || !pkt)
        return fail("Out of memory");
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->nb_samples = blockSize;
    frame->sample_rate = rate;
    av_channel_layout_default(&frame->ch_layout, 2);
    if (av_frame_get_buffer(frame, 0) < 0)
        return fail("Out of memory");

    // Takes out the packets the encoder has ready. EAGAIN means it wants more input and EOF that
    // it is fully drained; both count as success. On an error the text is left in failure for the
    // caller to report.
    auto writePackets = [&]() -> bool {
        for (;;) {
            int r = avcodec_receive_packet(enc, pkt);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                failure = "Encode failed: " + errorText(r);
                return false;
            }
            // avformat_write_header may have replaced the stream's time base, so the encoder's
            // timestamps are converted to the one now in force.
            av_packet_rescale_ts(pkt, enc->time_base, stream->time_base);
            pkt->stream_index = stream->index;
            r = av_interleaved_write_frame(out, pkt);
            av_packet_unref(pkt);
            if (r >= 0 && out->pb && out->pb->error < 0)
                r = out->pb->error;
            if (r < 0) {
                failure = "Write failed: " + errorText(r);
                return false;
            }
        }
    };

    // At 44100 Hz, 2.5 s gives 110250 frames: 107 blocks of 1024 and a last one of 682. A fraction
    // of a frame is cut off.
    const int64_t total = static_cast<int64_t>(static_cast<double>(rate) * duration);
    int64_t written = 0;
    while (written < total) {
        const int n = static_cast<int>(std::min<int64_t>(blockSize, total - written));
        std::memset(block.data(), 0, static_cast<size_t>(n) * 2 * sizeof(float));
        if (active.load() && positionSec() < durationSec) {
            mix(block.data(), n);
            positionFrames += n;
        }
        // The encoder may still hold a reference to the previous block's data; this gives the
        // frame a fresh copy in that case, so that data is not overwritten.
        if (av_frame_make_writable(frame) < 0)
            return fail("Out of memory");
        const uint8_t* in = reinterpret_cast<const uint8_t*>(block.data());
        if (swr_convert(conv, frame->data, n, &in, n) < 0)
            return fail("Sample conversion failed");
        frame->nb_samples = n;
        // The time base is 1/rate, so the count of frames written so far is itself the timestamp.
        frame->pts = written;
        if (avcodec_send_frame(enc, frame) < 0)
            return fail("Encode failed");
        if (!writePackets())
            return fail(failure);
        written += n;
    }

    // With decoders opened on cue, it is known only now whether any file could be read. If no
    // track was due within the duration, nothing was attempted and a silent file is a valid
    // result.
    if (openAttempts > 0 && openSuccesses == 0)
        return fail("No source could be opened: nothing to mix");

    // A null frame makes the encoder give up the packets it still holds; they have to be written
    // before the trailer.
    if (avcodec_send_frame(enc, nullptr) < 0 || !writePackets())
        return fail(failure.empty() ? "Encode failed" : failure);
    rc = av_write_trailer(out);
    if (out->pb) {
        avio_flush(out->pb);
        if (rc >= 0 && out->pb->error < 0)
            rc = out->pb->error;
    }
    if (rc < 0)
        return fail("Failed to write trailer: " + errorText(rc));
    if (fileOpened) {
        // Closed here and not left to cleanup, because the last buffered bytes may fail to be
        // written and the result must be checked. avio_closep clears pb, so cleanup does not close
        // it twice.
        rc = avio_closep(&out->pb);
        fileOpened = false;
        if (rc < 0) {
            fileOpened = true; // so the failed file is removed
            return fail("Failed to close output: " + errorText(rc));
        }
    }
    // Set only once the file is complete, so after a failure it remains 0. It counts frames, not
    // the samples of both channels.
    samplesWritten = written;
    cleanup(true);
    std::fprintf(stderr, "[AudioMixer] mixAndEncode complete: %lld samples written\n",
                 static_cast<long long>(written));
    return true;
}

} // namespace tarnwick
