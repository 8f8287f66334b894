/*
 * Gives the shared grid screen its texts, its data source, its filter and its cards, while
 * loading, failures and the favourite set stay in the base class. The constructor queues the first
 * load; the gated records then pass through keep, and the base asks cardFor for each cell it
 * builds.
 */
#include "app/screens/free_templates_screen.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/config/env.h"
#include "app/screens/template_use.h"
#include "app/services/api_cache_service.h"
#include "app/models/browse_records.h"
#include "app/models/size_classifier.h"
#include "app/widgets/skeleton_shapes.h"

namespace {
GridBrowseScreen::Setup freeSetup(FreeTemplatesScreen::Variant variant)
{
    GridBrowseScreen::Setup s;
    s.title = variant == FreeTemplatesScreen::Variant::wideOnly ? QObject::tr("Free 16:9")
                                                                : QObject::tr("More Free Templates");
    // Without the size row the base hands the whole kept list to the grid, with no filtering by
    // size.
    s.sizeRow = false;
    s.emptyText = QObject::tr("No free templates available");
    s.skeleton = [] { return SkeletonShapes::cellGrid(2, 0.67, 3); };
    return s;
}
} // namespace

FreeTemplatesScreen::FreeTemplatesScreen(Variant variant, QWidget* parent)
    : GridBrowseScreen(freeSetup(variant), SizePolicy::free(), parent), variant_(variant)
{
    setObjectName(QStringLiteral("FreeTemplatesScreen"));
    start();
}

bool FreeTemplatesScreen::isWide(const TemplateRecord& record)
{
    // The tolerance is on the ratio itself: 16:9 is about 1.778, so 1.70 counts as wide and 1.50
    // does not.
    return std::abs(SizeClassifier::aspectOfRecord(*record) - 16.0 / 9.0) < 0.1;
}

QCoro::Task<nlohmann::ordered_json> FreeTemplatesScreen::fetchTemplates()
{
    return ApiCacheService::instance().getFreeTemplates();
}

TemplateRecords FreeTemplatesScreen::keep(TemplateRecords gated)
{
    TemplateRecords kept;
    const bool wantWide = variant_ == Variant::wideOnly;
    // The same test with opposite wanted values splits one reply between the two variants, with no
    // record in both.
    for (const TemplateRecord& r : gated)
        if (isWide(r) == wantWide)
            kept.push_back(r);
    return kept;
}

TemplateCard::Options FreeTemplatesScreen::cardFor(const TemplateRecord& record)
{
    TemplateCard::Options o;
    o.imageUrl = Env::fileUrl(BrowseRecords::text(*record, "image_path"));
    o.isFavourite = isFavourite(record);
    // The lambda keeps its own copy of record, because the parameter is only a reference and the
    // tap comes later.
    o.onFavouriteTap = [this, record] { toggleFavourite(record); };
    o.subcategoryId = BrowseRecords::optText(*record, "subcategory_id");
    o.subcategoryName = BrowseRecords::optText(*record, "subcategory_name");
    o.showFreeBadge = true;
    o.onTap = [this, record] { TemplateUse::useTemplate(this, record, TemplateUsePolicy{}); };
    return o;
}
