#pragma once
// gzip (RFC 1952) over zlib, in chunks: compressing hands its output on piece by piece,
// inflating takes its input piece by piece and stops once the output would pass a cap,
// so a small hostile stream never grows into more memory than the caller allowed.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

class GzipStream {
public:
    static constexpr qsizetype kChunkBytes = 64 * 1024;

    // Compresses `input` as one gzip member at `level` (0..9); `sink` gets the output in
    // chunks of at most kChunkBytes. Throws std::runtime_error when zlib fails.
    static void compress(QByteArrayView input, int level, const std::function<void(QByteArrayView)>& sink);

    // Inflates one gzip (or zlib) stream fed in pieces. Input after the end of the stream
    // is ignored. The cap is checked after every chunk of output, so a bomb stops as soon
    // as it passes the cap; a counting inflater keeps no output at all, so a first pass
    // over a stream from outside measures it in about one chunk of memory.
    class Inflater {
    public:
        enum class State { needsMore, finished, tooLarge, corrupt };
        enum class Output { keep, countOnly };
        explicit Inflater(qint64 maxOutputBytes, Output output = Output::keep);
        ~Inflater();
        Inflater(const Inflater&) = delete;
        Inflater& operator=(const Inflater&) = delete;

        // Feeds the next piece; the state after it. Once the state is not needsMore,
        // further pieces change nothing.
        State feed(QByteArrayView input);
        State state() const { return state_; }
        // The output so far (all of it once finished); leaves the inflater empty.
        QByteArray takeOutput();
        // Bytes of output produced so far (kept or only counted).
        qint64 outputBytes() const { return produced_; }

    private:
        struct Zlib;
        std::unique_ptr<Zlib> zlib_;
        QByteArray output_;
        qint64 maxOutputBytes_;
        qint64 produced_ = 0;
        Output keep_;
        State state_ = State::needsMore;
    };
};
