#pragma once
// The writing side of live packages, synchronous, for a worker thread: the layout is
// described beside the reader (live_package_reader.h).

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class LivePackageWriter {
public:
    struct Job {
        QString target;
        int kind = 0;
        QString name;
        // The data with every packed file already replaced by its reference.
        nlohmann::ordered_json data;
        // The packed files in reference order.
        QStringList files;
        QByteArray key;
        std::int64_t createdMs = 0;
    };

    // Writes "<target>.part" and renames it over the target (an atomic replacement, so
    // an old package at the target survives any failure). Each file is streamed in
    // pieces of at most 1 MiB and stored with exactly the length taken first: a file
    // that shrank meanwhile is padded with zeros. The empty text on success, else why.
    static QString pack(const Job& job);
};
