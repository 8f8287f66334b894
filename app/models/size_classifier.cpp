/*
 * Sorts template records into size classes, by exact canvas size or by aspect, and answers a
 * browsing screen's questions about them. load() walks a gated list once, fills the maps kept by
 * id and the class counts, then settles the selection; chips(), filter() and the default choice
 * work from that state, so load() has to run before them. The static readers decode a single
 * record and hold no state. The SizePolicy given at construction decides the classing rule, the
 * chip order and how a default is picked.
 */
#include "app/models/size_classifier.h"

#include <QSize>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "app/models/json_read.h"
#include "app/utils/tolerant_clamp.h"

namespace {
// These labels are also the class keys: counts, selection and policy orders are matched by their
// exact text.
const QString k11 = QStringLiteral("1:1");
const QString k916 = QStringLiteral("9:16");
const QString k169 = QStringLiteral("16:9");
const QString k45 = QStringLiteral("4:5");

// The comparison is strict, so a difference equal to the tolerance is already outside.
bool near(double aspect, double target, double tolerance)
{
    return std::fabs(aspect - target) < tolerance;
}
} // namespace

SizePolicy SizePolicy::grid()
{
    SizePolicy p;
    p.chipOrder = {k11, k916, k169, k45};
    p.defaultOrder = p.chipOrder;
    return p;
}

SizePolicy SizePolicy::free()
{
    // Starting from grid() keeps its chip order and exact-size classing; only the default choice
    // and the row's minimum differ.
    SizePolicy p = grid();
    p.defaultOrder = {k45, k169, k11, k916};
    p.fallBackToCounts = true;
    p.minChips = 1;
    return p;
}

SizePolicy SizePolicy::search()
{
    SizePolicy p;
    p.classing = Classing::searchAspect;
    // The last label has to match what searchClass() returns, capital letter included; homeClass()
    // returns it in lower case.
    p.chipOrder = {k169, k916, k11, k45, QStringLiteral("Other")};
    p.defaultOrder = p.chipOrder;
    return p;
}

SizePolicy SizePolicy::home()
{
    SizePolicy p;
    p.classing = Classing::homeAspect;
    p.chipOrder = {k45, k169, k11, k916, QStringLiteral("other")};
    p.defaultOrder = {};
    // With no default filled in, an empty selection stays empty after a load and filter() passes
    // every record through.
    p.fillDefault = false;
    // chips() gives at most one chip per chipOrder entry, five here, so this minimum is out of
    // reach and rowShown() stays false.
    p.minChips = 1 << 20; // the home page shows no row
    return p;
}

SizeClassifier::SizeClassifier(SizePolicy policy)
    : m_policy(std::move(policy))
{
}

QString SizeClassifier::idText(const Json& record)
{
    return record.is_object() ? jsonread::textForm(jsonread::find(record, "id")) : QString();
}

// The body may be stored as an object or as JSON text. Each dimension is looked up on its own,
// first in "canvas" and then at the top level, so a width from the canvas can pair with a height
// from the body.
std::optional<SizeClassifier::SizeRecord> SizeClassifier::extractSize(const Json& record)
{
    if (!record.is_object())
        return std::nullopt;
    const Json* raw = jsonread::find(record, "template_json");
    if (!raw)
        return std::nullopt;
    // Declared outside the branch because body may point into it until the end of the method.
    Json decoded;
    const Json* body = raw;
    if (raw->is_string()) {
        const std::string& text = raw->get_ref<const std::string&>();
        // Only a text that starts with "{" is a body; no blanks are trimmed first.
        if (text.empty() || text.front() != '{')
            return std::nullopt;
        try {
            decoded = jsonread::parseDocument(text);
        } catch (const std::exception&) {
            // Text that does not parse counts as a record without a size, so one bad record does
            // not stop a whole load.
            return std::nullopt;
        }
        body = &decoded;
    }
    if (!body->is_object())
        return std::nullopt;
    const Json* canvas = jsonread::find(*body, "canvas");
    const auto dimension = [&](const char* key) -> std::optional<QString> {
        if (canvas && canvas->is_object())
            if (const Json* v = jsonread::find(*canvas, key))
                return jsonread::textForm(v);
        if (const Json* v = jsonread::find(*body, key))
            return jsonread::textForm(v);
        return std::nullopt;
    };
    const std::optional<QString> width = dimension("width");
    const std::optional<QString> height = dimension("height");
    if (!width || !height)
        return std::nullopt;
    return SizeRecord{*width, *height};
}

