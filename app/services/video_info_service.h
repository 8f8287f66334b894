#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// A media file described for people: labelled rows taken from ffprobe (container,
// video, colour and audio facts), the picked source of a converted copy, and the rows
// as plain text for copying.
class VideoInfoService {
public:
    using Row = std::pair<QString, QString>; // label, value
    static constexpr int kProbeLimitMs = 15000;

    // Empty when the file cannot be probed.
    static QCoro::Task<std::vector<Row>> probe(QString path);
    static QCoro::Task<std::optional<QString>> originalSourceFor(QString path);
    static QString rowsToText(const QString& title, const std::vector<Row>& rows);

    // Throws std::invalid_argument when `format` is not an object or `streams` not a list.
    static std::vector<Row> buildRows(const nlohmann::ordered_json& document);
    static std::optional<double> fpsOf(const QString& rate);
    static QString fmtBytes(qint64 bytes);
};
