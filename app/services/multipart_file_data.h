#pragma once

#include <QByteArray>
#include <QString>

// One file part of a multipart upload.
struct MultipartFileData {
    QString filename; // the file name sent with the part
    QByteArray bytes; // the file's content
};
