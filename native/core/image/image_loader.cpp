/*
 * Turns a picture path into RGBA pixels. loadImage decodes a .qoi path directly; for other paths
 * it reads the source, computes a stamp from its bytes and accepts a QOI copy from the cache
 * folder only when the stamp stored behind it matches. Otherwise stb_image decodes the bytes
 * already in memory, FFmpeg takes over when that yields nothing, and either result is written back
 * as a stamped copy. PictureLimits is consulted on each decoding route, and writing copies
 * triggers an occasional prune of the folder. Whoever receives the pixels frees them with
 * releaseLoadedImage.
 */
#include "core/image/image_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <stb_image.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "core/image/file_bytes.h"
#include "core/image/picture_limits.h"
#include "core/image/qoi_codec.h"
#include "platform/paths.h"

namespace tarnwick {
namespace {

// A QOI copy written from a source ends with a record of that source, after the QOI end
// marker (QOI readers stop at the marker):
//   name bytes | u32 name length | u64 size | u64 content hash | magic
// The hash is of the source file's bytes: a rewrite within the file system's time
// resolution, or of the same size, still tells the copy apart.
constexpr char kSourceMagic[8] = {'T', 'W', 'K', 'S', 'R', 'C', '0', '2'};
// 28 bytes. The part behind the name has a fixed length, so decodeStamp can find it by counting
// back from the end of the file.
constexpr size_t kSourceFixed = 4 + 8 + 8 + sizeof(kSourceMagic);

struct SourceStamp {
    std::string name;
    uint64_t size = 0;
    uint64_t hash = 0;
};

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Mixes eight bytes at a time, then the rest singly: 20 bytes make two words and four single
// bytes. The length goes into the starting value. The result is stored in stamps and forms part of
// the cache file names, so any change to this function orphans the existing copies.
uint64_t contentHash(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
    const size_t words = bytes.size() / 8;
    for (size_t i = 0; i < words; ++i) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i * 8, 8);
        h = (h ^ w) * 0x100000001b3ull;
        // A multiplication carries changes only towards the higher bits; the shift brings them
        // back down so that they also affect the low bits of the next round.
        h ^= h >> 29;
    }
    for (size_t i = words * 8; i < bytes.size(); ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    h ^= h >> 32;
    return h;
}

SourceStamp stampOf(const std::string& path, const std::vector<uint8_t>& bytes) {
    SourceStamp stamp;
    stamp.name = baseName(path);
    stamp.size = bytes.size();
    stamp.hash = contentHash(bytes);
    return stamp;
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Numbers are written in the machine's own byte order, which decodeStamp reads back the same way.
// For "a.png" the record is 5 + 28 = 33 bytes.
std::vector<uint8_t> encodeStamp(const SourceStamp& s) {
    std::vector<uint8_t> out(s.name.begin(), s.name.end());
    auto put = [&out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    const uint32_t len = static_cast<uint32_t>(s.name.size());
    put(&len, 4);
    put(&s.size, 8);
    put(&s.hash, 8);
    put(kSourceMagic, sizeof(kSourceMagic));
    return out;
}

// Reads the record from the back: magic in the last 8 bytes, then the fixed part at offsets 0
// (name length), 4 (size) and 12 (hash), then the name in front of it. On false, s may already be
// partly filled, so its content counts only after true.
bool decodeStamp(const std::vector<uint8_t>& bytes, SourceStamp& s) {
    if (bytes.size() < kSourceFixed)
        return false;
    const uint8_t* end = bytes.data() + bytes.size();
    if (std::memcmp(end - sizeof(kSourceMagic), kSourceMagic, sizeof(kSourceMagic)) != 0)
        return false;
    const uint8_t* fixed = end - kSourceFixed;
    uint32_t len = 0;
    std::memcpy(&len, fixed, 4);
    std::memcpy(&s.size, fixed + 4, 8);
    std::memcpy(&s.hash, fixed + 12, 8);
    // Checked before the length is subtracted from the pointer, so a wrong length cannot reach in
    // front of the buffer.
    if (len > bytes.size() - kSourceFixed)
        return false;
    s.name.assign(reinterpret_cast<const char*>(fixed - len), len);
    return true;
}

// A PNG whose chunk claims more bytes than the file holds is cut or forged: stb_image
// grows its buffer to the claimed length before it finds the data missing, so an 86-byte
// file can ask for gigabytes. Such a file is refused before stb sees it.
bool pngChunksFit(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return true; // not a PNG: nothing to check here
    // Chunks start after the 8-byte signature. An IHDR chunk with 13 data bytes moves the position
    // from 8 to 8 + 13 + 12 = 33.
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const uint64_t length = (uint64_t(bytes[at]) << 24) | (uint64_t(bytes[at + 1]) << 16) |
                                (uint64_t(bytes[at + 2]) << 8) | uint64_t(bytes[at + 3]);
        // The loop condition guarantees that this subtraction does not wrap. What is left still
        // includes the chunk's CRC; a file that ends inside the CRC passes here, and the loop then
        // stops.
        const uint64_t left = bytes.size() - at - 8;
        if (length > left)
            return false;
        if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0)
            return true;
        at += size_t(length) + 12; // length, type, data, CRC
    }
    return true;
}

// Gives the text after the last dot of the file name in lower case, or nothing when the only dot
// is in a folder name: "/a.b/pic" has no extension. The conversion takes unsigned char because
// tolower is undefined for negative values.
std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Decodes QOI bytes read from path, once the header shows a picture within the limits.
LoadedImage decodeQoiBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
    LoadedImage result;
    QoiDesc desc;
    // The codec takes an int length. The length covers a stamp behind the picture as well; a
    // complete picture has filled all its pixels before decoding gets that far.
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
    if (!qoiReadHeader(bytes.data(), size, &desc) ||
        !PictureLimits::allows(desc.width, desc.height, path))
        return result;
    // Four channels are requested whatever the header says, because LoadedImage is always RGBA.
    // The block comes from malloc, hence kOwnerHeap below.
    uint8_t* pixels = qoiDecode(bytes.data(), size, &desc, 4);
    if (!pixels)
        return result;
    result.pixels = pixels;
    result.width = static_cast<int32_t>(desc.width);
    result.height = static_cast<int32_t>(desc.height);
    result.ownerKind = LoadedImage::kOwnerHeap;
    return result;
}

