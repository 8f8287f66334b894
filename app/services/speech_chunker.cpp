/*
 * Splits a text by repeatedly cutting a piece off the front and trimming both parts, until the
 * remainder fits the limit. With limit 8, "Hello. World" is scanned from index 8 down to 4, cut
 * after the full stop, and gives "Hello." and "World".
 */
#include "app/services/speech_chunker.h"

namespace {

bool speechChunkBreakAfter(QChar c) { return c == u' ' || c == u'\n'; }

bool speechChunkSentenceEnd(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == QChar(0x0964);
}

// The position just after the cut, scanning from the limit down to half of it.
qsizetype speechChunkCut(const QString& rest, int limit)
{
    const qsizetype size = rest.size();
    // "The character after p" past the end is no match.
    const auto followedByBreak = [&](qsizetype p) { return p + 1 < size && speechChunkBreakAfter(rest[p + 1]); };
    const qsizetype top = std::min<qsizetype>(limit, size - 1);
    for (qsizetype p = top; p >= limit / 2; --p) {
        // Requiring a blank after the mark keeps a number such as "3.5" whole.
        if (rest[p] == u'\n' || (speechChunkSentenceEnd(rest[p]) && followedByBreak(p)))
            return p + 1;
    }
    for (qsizetype p = top; p >= limit / 2; --p) {
        if (rest[p] == u',' && followedByBreak(p))
            return p + 1;
    }
    for (qsizetype p = top; p >= limit / 2; --p) {
        if (rest[p] == u' ')
            return p + 1;
    }
    // Reading rest[limit] relies on split() calling this only when rest is longer than the limit.
    if (rest[limit - 1].isHighSurrogate() && rest[limit].isLowSurrogate())
        return limit - 1;
    return limit;
}

} // namespace

QStringList SpeechChunker::split(const QString& text, int limit)
{
    QStringList chunks;
    QString rest = text.trimmed();
    // A limit below 2 returns the text whole: at 1, stepping back from a surrogate pair would cut
    // nothing and loop forever.
    if (rest.isEmpty() || limit < 2)
        return rest.isEmpty() ? chunks : QStringList{rest};
    while (!rest.isEmpty()) {
        if (rest.size() <= limit) {
            chunks << rest.trimmed();
            break;
        }
        const qsizetype cut = speechChunkCut(rest, limit);
        const QString chunk = rest.left(cut).trimmed();
        if (!chunk.isEmpty())
            chunks << chunk;
        rest = rest.mid(cut).trimmed();
    }
    chunks.removeAll(QString());
    return chunks;
}
