#pragma once
// A table drawn over a live scene: a rectangle of weighted columns and rows with an
// optional header band above the rows and footer band below them. The cells are text
// boxes of the scene that point to the table by id; the table holds only its geometry,
// band layouts and data binding.

#include "app/models/json_read.h"

#include <QString>

#include <optional>
#include <vector>

struct LiveTable {
    LiveTable(QString id, bool header, bool footer);

    static LiveTable fromJson(const Json& map);
    Json toJson() const;

    // headH with a header, every row weight, footH with a footer: slot 0 is the
    // header band when there is one.
    std::vector<double> vWeights() const;
    // Writes back a list laid out like vWeights(); a list of another length is ignored
    // and false returned.
    bool setVWeights(const std::vector<double>& weights);
    std::vector<double> colFractions() const;
    // Fractions adding up to 1; weights not above 0 count as 0, and when none is above 0
    // every entry gets an equal share.
    static std::vector<double> norm(const std::vector<double>& weights);

    QString id;
    double x = 0.1;
    double y = 0.15;
    double w = 0.5;
    double h = 0.3;
    std::vector<double> colW{1, 1, 1};
    std::vector<double> rowH{1, 1, 1};
    double gap = 0.004;
    bool header = false;
    bool footer = false;
    double headH = 1;
    double footH = 1;
    QString headFmt = QStringLiteral("text");   // "text", "textImage", "imageText", "twoLine"
    QString footFmt = QStringLiteral("text");
    std::optional<QString> dataSrc;   // "election" or nothing
    std::optional<QString> elState;
    std::vector<std::optional<QString>> colField;
    std::optional<QString> headField;
    std::optional<QString> footField;
    double headSplit = 0.7;   // 0.1..0.9, share of a band's first part
    double footSplit = 0.7;
    std::optional<QString> headField2;
    std::optional<QString> footField2;

    bool operator==(const LiveTable&) const = default;
};