std::atomic<bool> gFfmpegLoadLogged{false};

// The QOI copies of decoded pictures live in the user's private cache folder, never beside
// the pictures (those may be the user's own, in their own folders). A copy's name is made
// of its source's path, size and time of change, so a moved, resized or rewritten picture
// gets a copy of its own; the recorded stamp still guards a rewrite the name cannot tell.
constexpr uintmax_t kQoiCacheBudgetBytes = uintmax_t{512} << 20;
constexpr int kQoiCachePruneEvery = 64; // copies written between two prunes

std::filesystem::path& qoiCacheFolderOverride() {
    static std::filesystem::path folder;
    return folder;
}

// An empty root is passed on as empty, which callers take as "no cache". Appending the folder name
// to it would give a path relative to the working directory.
std::filesystem::path qoiCacheFolder() {
    if (!qoiCacheFolderOverride().empty())
        return qoiCacheFolderOverride();
    const std::filesystem::path root = platform::cacheRoot();
    return root.empty() ? root : root / "picture_qoi";
}

// 16 digits and the terminator fill the 17 characters; leading zeros keep the width fixed.
std::string hex16(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Oldest copies go first once the folder holds more than its budget.
void pruneQoiCache(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    struct Entry {
        fs::file_time_type time;
        uintmax_t size;
        fs::path path;
    };
    std::vector<Entry> entries;
    uintmax_t total = 0;
    std::error_code ec;
    // The error_code forms are used throughout, so a file that vanishes during the scan is skipped
    // instead of raising an exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        // Temporary files of a running write end in ".tmp" and six characters, so they are neither
        // counted nor deleted here.
        if (!it->is_regular_file(e) || it->path().extension() != ".qoi")
            continue;
        const uintmax_t size = it->file_size(e);
        const fs::file_time_type time = e ? fs::file_time_type{} : it->last_write_time(e);
        if (e)
            continue;
        entries.push_back({time, size, it->path()});
        total += size;
    }
    if (total <= kQoiCacheBudgetBytes)
        return;
    // The order is by time of last write. Loading a copy does not touch that time, so a copy in
    // frequent use can still be the first to go.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    for (const Entry& e : entries) {
        if (total <= kQoiCacheBudgetBytes)
            break;
        std::error_code removeError;
        // Only a file that was really removed lowers the total; after a failed removal the loop
        // goes on to the next oldest.
        if (fs::remove(e.path, removeError))
            total -= e.size;
    }
}

