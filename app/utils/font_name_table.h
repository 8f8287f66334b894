#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading the identity of an untrusted font file: every offset is checked against the
// data before it is read.
namespace FontNameTable {

enum class Kind { none, trueType, openType, collection };

// By the first four bytes: 00010000, "OTTO" or "ttcf"; anything else (WOFF, short
// files) is none.
Kind kindOf(const QByteArray& bytes);
// The family (nameID 1) of the font, or of a collection's first font: the Windows
// (UTF-16BE) name when one is not blank, else the Macintosh (Roman) name.
std::optional<QString> family(const QByteArray& bytes);
// "C:\Fonts\Open_Sans-SemiBoldItalic.ttf" -> "Open Sans".
QString familyFromFileName(const QString& path);
// The last component of a path split on "/" or "\".
QString fileNameOf(const QString& path);

} // namespace FontNameTable
