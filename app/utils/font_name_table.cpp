/*
 * Finds a font's family name straight from the bytes of its file, with a guess from the file name
 * as a separate route. The lookup goes from the file's start, or a collection's first font,
 * through the table directory to the 'name' table and then over its records. All integers are read
 * as big-endian, and each read of them follows a range check on the bytes it needs.
 */
#include "app/utils/font_name_table.h"

#include <QRegularExpression>

namespace {

struct Reader {
    const QByteArray& data;
    bool has(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at + length <= data.size(); }
    // Neither u16 nor u32 checks its range: call has() for the bytes first.
    quint32 u16(qint64 at) const { return (quint32(uchar(data[at])) << 8) | uchar(data[at + 1]); }
    quint32 u32(qint64 at) const { return (u16(at) << 16) | u16(at + 2); }
};

// The offset of the 'name' table in the font whose offset table starts at `font`.
std::optional<qint64> nameTable(const Reader& r, qint64 font)
{
    if (!r.has(font, 12))
        return std::nullopt;
    const qint64 tables = r.u16(font + 4);
    if (!r.has(font + 12, 16 * tables))
        return std::nullopt;
    for (qint64 i = 0; i < tables; ++i) {
        const qint64 record = font + 12 + 16 * i;
        if (r.data.mid(record, 4) != "name")
            continue;
        // This offset counts from the start of the file, also for a font inside a collection, so
        // `font` is not added.
        const qint64 offset = r.u32(record + 8);
        if (offset == 0 || !r.has(offset, 6))
            return std::nullopt;
        return offset;
    }
    return std::nullopt;
}

} // namespace

namespace FontNameTable {

Kind kindOf(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return Kind::none;
    const QByteArray tag = bytes.left(4);
    // The explicit length is needed because the tag begins with a zero byte, which would end a
    // plain C string.
    if (tag == QByteArray("\x00\x01\x00\x00", 4))
        return Kind::trueType;
    if (tag == "OTTO")
        return Kind::openType;
    if (tag == "ttcf")
        return Kind::collection;
    return Kind::none;
}

std::optional<QString> family(const QByteArray& bytes)
{
    const Reader r{bytes};
    qint64 font = 0;
    if (kindOf(bytes) == Kind::collection) {
        // The first font of the collection: numFonts at 8, its offset at 12.
        if (!r.has(0, 16) || r.u32(8) == 0)
            return std::nullopt;
        font = r.u32(12);
    }
    const std::optional<qint64> table = nameTable(r, font);
    if (!table)
        return std::nullopt;
    const qint64 count = r.u16(*table + 2);
    const qint64 storage = *table + r.u16(*table + 4);
    if (storage > bytes.size())
        return std::nullopt;
    QString windows;
    QString mac;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 record = *table + 6 + 12 * i;
        // Records lie one after another, so once one runs past the data the later ones do too.
        if (!r.has(record, 12))
            break;
        const quint32 platform = r.u16(record);
        const qint64 length = r.u16(record + 8);
        const qint64 start = storage + r.u16(record + 10);
        if (r.u16(record + 6) != 1 || !r.has(start, length))
            continue;
        if (platform == 3 && windows.isEmpty()) {
            QString text;
            // An odd last byte is left out: a length of 5 gives two characters.
            for (qint64 at = start; at + 1 < start + length; at += 2)
                text += QChar(char16_t(r.u16(at)));
            // A blank name trims to empty, so a later Windows record can still fill it.
            windows = text.trimmed();
        } else if (platform == 1 && mac.isEmpty()) {
            QString text;
            for (qint64 at = start; at < start + length; ++at)
                text += QChar(uchar(bytes[at]));
            mac = text.trimmed();
        }
    }
    if (!windows.isEmpty())
        return windows;
    if (!mac.isEmpty())
        return mac;
    return std::nullopt;
}

QString fileNameOf(const QString& path)
{
    // With no separator both searches give -1, and the whole text is returned.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString familyFromFileName(const QString& path)
{
    QString name = fileNameOf(path);
    static const QRegularExpression extension(QStringLiteral("\\.(ttf|otf|TTF|OTF)$"));
    name.remove(extension);
    static const QRegularExpression style(
        QStringLiteral("[-_](Regular|Bold|Italic|Light|Medium|Thin|Black|ExtraBold|SemiBold|ExtraLight|Heavy).*$"),
        QRegularExpression::CaseInsensitiveOption);
    // The style goes while its '-' or '_' is still there to match: "Open_Sans-SemiBoldItalic"
    // becomes "Open_Sans", and only then do separators turn into spaces.
    name.remove(style);
    name.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    return name.trimmed();
}

} // namespace FontNameTable
