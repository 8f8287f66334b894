/*
 * Each body works on local objects and hands its answer to the MethodResult, except convertClip,
 * which returns a JobOutcome. guarded() wraps the MethodResult bodies and turns a std::exception
 * into an error reply. Bodies that hold a decoder or GL objects let go of them first, by close()
 * or by an inner scope that yields a JobFailure. Raw pictures travel as byte vectors, in two of
 * the jobs behind a little-endian header.
 */
#include "plugins/frame_forge/utility_jobs.h"

#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/audio/audio_mixer.h"
#include "core/convert/convert_engine.h"
#include "core/encode/hw_encoder.h"
#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "core/image/chroma_key.h"
#include "core/image/qoi_codec.h"
#include "core/util/output_file.h"
#include "core/video/video_decoder.h"
#include "platform/graphics_adapters.h"

namespace tarnwick {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
namespace fs = std::filesystem;

namespace {

// Runs a job body; an exception is logged and answered with the job's failure code
// instead of leaving the worker thread.
template <typename Body>
void guarded(engine::MethodResult& result, const char* method, const char* code, Body&& body)
{
    // The body answers as its last step, so an exception from the work before it finds the result
    // still unanswered. The exception's text goes to stderr only; the reply names just the method.
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[FrameForge] %s failed: %s\n", method, e.what());
        result.error(code, std::string(method) + " failed");
    }
}

// An error reply decided inside a scope that releases its objects before answering.
struct JobFailure {
    // Both point to string literals, so a failure outlives the scope that returned it. A null
    // code, as from "return {}", means success.
    const char* code = nullptr;
    const char* message = nullptr;
    explicit operator bool() const { return code != nullptr; }
};

void appendLe32(std::vector<uint8_t>& out, int32_t value)
{
    // Shifting puts the lowest byte first whatever the machine's own order: 300 is 0x12C and gives
    // 2C 01 00 00. Going through unsigned keeps the bits of a negative value, so -1 gives four FF
    // bytes.
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Output size of "extractFrames": the picture size as seen, or shrunk so that its larger
// side is maxSide, each side then even and at least 2.
void extractSize(int32_t width, int32_t height, int32_t maxSide, int32_t& outW, int32_t& outH)
{
    // A picture that needs no shrinking keeps its size as it is, odd sides included; the rounding
    // to even applies only below.
    outW = width;
    outH = height;
    const int32_t larger = std::max(width, height);
    if (maxSide <= 0 || larger <= maxSide)
        return;
    // The product is taken in 64 bits so that it cannot overflow, and / 2 * 2 drops an odd pixel.
    // 1920 x 1080 with maxSide 500 gives 500 and 281, which becomes 280. A 4000 x 10 strip with
    // maxSide 100 gives a height of 0, raised to 2.
    outW = std::max<int32_t>(2, static_cast<int32_t>(int64_t(width) * maxSide / larger) / 2 * 2);
    outH = std::max<int32_t>(2, static_cast<int32_t>(int64_t(height) * maxSide / larger) / 2 * 2);
}

// Appends the picture scaled to outW x outH by nearest pixel.
void appendNearest(std::vector<uint8_t>& out, const std::vector<uint8_t>& rgba, int32_t width,
                   int32_t height, int32_t outW, int32_t outH)
{
    // Four bytes are moved as one unit, so the order of the channels does not matter here.
    const auto* src = reinterpret_cast<const uint32_t*>(rgba.data());
    const size_t at = out.size();
    out.resize(at + size_t(outW) * outH * 4);
    // Taken after the resize, which may move the vector's storage.
    auto* dst = reinterpret_cast<uint32_t*>(out.data() + at);
    for (int32_t y = 0; y < outH; ++y) {
        // Rounding down keeps sy below height, even for the last row. Going from 4 rows to 2 picks
        // rows 0 and 2; going from 2 to 4 picks 0, 0, 1, 1.
        const int64_t sy = int64_t(y) * height / outH;
        for (int32_t x = 0; x < outW; ++x)
            *dst++ = src[sy * width + int64_t(x) * width / outW];
    }
}

bool endsWithPngIgnoringCase(const std::string& name)
{
    // Guards the subtraction below: for a shorter name size() - 4 would wrap to a huge position
    // and substr() would throw.
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // tolower() accepts only values of an unsigned char or EOF. The lambda's parameter type brings
    // bytes of non-ASCII names, negative where char is signed, into that range.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".png";
}

// One PNG of "convertToQoi": true when its QOI copy was written and the PNG removed.
bool convertPngToQoi(const fs::path& png)
{
    const std::string path = png.string();
    // stb_image would hand a 16-bit picture out as 8-bit: such an original stays.
    if (stbi_is_16_bit(path.c_str())) {
        std::fprintf(stderr, "[FrameForge] convertToQoi: %s is not 8-bit, left as it is\n", path.c_str());
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The 4 asks for RGBA whatever the file holds, which is why desc.channels is 4 and not the
    // file's own count in channels. The deleter frees the pixels on each way out.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load(path.c_str(), &w, &h, &channels, 4),
                                                      stbi_image_free);
    if (!pixels)
        return false;
    // The caller admits only names that end in .png, so the last dot is the one before the
    // extension: "a.b.png" becomes "a.b.qoi".
    const std::string qoiPath = path.substr(0, path.rfind('.')) + ".qoi";
    QoiDesc desc;
    desc.width = static_cast<uint32_t>(w);
    desc.height = static_cast<uint32_t>(h);
    desc.channels = 4;
    desc.colorspace = 0;
    // The PNG goes only after its copy is written; a failed write returns here with the original
    // still in place.
    if (qoiWriteFile(qoiPath, pixels.get(), desc) <= 0)
        return false;
    std::error_code ec;
    fs::remove(png, ec);
    return true;
}

} // namespace

JobOutcome UtilityJobs::convertClip(const ExportStepParams& params, bool parallelEncode,
                                    JobControl& control)
{
    // The conversion is a static call, so there is no engine object to ask for a failure reason as
    // the render jobs do: the outcome rests on the returned map alone.
    return JobOutcome::fromResultMap(
        ConvertEngine::convert(params, parallelEncode, control.progress, control.cancel));
}

void UtilityJobs::extractFrame(const ExtractFrameJob& job, engine::MethodResult& result)
{
    guarded(result, "extractFrame", "DECODE_FAIL", [&] {
        // Added to both error texts, so the caller can tell which kind of decoding was asked for.
        const std::string mode = job.forceSoftware ? " [software decode]" : " [hardware decode]";
        VideoDecoder decoder;
        decoder.setHwAccelOff(job.forceSoftware);
        if (!decoder.open(job.videoPath)) {
            result.error("OPEN_FAIL", "file open failed \xE2\x80\x94 decoder could not read the file "
                                      "(path, permission, or unsupported codec)" + mode);
            return;
        }
        // A time of up to 0.01 s needs no seek: decoding starts where open() left the decoder.
        if (job.timeSec > 0.01)
            decoder.seek(job.timeSec);
        const int32_t w = decoder.width(), h = decoder.height();
        // A negative side counts as 0. The buffer is then empty and the request ends as "no frame"
        // below, where a negative number turned into size_t would ask for a huge allocation.
        std::vector<uint8_t> rgba(size_t(std::max(w, 0)) * std::max(h, 0) * 4, 0);
        const bool decoded = !rgba.empty() && decoder.decodeFrameRgba(rgba.data());
        // These are read while the decoder is still open, since the reply is built after close().
        const int32_t rotation = decoder.rotationDeg();
        const double duration = decoder.durationSec();
        const double sampleAspect = decoder.sampleAspect();
        decoder.close();
        if (!decoded) {
            result.error("DECODE_FAIL", "decoder opened the file but produced no frame (decode failed)" + mode);
            return;
        }
        EncodableMap reply;
        reply[EncodableValue("width")] = EncodableValue(w);
        reply[EncodableValue("height")] = EncodableValue(h);
        reply[EncodableValue("rotation")] = EncodableValue(rotation);
        reply[EncodableValue("duration")] = EncodableValue(duration);
        // Width over height of one stored pixel: the picture is seen width x this wide.
        reply[EncodableValue("sampleAspect")] = EncodableValue(sampleAspect);
        // Moved and not copied: a 1920 x 1080 picture is about 8 MB.
        reply[EncodableValue("rgba")] = EncodableValue(std::move(rgba));
        result.success(EncodableValue(std::move(reply)));
    });
}

void UtilityJobs::extractFrames(const ExtractFramesJob& job, engine::MethodResult& result)
{
    guarded(result, "extractFrames", "DECODE_FAIL", [&] {
        VideoDecoder decoder;
        if (!decoder.open(job.videoPath)) {
            result.error("OPEN_FAIL", "Cannot open video");
            return;
        }
        const int32_t w = decoder.width(), h = decoder.height();
        // From here on both sides are positive, which the size_t product for the picture buffer
        // and the divisions in the scaling rely on.
        if (w <= 0 || h <= 0) {
            decoder.close();
            result.error("OPEN_FAIL", "Invalid dimensions");
            return;
        }
        // Out at the width the picture is seen at (a 720 x 576 PAL frame of 16:15 pixels
        // comes out 4:3).
        const auto shownW = static_cast<int32_t>(std::lround(w * decoder.sampleAspect()));
        int32_t outW = 0, outH = 0;
        // Scaling to the seen width also corrects the pixel shape. For that PAL frame shownW is
        // 768, and maxSide 256 gives 256 x 192. The lower bound of 1 covers an aspect so small
        // that the width rounds to 0.
        extractSize(std::max<int32_t>(shownW, 1), h, job.maxSide, outW, outH);
        // The first 12 bytes are kept free for count, width and height, and the pictures follow
        // back to back. The count is known only after the loop, so the header is filled in at the
        // end.
        std::vector<uint8_t> reply(12);
        std::vector<uint8_t> picture(size_t(w) * h * 4);
        int32_t count = 0;
        for (double t : job.times) {
            if (t > 0.01)
                decoder.seek(t);
            // A time that yields no picture is left out and not counted, so picture i of the reply
            // need not belong to times[i]. Only when no time yields one does the job fail.
            if (!decoder.decodeFrameRgba(picture.data()))
                continue;
            appendNearest(reply, picture, w, h, outW, outH);
            ++count;
        }
        decoder.close();
        if (count == 0) {
            result.error("DECODE_FAIL", "No frames decoded");
            return;
        }
        std::vector<uint8_t> header;
        appendLe32(header, count);
        appendLe32(header, outW);
        appendLe32(header, outH);
        std::copy(header.begin(), header.end(), reply.begin());
        result.success(EncodableValue(std::move(reply)));
    });
}

void UtilityJobs::mixAudio(const MixAudioJob& job, engine::MethodResult& result)
{
    guarded(result, "mixAudio", "MIX_FAILED", [&] {
        AudioMixer mixer;
        mixer.tracks = job.sources;
        const bool mixed = mixer.mixAndEncode(job.outputPath, job.durationSec, 44100);
        mixer.close();
        // A mix that fails without an exception is still answered as a success carrying false;
        // MIX_FAILED is the answer to an exception.
        result.success(EncodableValue(mixed));
    });
}

void UtilityJobs::processChromaFrame(const ChromaFrameJob& job, engine::MethodResult& result)
{
    guarded(result, "processChromaFrame", "LOAD_FAIL", [&] {
        ChromaKeyParams params;
        params.keyR = job.keyR;
        params.keyG = job.keyG;
        params.keyB = job.keyB;
        params.threshold = job.threshold;
        params.softness = job.softness;
        std::vector<uint8_t> keyed = chromaKeyImage(job.imagePath, params);
        // The result begins with 8 bytes of width and height, so anything shorter holds no picture
        // and counts as a load failure.
        if (keyed.size() < 8) {
            result.error("LOAD_FAIL", "Cannot load image");
            return;
        }
        // The header is written in the machine's order; the reply's is little-endian.
        int32_t w = 0, h = 0;
        std::memcpy(&w, keyed.data(), 4);
        std::memcpy(&h, keyed.data() + 4, 4);
        std::vector<uint8_t> header;
        appendLe32(header, w);
        appendLe32(header, h);
        // Written over the old header in place, so the pixels behind it do not move. On a
        // little-endian machine the bytes stay the same.
        std::copy(header.begin(), header.end(), keyed.begin());
        result.success(EncodableValue(std::move(keyed)));
    });
}

void UtilityJobs::convertToQoi(const ConvertToQoiJob& job, engine::MethodResult& result)
{
    guarded(result, "convertToQoi", "QOI_FAILED", [&] {
        std::vector<fs::path> pngs;
        std::error_code ec;
        // The paths are gathered first and converted afterwards, because the conversion adds and
        // removes files in the directory being walked. If the directory cannot be opened, the loop
        // does not run and the reply counts 0 and 0.
        for (fs::directory_iterator it(job.directory, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && endsWithPngIgnoringCase(it->path().filename().string()))
                pngs.push_back(it->path());
        }
        // Directory order is unspecified; sorting makes the order of work repeatable.
        std::sort(pngs.begin(), pngs.end());
        int32_t converted = 0, failed = 0;
        // The conditional yields the counter itself, so ++ raises the chosen one. A 16-bit PNG
        // that is left alone counts as failed.
        for (const fs::path& png : pngs)
            ++(convertPngToQoi(png) ? converted : failed);
        EncodableMap reply;
        reply[EncodableValue("converted")] = EncodableValue(converted);
        reply[EncodableValue("failed")] = EncodableValue(failed);
        result.success(EncodableValue(std::move(reply)));
    });
}

void UtilityJobs::detectHardware(engine::MethodResult& result)
{
    guarded(result, "detectHardware", "DETECT_FAILED", [&] {
        EncodableList adapters;
        for (const platform::GraphicsAdapter& a : platform::listGraphicsAdapters()) {
            EncodableMap entry;
            entry[EncodableValue("name")] = EncodableValue(a.name);
            entry[EncodableValue("vendor")] = EncodableValue(a.vendor.empty() ? std::string("Other") : a.vendor);
            entry[EncodableValue("vramMB")] = EncodableValue(a.vramMB);
            adapters.push_back(EncodableValue(std::move(entry)));
        }
        EncodableList encoders;
        // Each candidate is probed, so the reply names only those usable on this machine, in this
        // order; with none usable the list is empty.
        for (const char* name : {"h264_nvenc", "h264_amf", "h264_qsv"}) {
            if (HwEncoder::isEncoderUsable(name))
                encoders.push_back(EncodableValue(name));
        }
        EncodableMap reply;
        reply[EncodableValue("adapters")] = EncodableValue(std::move(adapters));
        reply[EncodableValue("encoders")] = EncodableValue(std::move(encoders));
        result.success(EncodableValue(std::move(reply)));
    });
}

void UtilityJobs::testGl(engine::MethodResult& result)
{
    guarded(result, "testGL", "GL_INIT_FAILED", [&] {
        // Declared outside the scope below because the reply reports the values read back, after
        // the context is gone.
        std::vector<uint8_t> pixels(64 * 64 * 4, 0);
        // The context and renderer live in this scope only: released before the reply.
        const JobFailure failure = [&]() -> JobFailure {
            // Locals are destroyed in reverse order, so the renderer goes first while its context
            // still exists. Keep the context declared before it.
            GlContext context;
            GlRenderer renderer;
            if (!context.init())
                return {"GL_INIT_FAILED", "Failed to create OpenGL context"};
            if (!renderer.init(64, 64))
                return {"RENDERER_INIT_FAILED", "Failed to init GL renderer"};
            if (!renderer.createFramebuffer(64, 64))
                return {"FBO_FAILED", "Failed to create FBO"};
            renderer.bindFramebuffer();
            // Opaque red with alpha in the top byte. The check below expects 255, 0, 0, 255 in
            // memory, so swapped channels fail it as well as a clear that did nothing.
            renderer.clear(0xFFFF0000u);
            renderer.readPixels(pixels.data(), 64, 64);
            renderer.bindDefaultFramebuffer();
            return {};
        }();
        if (failure) {
            result.error(failure.code, failure.message);
            return;
        }
        // One pixel is enough, as the clear fills the whole target. A wrong colour is no error
        // reply: the job succeeds with pixelTestOk false and the values it read.
        const bool pixelOk = pixels[0] == 255 && pixels[1] == 0 && pixels[2] == 0 && pixels[3] == 255;
        EncodableMap reply;
        reply[EncodableValue("glContextOk")] = EncodableValue(true);
        reply[EncodableValue("fboOk")] = EncodableValue(true);
        reply[EncodableValue("pixelTestOk")] = EncodableValue(pixelOk);
        reply[EncodableValue("r")] = EncodableValue(int32_t(pixels[0]));
        reply[EncodableValue("g")] = EncodableValue(int32_t(pixels[1]));
        reply[EncodableValue("b")] = EncodableValue(int32_t(pixels[2]));
        reply[EncodableValue("a")] = EncodableValue(int32_t(pixels[3]));
        result.success(EncodableValue(std::move(reply)));
    });
}

void UtilityJobs::testEncode(const TestEncodeJob& job, engine::MethodResult& result)
{
    guarded(result, "testEncode", "ENCODER_FAILED", [&] {
        constexpr int32_t kW = 320, kH = 240, kFrames = 90;
        // Outside the scope, since the reply needs the name after the encoder has been destroyed.
        std::string encoderName;
        // GL and the encoder live in this scope only: released before the reply.
        const JobFailure failure = [&]() -> JobFailure {
            // The declaration order matters here too: the encoder and then the renderer are
            // destroyed before the context.
            GlContext context;
            GlRenderer renderer;
            HwEncoder encoder;
            if (!context.init())
                return {"GL_INIT_FAILED", "Failed to create GL context"};
            if (!renderer.init(kW, kH) || !renderer.createFramebuffer(kW, kH))
                return {"RENDERER_FAILED", "Failed to init renderer/FBO"};
            if (!encoder.open(job.outputPath, kW, kH, 30, 2000000, false, "auto"))
                return {"ENCODER_FAILED", "Failed to init encoder"};
            std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
            // Maps a sine of -1 to 1 onto 0 to 255, so a channel cannot spill into its neighbour
            // when shifted. A sine of 0 gives 127.5, cut to 127.
            auto level = [](float s) { return static_cast<uint32_t>((s * 0.5f + 0.5f) * 255.0f); };
            bool encoded = true;
            for (int32_t i = 0; i < kFrames && encoded; ++i) {
                renderer.bindFramebuffer();
                // The angle makes about one full turn over the run, and the channels lie a third
                // of a turn apart, so the colour keeps changing. Frame 0 has red 127, green 238
                // and blue 17.
                const float a = static_cast<float>(i) / kFrames * 6.28f;
                renderer.clear(0xFF000000u | level(std::sin(a)) << 16 | level(std::sin(a + 2.09f)) << 8
                               | level(std::sin(a + 4.18f)));
                renderer.readPixels(pixels.data(), kW, kH);
                renderer.bindDefaultFramebuffer();
                encoded = encoder.encodeFrame(pixels.data(), i);
            }
            // After a refused frame finish() is skipped, but close() runs either way, ahead of the
            // removal of a failed output.
            encoded = encoded && encoder.finish();
            encoder.close();
            encoderName = encoder.encoderName;
            if (!encoded) {
                // A cut-short test video is not left looking finished.
                removeUnfinishedOutput(job.outputPath, "[FrameForge]");
                return {"ENCODER_FAILED", "Failed to encode the test video"};
            }
            return {};
        }();
        if (failure) {
            result.error(failure.code, failure.message);
            return;
        }
        EncodableMap reply;
        reply[EncodableValue("success")] = EncodableValue(true);
        reply[EncodableValue("encoder")] = EncodableValue(encoderName);
        reply[EncodableValue("outputPath")] = EncodableValue(job.outputPath);
        reply[EncodableValue("frames")] = EncodableValue(kFrames);
        result.success(EncodableValue(std::move(reply)));
    });
}

} // namespace tarnwick
