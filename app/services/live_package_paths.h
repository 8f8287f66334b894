#pragma once
// The path rules shared by the writer and the reader of live packages.

#include <QString>
#include <QStringList>

class LivePackagePaths {
public:
    // A text of 4 to 1023 characters without a line feed that is an absolute path here
    // ("/..."), or a drive path ("C:\...", "c:/...") or a network path ("\\...") as older
    // packages from other systems hold them.
    static bool looksLikePath(const QString& text);
    // A relative path as the studio's media fields hold one: no scheme, and either a
    // ".." segment or a separator and a media file's extension ("logos/a.png",
    // "../../etc/passwd"). Names, titles and web addresses without a scheme
    // ("example.com/news.html") stay texts.
    static bool looksLikeRelativePath(const QString& text);
    // A relative path resolved against `folder`, or "" when it leads outside it.
    static QString resolvedWithin(const QString& relative, const QString& folder);
    // The lower-cased text after the last dot of the last segment (split at "/" and "\"),
    // or "" when the segment has no dot or starts with its only dot.
    static QString extOf(const QString& path);
    // The extensions that stay paths inside preset videos, variables and video windows.
    static bool isVideoExt(const QString& ext);
    // Whether `path` is `folder` or lies below it, by whole path components. Both are
    // taken as absolute and cleaned; links are resolved where the path exists.
    static bool isWithin(const QString& path, const QString& folder);
    static bool isWithinAny(const QString& path, const QStringList& folders);
};