// Matches text, not proportions: "1080x1920" has a 9:16 shape but gets an empty class here.
QString SizeClassifier::classOfSize(const SizeRecord& size)
{
    const QString key = size.first + QLatin1Char('x') + size.second;
    if (key == QLatin1String("1080x1080"))
        return k11;
    if (key == QLatin1String("1280x720"))
        return k169;
    if (key == QLatin1String("720x1280"))
        return k916;
    if (key == QLatin1String("864x1080"))
        return k45;
    return {};
}

// A missing, unreadable, zero or negative dimension gives 1.0, so there is no division by zero and
// such a record counts as square in the aspect classes. For 864 by 1080 the result is 0.8.
double SizeClassifier::aspectOfRecord(const Json& record)
{
    const std::optional<SizeRecord> size = extractSize(record);
    if (!size)
        return 1.0;
    const double w = jsonread::parseReal(size->first).value_or(0);
    const double h = jsonread::parseReal(size->second).value_or(0);
    return w > 0 && h > 0 ? w / h : 1.0;
}

// The bands do not overlap (0.75 to 0.85 for 4:5, 0.95 to 1.05 for 1:1), so the order of the tests
// does not affect the result. An aspect of 1.33 fits none and becomes "Other".
QString SizeClassifier::searchClass(double aspect)
{
    if (near(aspect, 16.0 / 9.0, 0.05))
        return k169;
    if (near(aspect, 0.5625, 0.05))
        return k916;
    if (near(aspect, 1.0, 0.05))
        return k11;
    if (near(aspect, 0.8, 0.05))
        return k45;
    return QStringLiteral("Other");
}

QString SizeClassifier::homeClass(double aspect)
{
    if (near(aspect, 0.8, 0.05))
        return k45;
    // Twice the tolerance of searchClass(): an aspect of 1.85 is 0.072 away, so it is 16:9 here
    // but "Other" in the search.
    if (near(aspect, 16.0 / 9.0, 0.1))
        return k169;
    if (near(aspect, 1.0, 0.05))
        return k11;
    if (near(aspect, 0.5625, 0.05))
        return k916;
    return QStringLiteral("other");
}

double SizeClassifier::gridCellAspect(double dominant)
{
    return tolerantClamp(dominant * 0.93, 0.4, 2.5);
}

// The two aspect policies use only the given aspect; the exact-size policy ignores it and decodes
// the record again.
QString SizeClassifier::computeClass(const Json& record, double aspect) const
{
    switch (m_policy.classing) {
    case SizePolicy::Classing::searchAspect:
        return searchClass(aspect);
    case SizePolicy::Classing::homeAspect:
        return homeClass(aspect);
    case SizePolicy::Classing::exactSize:
        break;
    }
    const std::optional<SizeRecord> size = extractSize(record);
    return size ? classOfSize(*size) : QString();
}