// Counts written copies and prunes on every 64th. The counter starts at the limit, so the first
// write of the process prunes too and clears what earlier runs left. Between prunes the folder may
// exceed its budget. The lock is held during the prune, so two never run at once.
void notePictureCopyWritten(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static int sincePrune = kQoiCachePruneEvery;
    std::lock_guard lock(mutex);
    if (++sincePrune < kQoiCachePruneEvery)
        return;
    sincePrune = 0;
    pruneQoiCache(folder);
}

} // namespace

// Builds "<hash of path>_<size>_<change time in ns>.qoi". A file of 2048 bytes changed at 5 s and
// 250 ns gives a name ending in "_2048_5000000250.qoi". Nothing is created here; writeCachedCopy
// makes the folder when it is needed.
std::string ImageLoader::cachedQoiPathFor(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const std::filesystem::path folder = qoiCacheFolder();
    if (folder.empty())
        return {};
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        absolute = path;
    // Relative and absolute spellings of a path, and ones with "..", end in the same key:
    // "/a/b/../c.png" becomes "/a/c.png". Symbolic links are not resolved, so a link gets a copy
    // of its own.
    const std::string key = absolute.lexically_normal().string();
    const std::vector<uint8_t> keyBytes(key.begin(), key.end());
    const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return (folder / (hex16(contentHash(keyBytes)) + "_" + std::to_string(static_cast<long long>(st.st_size)) + "_" +
                      std::to_string(mtimeNs) + ".qoi"))
        .string();
}

// The override is a plain static without a lock, so it must be set before other threads start
// loading pictures.
void ImageLoader::setQoiCacheFolderForTesting(const std::string& folder) {
    qoiCacheFolderOverride() = folder;
}

// Memory has to go back to the allocator it came from, so ownerKind must stay with its pixels.
// Clearing the record makes a second call on it do nothing.
void releaseLoadedImage(LoadedImage& image) {
    if (image.pixels) {
        if (image.ownerKind == LoadedImage::kOwnerFFmpeg)
            av_free(image.pixels);
        else
            std::free(image.pixels);
    }
    image = LoadedImage{};
}

// "/x/p.v2.png" gives "/x/p.v2.qoi" and "/a.b/pic" gives "/a.b/pic.qoi". Sources that differ only
// in extension, such as p.png and p.jpg, share one name.
std::string ImageLoader::qoiPathFor(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".qoi";
    return path.substr(0, dot) + ".qoi";
}

