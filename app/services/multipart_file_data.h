#pragma once

#include <QByteArray>
#include <QString>

// One file part of a multipart upload: its bytes, or, when `path` is set, the file at
// that path streamed from disk (large installers never sit whole in memory).
struct MultipartFileData {
    QString filename; // the file name sent with the part
    QByteArray bytes; // the file's content
    QString path = {}; // read from here instead of `bytes` when not empty
};