TemplateRecords SizeClassifier::load(const TemplateRecords& gated, std::optional<QSize> lock)
{
    TemplateRecords list;
    if (lock) {
        // The lock is turned into text because sizes are compared as text. A record without a
        // readable size equals no lock and drops out, as do null records, which stay in the list
        // when there is no lock.
        const SizeRecord wanted{QString::number(lock->width()), QString::number(lock->height())};
        for (const TemplateRecord& r : gated)
            if (r && extractSize(*r) == wanted)
                list.push_back(r);
    } else {
        list = gated;
    }
    // The caches describe the latest list only. The selection is not cleared, so a user's choice
    // survives a reload while its class still has records.
    m_classes.clear();
    m_aspects.clear();
    m_counts.clear();
    for (const TemplateRecord& r : list) {
        if (!r)
            continue;
        const double aspect = aspectOfRecord(*r);
        const QString cls = computeClass(*r, aspect);
        const QString id = idText(*r);
        // If two records share an id, the later one overwrites the cached class and aspect, yet
        // both are counted.
        if (!id.isEmpty()) {
            m_classes[id] = cls;
            m_aspects[id] = aspect;
        }
        // Records without an id are counted by the aspect classes only (they have no
        // cache entry, so the grid screens never show them under a class).
        const QString counted = id.isEmpty() && m_policy.classing == SizePolicy::Classing::exactSize ? QString() : cls;
        if (counted.isEmpty())
            continue;
        // A linear search keeps the counts in order of first appearance, which pickDefault()
        // relies on when it falls back to them.
        auto it = std::find_if(m_counts.begin(), m_counts.end(), [&](const auto& e) { return e.first == counted; });
        if (it == m_counts.end())
            m_counts.emplace_back(counted, 1);
        else
            ++it->second;
    }
    // A selection whose class has no templates left falls back to the default class:
    // kept, it would hide its own chip and leave an empty list with no way back.
    if (m_policy.fillDefault && (m_selection.isEmpty() || countOf(m_selection) == 0))
        m_selection = pickDefault();
    // The selection is not applied to the returned list; that is left to filter().
    return list;
}

// With three 16:9 records and one 4:5, the grid order gives "16:9" while the free order gives
// "4:5". The result is empty when nothing was counted.
QString SizeClassifier::pickDefault() const
{
    for (const QString& cls : m_policy.defaultOrder)
        if (countOf(cls) > 0)
            return cls;
    if (m_policy.fallBackToCounts)
        for (const auto& [cls, n] : m_counts)
            if (n > 0)
                return cls;
    return {};
}

int SizeClassifier::countOf(const QString& sizeClass) const
{
    for (const auto& [cls, n] : m_counts)
        if (cls == sizeClass)
            return n;
    return 0;
}

QString SizeClassifier::classOf(const TemplateRecord& record) const
{
    if (!record)
        return {};
    // Aspect classes can be worked out for a record that was never loaded or has no id. Exact-size
    // classes come from the cache alone, so such a record gets an empty class.
    if (m_policy.classing != SizePolicy::Classing::exactSize)
        return computeClass(*record, aspectOf(record));
    auto it = m_classes.find(idText(*record));
    return it == m_classes.end() ? QString() : it->second;
}

// A cache miss decodes the record on each call, because the result is not stored.
double SizeClassifier::aspectOf(const TemplateRecord& record) const
{
    if (!record)
        return 1.0;
    auto it = m_aspects.find(idText(*record));
    return it == m_aspects.end() ? aspectOfRecord(*record) : it->second;
}

std::vector<SizeClassifier::Chip> SizeClassifier::chips() const
{
    std::vector<Chip> out;
    for (const QString& cls : m_policy.chipOrder)
        if (const int n = countOf(cls); n > 0)
            out.push_back(Chip{cls, n});
    return out;
}

// A null record has an empty class, so it is dropped as soon as a class is selected.
TemplateRecords SizeClassifier::filter(const TemplateRecords& records) const
{
    if (m_selection.isEmpty())
        return records;
    TemplateRecords out;
    for (const TemplateRecord& r : records)
        if (classOf(r) == m_selection)
            out.push_back(r);
    return out;
}

double SizeClassifier::dominantAspect(const TemplateRecords& records) const
{
    if (records.empty())
        return 1.0;
    std::vector<std::pair<double, int>> seen;
    for (const TemplateRecord& r : records) {
        // Rounding to two decimals groups nearly equal shapes: 1280x720 and 1366x768 both become
        // 1.78. Equal rounded values come from the same calculation, so comparing them with ==
        // works.
        const double rounded = std::round(aspectOf(r) * 100.0) / 100.0;
        auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first == rounded; });
        if (it == seen.end())
            seen.emplace_back(rounded, 1);
        else
            ++it->second;
    }
    auto best = seen.begin();
    for (auto it = seen.begin(); it != seen.end(); ++it)
        if (it->second > best->second)
            best = it;
    return best->first;
}