namespace {

// A null stamp leaves the trailer empty, and writeFileAtomically then writes the QOI data alone.
// The pixels are only read; ownership stays with the caller.
bool writeSidecar(const std::string& sidecarPath, const uint8_t* pixels, int width, int height,
                  const SourceStamp* stamp) {
    if (!pixels || width <= 0 || height <= 0)
        return false;
    const std::vector<uint8_t> encoded = qoiEncodeRgba(pixels, width, height);
    if (encoded.empty())
        return false;
    std::vector<uint8_t> trailer;
    if (stamp)
        trailer = encodeStamp(*stamp);
    return writeFileAtomically(sidecarPath, encoded.data(), encoded.size(), trailer.data(),
                               trailer.size());
}

// The copy of a decoded source in the private cache folder (made when missing).
void writeCachedCopy(const std::string& cachePath, const uint8_t* pixels, int width, int height,
                     const SourceStamp& stamp) {
    if (cachePath.empty())
        return;
    // Failures from here on are not reported to the caller: the picture is already decoded, and
    // without a copy the next load simply decodes the source again.
    const std::filesystem::path folder = std::filesystem::path(cachePath).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec && !std::filesystem::is_directory(folder))
        return;
    ::chmod(folder.c_str(), 0700);
    if (writeSidecar(cachePath, pixels, width, height, &stamp))
        notePictureCopyWritten(folder);
}

} // namespace

// Reads the source again to stamp the copy. If that fails, the copy is written without a stamp,
// and loadImage accepts such a copy only beside a source that no longer exists.
bool ImageLoader::writeQoiSidecar(const std::string& sidecarPath, const uint8_t* pixels,
                                  int width, int height, const std::string& sourcePath) {
    std::vector<uint8_t> source;
    if (!sourcePath.empty() && readFileBytes(sourcePath, source)) {
        const SourceStamp stamp = stampOf(sourcePath, source);
        return writeSidecar(sidecarPath, pixels, width, height, &stamp);
    }
    return writeSidecar(sidecarPath, pixels, width, height, nullptr);
}

LoadedImage ImageLoader::loadImage(const std::string& path) {
    LoadedImage result;
    if (path.empty())
        return result;

    std::vector<uint8_t> bytes;
    // A .qoi path is itself the picture: no stamp is checked, no copy is written, and a failure is
    // final without trying stb_image or FFmpeg.
    if (lowerExtension(path) == "qoi") {
        if (readFileBytes(path, bytes)) {
            result = decodeQoiBytes(bytes, path);
            if (result.pixels)
                return result;
        }
        std::fprintf(stderr, "[RenderEngine] Failed to load image: %s\n", path.c_str());
        return LoadedImage{};
    }

    // The QOI copy counts only when it was made from this source as it is now. When the
    // source is gone (a folder converted to QOI), the copy stands in for it.
    std::vector<uint8_t> source;
    const bool sourceRead = readFileBytes(path, source);
    SourceStamp current;
    if (sourceRead)
        current = stampOf(path, source);
    // While the source exists its copy is the one in the private cache; a copy beside a
    // source that is gone (a folder converted to QOI) stands in for it.
    const std::string cached = sourceRead ? cachedQoiPathFor(path) : std::string();
    const std::string sidecar = sourceRead ? cached : qoiPathFor(path);
    if (!sidecar.empty() && sidecar != path && readFileBytes(sidecar, bytes)) {
        // Three cases. A source that was read needs a copy with an equal stamp. A source that no
        // longer exists lets the copy count without a stamp. A source that exists but could not be
        // read, or is empty, gets no copy at all.
        bool usable = !sourceRead && !pathExists(path);
        SourceStamp recorded;
        if (sourceRead && decodeStamp(bytes, recorded))
            usable = recorded.name == current.name && recorded.size == current.size &&
                     recorded.hash == current.hash;
        if (usable) {
            // A copy that matches but does not decode is no error; loading goes on with the
            // source.
            result = decodeQoiBytes(bytes, sidecar);
            if (result.pixels)
                return result;
        }
    }

    // stb_image reads the size from the header first: a picture beyond the limits is
    // refused there, without decoding, without the FFmpeg attempt and without a copy.
    int w = 0, h = 0, comp = 0;
    if (sourceRead && !pngChunksFit(source)) {
        std::fprintf(stderr, "[RenderEngine] Picture refused: a PNG chunk runs past the end of the file: %s\n",
                     path.c_str());
        return LoadedImage{};
    }
    // stb_image takes an int length, so the size test must come before the cast. Larger files, and
    // formats it does not recognise, are left to FFmpeg.
    const bool stbReadable = sourceRead && source.size() <= static_cast<size_t>(INT32_MAX) &&
                             stbi_info_from_memory(source.data(), static_cast<int>(source.size()),
                                                   &w, &h, &comp);
    if (stbReadable && !PictureLimits::allows(w, h, path)) {
        std::fprintf(stderr, "[RenderEngine] Failed to load image: %s\n", path.c_str());
        return LoadedImage{};
    }
    // The final 4 makes stb_image deliver RGBA whatever the file holds; comp only receives the
    // file's own channel count.
    uint8_t* pixels = stbReadable ? stbi_load_from_memory(source.data(),
                                                          static_cast<int>(source.size()), &w,
                                                          &h, &comp, 4)
                                  : nullptr;
    if (pixels) {
        result.pixels = pixels;
        result.width = w;
        result.height = h;
        result.ownerKind = LoadedImage::kOwnerStb;
        // The stamp was computed from the very bytes that were decoded, so the copy and its stamp
        // belong together.
        writeCachedCopy(cached, pixels, w, h, current);
        return result;
    }

    result = loadImageFFmpeg(path);
    if (result.pixels) {
        // exchange returns the old value, so only the first success in the process is logged, even
        // with several threads loading.
        if (!gFfmpegLoadLogged.exchange(true))
            std::fprintf(stderr, "[RenderEngine] FFmpeg image loader OK: %dx%d %s\n",
                         result.width, result.height, path.c_str());
        if (sourceRead)
            writeCachedCopy(cached, result.pixels, result.width, result.height, current);
        return result;
    }
    std::fprintf(stderr, "[RenderEngine] Failed to load image: %s\n", path.c_str());
    return result;
}

