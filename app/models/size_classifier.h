#pragma once

#include "app/utils/template_record.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QSize>

// The size classes of template records and a browsing screen's size selection.
//
// Grid and section screens class a record by its exact canvas size ("1080x1080" is
// "1:1", "1280x720" "16:9", "720x1280" "9:16", "864x1080" "4:5"); the search screen
// and the home page class it by aspect, with a fifth class for the rest. Classes and
// aspects are worked out once per load and kept by id, so the chip row, the filter and
// the dominant aspect need no JSON decoding at redraw.
struct SizePolicy {
    enum class Classing { exactSize, searchAspect, homeAspect };
    Classing classing = Classing::exactSize;
    QStringList chipOrder;    // chips in this order
    QStringList defaultOrder; // the first of these with templates is the default class
    bool fallBackToCounts = false; // no default in defaultOrder: the first counted class
    int minChips = 2;              // fewer chips: no row
    bool fillDefault = true;       // an empty selection takes the default after a load

    static SizePolicy grid();    // category, subcategory, favourites, my templates
    static SizePolicy free();    // free templates: own default order, a row from one chip
    static SizePolicy search();  // aspect classes with "Other"
    static SizePolicy home();    // aspect classes with "other", no row
};

class SizeClassifier {
public:
    using SizeRecord = std::pair<QString, QString>; // width and height texts
    struct Chip {
        QString label;
        int count = 0;
    };

    explicit SizeClassifier(SizePolicy policy = SizePolicy::grid());

    // Takes a gated list: with a lock, keeps only records of exactly that size; labels
    // and counts the rest, then settles the selection (see the .cpp). Gives the list.
    TemplateRecords load(const TemplateRecords& gated, std::optional<QSize> lock = std::nullopt);

    QString classOf(const TemplateRecord& record) const; // cached; "" when none
    double aspectOf(const TemplateRecord& record) const; // cached; 1.0 when none
    const std::vector<std::pair<QString, int>>& counts() const { return m_counts; }
    int countOf(const QString& sizeClass) const;

    QString selection() const { return m_selection; }
    void select(const QString& sizeClass) { m_selection = sizeClass; }
    void clearSelection() { m_selection.clear(); }

    std::vector<Chip> chips() const;
    bool rowShown() const { return static_cast<int>(chips().size()) >= m_policy.minChips; }
    // The records of the selected class, order kept; all of them without a selection.
    TemplateRecords filter(const TemplateRecords& records) const;
    // The most frequent aspect (two decimals; the first wins a tie), 1.0 for none.
    double dominantAspect(const TemplateRecords& records) const;

    // ---- record reading, shared by every screen ----
    static std::optional<SizeRecord> extractSize(const nlohmann::ordered_json& record);
    static QString classOfSize(const SizeRecord& size);      // exact sizes only
    static double aspectOfRecord(const nlohmann::ordered_json& record);
    static QString searchClass(double aspect);
    static QString homeClass(double aspect);
    // A grid cell's width to height: the dominant aspect x 0.93 within 0.4..2.5.
    static double gridCellAspect(double dominant);
    // The id's text form ("" for a missing id).
    static QString idText(const nlohmann::ordered_json& record);

private:
    QString computeClass(const nlohmann::ordered_json& record, double aspect) const;
    QString pickDefault() const;

    SizePolicy m_policy;
    std::map<QString, QString> m_classes;
    std::map<QString, double> m_aspects;
    std::vector<std::pair<QString, int>> m_counts; // in order of first appearance
    QString m_selection;
};
