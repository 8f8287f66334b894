/*
 * Runs zlib's streaming calls over a fixed output chunk, refilling the input in slices whenever
 * zlib has used up the last one. Compressing does a whole stream in one call and passes each
 * filled chunk to the sink. Inflating keeps its zlib state and its own State between calls to
 * feed, so a stream can arrive in pieces, and it leaves the loop at the stream's end, at an error,
 * at the cap or when the input runs dry.
 */
#include "app/utils/gzip_stream.h"

#include <zlib.h>

#include <stdexcept>
#include <utility>

namespace {
// windowBits: 15 (the largest window) + 16 writes a gzip header and trailer;
// + 32 reads either a gzip or a zlib header.
constexpr int kGzipWriteWindowBits = 15 + 16;
constexpr int kGzipReadWindowBits = 15 + 32;
} // namespace

void GzipStream::compress(QByteArrayView input, int level, const std::function<void(QByteArrayView)>& sink)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWriteWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("Could not start compressing");
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    qsizetype offset = 0;
    int status = Z_OK;
    try {
        // zlib counts input in uInt: hand a large input over in slices.
        while (status != Z_STREAM_END) {
            if (stream.avail_in == 0 && offset < input.size()) {
                const qsizetype slice = std::min<qsizetype>(input.size() - offset, 1 << 30);
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + offset));
                stream.avail_in = uInt(slice);
                offset += slice;
            }
            // Z_FINISH starts once the last slice is handed over and then stays, as offset never
            // goes back. Empty input gets it at once and still yields a complete gzip member.
            const int flush = offset >= input.size() ? Z_FINISH : Z_NO_FLUSH;
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            status = deflate(&stream, flush);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                throw std::runtime_error("Could not compress");
            const qsizetype produced = chunk.size() - qsizetype(stream.avail_out);
            // The chunk is overwritten in the next round, so the sink must use or copy the bytes
            // before it returns.
            if (produced > 0)
                sink(QByteArrayView(chunk.constData(), produced));
        }
    } catch (...) {
        // The sink may throw as well; zlib's memory is released before the exception goes on.
        deflateEnd(&stream);
        throw;
    }
    deflateEnd(&stream);
}

struct GzipStream::Inflater::Zlib {
    z_stream stream{};
    bool open = false;
    ~Zlib()
    {
        // inflateEnd runs only after a successful start.
        if (open)
            inflateEnd(&stream);
    }
};

GzipStream::Inflater::Inflater(qint64 maxOutputBytes, Output output)
    : zlib_(std::make_unique<Zlib>())
    , maxOutputBytes_(maxOutputBytes)
    , keep_(output)
{
    zlib_->open = inflateInit2(&zlib_->stream, kGzipReadWindowBits) == Z_OK;
    if (!zlib_->open)
        state_ = State::corrupt;
}

// Defaulted here, where Zlib is a complete type, as unique_ptr needs that to delete it.
GzipStream::Inflater::~Inflater() = default;

GzipStream::Inflater::State GzipStream::Inflater::feed(QByteArrayView input)
{
    z_stream& stream = zlib_->stream;
    char chunk[kChunkBytes];
    qsizetype offset = 0;
    while (state_ == State::needsMore) {
        if (stream.avail_in == 0 && offset < input.size()) {
            const qsizetype slice = std::min<qsizetype>(input.size() - offset, 1 << 30);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + offset));
            stream.avail_in = uInt(slice);
            offset += slice;
        }
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk) - qsizetype(stream.avail_out);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            state_ = State::corrupt;
            break;
        }
        // The chunk that would pass the cap is neither counted nor kept. With a cap of 100000, a
        // first chunk of 65536 bytes stays and a second full one, making 131072, ends in tooLarge.
        if (produced_ + produced > maxOutputBytes_) {
            state_ = State::tooLarge;
            break;
        }
        produced_ += produced;
        if (keep_ == Output::keep)
            output_.append(chunk, produced);
        // A completely filled chunk means zlib may hold more output, so the loop goes round again
        // even without input; if nothing was left, Z_BUF_ERROR comes back and is not treated as
        // corruption.
        if (status == Z_STREAM_END)
            state_ = State::finished;
        else if (stream.avail_out > 0 && stream.avail_in == 0 && offset >= input.size())
            break; // every byte given so far is used and nothing more is pending
    }
    // What zlib was pointed at belongs to the caller: forget it.
    stream.next_in = nullptr;
    stream.avail_in = 0;
    return state_;
}

// produced_ is not reset, so the cap covers the whole stream even when output is taken between
// feeds.
QByteArray GzipStream::Inflater::takeOutput() { return std::exchange(output_, QByteArray()); }