// Opens the file by path, decodes the first frame of its best video stream and converts it to
// tightly packed RGBA. On any failure pixels is null. It neither looks for a QOI copy nor writes
// one; loadImage does both around it.
LoadedImage ImageLoader::loadImageFFmpeg(const std::string& path) {
    LoadedImage result;
    const std::string ext = lowerExtension(path);
    const AVInputFormat* hint = nullptr;
    const char* hintName = nullptr;
    if (ext == "webp")
        hintName = "webp_pipe";
    else if (ext == "png")
        hintName = "png_pipe";
    else if (ext == "jpg" || ext == "jpeg")
        hintName = "jpeg_pipe";
    // The extension picks the demuxer; "image2" steps in when the wanted one is not part of the
    // FFmpeg build.
    if (hintName) {
        hint = av_find_input_format(hintName);
        if (!hint)
            hint = av_find_input_format("image2");
    }

    AVFormatContext* fmt = nullptr;
    int rc = avformat_open_input(&fmt, path.c_str(), hint, nullptr);
    // The hint may be wrong for this file, so a second attempt lets FFmpeg determine the format
    // itself.
    if (rc < 0 && hint) {
        fmt = nullptr;
        rc = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
    }
    if (rc < 0) {
        char err[128] = {0};
        av_strerror(rc, err, sizeof(err));
        std::fprintf(stderr, "[loadImageFFmpeg] avformat_open FAIL: %s (%s)\n", err,
                     path.c_str());
        return result;
    }

    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Captures the pointers by reference and so sees their values at the time of the call.
    // FFmpeg's free functions accept null, which lets each exit below use it however much has been
    // set up.
    auto cleanup = [&]() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
    };

    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        std::fprintf(stderr, "[loadImageFFmpeg] find_stream_info FAIL: %s\n", path.c_str());
        cleanup();
        return result;
    }
    // For FFmpeg a still picture is a video stream with one frame.
    const int streamIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
        std::fprintf(stderr, "[loadImageFFmpeg] no video stream: %s\n", path.c_str());
        cleanup();
        return result;
    }
    AVStream* stream = fmt->streams[streamIndex];
    // The size the container declares, when it declares one, is checked before decoding.
    if (stream->codecpar->width > 0 && stream->codecpar->height > 0 &&
        !PictureLimits::allows(stream->codecpar->width, stream->codecpar->height, path)) {
        cleanup();
        return result;
    }
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder && ext == "webp")
        decoder = avcodec_find_decoder_by_name("webp");
    if (!decoder) {
        std::fprintf(stderr, "[loadImageFFmpeg] no decoder for codec %d: %s\n",
                     static_cast<int>(stream->codecpar->codec_id), path.c_str());
        cleanup();
        return result;
    }
    // The pixel cap has to be in the context before the first packet is decoded; it covers files
    // whose container declares no size or a wrong one.
    codec = avcodec_alloc_context3(decoder);
    if (codec)
        codec->max_pixels = PictureLimits::maxPixels(); // the decoder refuses larger frames
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0) {
        cleanup();
        return result;
    }
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) {
        cleanup();
        return result;
    }

    bool got = false;
    // A decoder may need several packets before it gives a frame, so a receive without a result
    // only continues the loop. Each packet read is unreferenced, including those of other streams.
    while (!got && av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == streamIndex && avcodec_send_packet(codec, packet) >= 0)
            got = avcodec_receive_frame(codec, frame) >= 0;
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, and it then hands out a frame it
    // was still holding back.
    if (!got && avcodec_send_packet(codec, nullptr) >= 0)
        got = avcodec_receive_frame(codec, frame) >= 0;
    // The decoded frame can differ in size from what the container declared, so the limits are
    // applied again to the real size.
    if (!got || !PictureLimits::allows(frame->width, frame->height, path)) {
        cleanup();
        return result;
    }

    const int w = frame->width;
    const int h = frame->height;
    // The size is set before the remaining steps that can fail, so callers must test pixels, not
    // width or height, for success.
    result.width = w;
    result.height = h;
    // Rows are padded to a multiple of 32 bytes for the conversion: 100 pixels take 400 bytes and
    // get a stride of 416, while 104 pixels need exactly 416.
    const int lineSize = FFALIGN(w * 4, 32);
    const size_t bufSize = static_cast<size_t>(lineSize) * h + 64;
    auto* buffer = static_cast<uint8_t*>(av_malloc(bufSize));
    if (!buffer) {
        cleanup();
        return result;
    }
    // Source and target have the same size, so only the pixel format is converted.
    SwsContext* sws = sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                     AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) {
        av_free(buffer);
        cleanup();
        return result;
    }
    uint8_t* dst[4] = {buffer, nullptr, nullptr, nullptr};
    int dstStride[4] = {lineSize, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
    sws_freeContext(sws);

    // Without padding, that is when the width is a multiple of 8, the buffer is handed over as it
    // is. Otherwise the rows are copied together, as LoadedImage allows no gaps: at width 100, row
    // 2 moves from offset 832 to 800. The new block comes from malloc, so its owner kind differs.
    if (lineSize == w * 4) {
        result.pixels = buffer;
        result.ownerKind = LoadedImage::kOwnerFFmpeg;
    } else {
        auto* packed = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
        if (packed) {
            for (int y = 0; y < h; ++y)
                std::memcpy(packed + static_cast<size_t>(y) * w * 4,
                            buffer + static_cast<size_t>(y) * lineSize,
                            static_cast<size_t>(w) * 4);
            result.pixels = packed;
            result.ownerKind = LoadedImage::kOwnerHeap;
        }
        av_free(buffer);
    }
    cleanup();
    return result;
}

// The order of the list decides when several exist: with both 0001.png and 0001.webp in the folder
// the answer is "png".
std::string ImageLoader::probeSequenceExtension(const std::string& folder,
                                                const std::string& firstName) {
    for (const char* ext : {"png", "webp", "jpg"}) {
        const std::string candidate = folder + "/" + firstName + "." + ext;
        if (FILE* f = std::fopen(candidate.c_str(), "rb")) {
            std::fclose(f);
            return ext;
        }
    }
    return "png";
}

} // namespace tarnwick
