/*
 * Shows the templates of one subcategory in the shared grid, either for browsing and picking or,
 * when an assign controller is given, for choosing what an agency may use. The constructor turns
 * the arguments into a grid setup, wires the whole-subcategory button and calls start.
 * fetchTemplates supplies the records and cardFor turns each into card options. In assign mode a
 * permission can come from the category, the subcategory or the template itself, and the
 * controller's changed signal refreshes both the button and the cards.
 */
#include "app/screens/subcategory_templates_screen.h"

#include <QToolButton>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/template_use.h"
#include "app/services/agency_assign_controller.h"
#include "app/services/api_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/user_roles.h"
#include "app/models/browse_records.h"
#include "app/models/size_classifier.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/skeleton_shapes.h"

namespace {
GridBrowseScreen::Setup subcategorySetup(const SubcategoryScreenArgs& args, QToolButton* action)
{
    GridBrowseScreen::Setup s;
    s.title = args.name;
    s.titleAction = action;
    s.searchBox = !args.pickMode && !args.assign;
    // A given width alone hides the size row, while the lock below needs both width and height.
    s.sizeRow = !args.width.has_value();
    s.emptyText = QObject::tr("No templates available");
    s.skeleton = [] { return SkeletonShapes::cellGrid(0, 0.6696, 3); };
    if (args.width && args.height)
        s.lock = QSize(*args.width, *args.height);
    return s;
}
} // namespace

// The base is built first and reads args, so args may be moved into args_ only afterwards.
SubcategoryTemplatesScreen::SubcategoryTemplatesScreen(Args args, QWidget* parent)
    : GridBrowseScreen(subcategorySetup(args, args.assign ? makeWholeSubAction(args) : nullptr), SizePolicy::grid(),
                       parent),
      args_(std::move(args))
{
    setObjectName(QStringLiteral("SubcategoryTemplatesScreen"));
    if (args_.assign) {
        wholeSub_ = findChild<QToolButton*>(QStringLiteral("wholeSubAction"));
        connect(wholeSub_, &QToolButton::clicked, this, [this] {
            if (!args_.assign)
                return;
            // The state is worked out at click time, so the toggle asks for the opposite of what
            // currently holds.
            const bool active = inCategory() || args_.assign->isSubAllowed(args_.id);
            args_.assign->toggle(QStringLiteral("subcategory"), args_.id, !active);
        });
        connect(args_.assign, &AgencyAssignController::changed, this, [this] {
            updateWholeSubAction();
            redraw();
        });
        updateWholeSubAction();
    }
    // Comes last, when args_ and the button are in place for the loading and drawing it begins.
    start();
}

QToolButton* SubcategoryTemplatesScreen::makeWholeSubAction(const Args&)
{
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("wholeSubAction"));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// False outside assign mode or without a category id, so callers need no checks of their own.
bool SubcategoryTemplatesScreen::inCategory() const
{
    return args_.assign && args_.categoryId && args_.assign->isCategoryAllowed(*args_.categoryId);
}

// Needs an assign controller. Busy wins over the category lock, and the lock over the tick box.
// While the category grants access the button is disabled, because the permission isn't held at
// this level.
void SubcategoryTemplatesScreen::updateWholeSubAction()
{
    const ThemeColors& c = AppTheme::current().colors;
    const bool busy = args_.assign->isBusy(QStringLiteral("subcategory"), args_.id);
    const bool active = inCategory() || args_.assign->isSubAllowed(args_.id);
    wholeSub_->setText(inCategory() ? tr("In category") : tr("Whole subcategory"));
    QPixmap icon = busy          ? BrowseIcons::line(BrowseIcons::Line::refresh, 20, c.outline)
                   : inCategory() ? BrowseIcons::lock(20, c.primary)
                                  : BrowseIcons::line(active ? BrowseIcons::Line::boxTicked : BrowseIcons::Line::boxEmpty,
                                                      20, active ? c.primary : c.outline);
    wholeSub_->setIcon(QIcon(icon));
    wholeSub_->setEnabled(!busy && !inCategory());
}

QCoro::Task<nlohmann::ordered_json> SubcategoryTemplatesScreen::fetchTemplates()
{
    // Reporters get the list from the auth service's public call; other roles go through the cache
    // service.
    if (AuthService::instance().roles().isReporter())
        return AuthService::instance().getTemplatesBySubcategoryPublic(args_.id);
    return ApiCacheService::instance().getTemplatesBySubcategory(args_.id);
}

TemplateCard::Options SubcategoryTemplatesScreen::cardFor(const TemplateRecord& record)
{
    TemplateCard::Options o;
    o.imageUrl = Env::fileUrl(BrowseRecords::text(*record, "image_path"));
    if (args_.assign) {
        const qint64 t = BrowseRecords::text(*record, "id").toLongLong();
        // A grant from above selects and locks the card: with the subcategory allowed, template 7
        // shows as selected even without a grant of its own.
        const bool inherited = inCategory() || args_.assign->isSubAllowed(args_.id);
        const bool selected = inherited || args_.assign->isTemplateAllowed(t);
        o.assignSelected = selected;
        o.assignLocked = inherited;
        o.assignBusy = args_.assign->isBusy(QStringLiteral("template"), t);
        QPointer<AgencyAssignController> assign(args_.assign);
        // The tap asks for the opposite of the state drawn on this card, so cards have to be
        // rebuilt after a change, which the changed handler's redraw does. The busy test is
        // repeated here because a request may have begun since.
        o.onAssignTap = [assign, t, selected] {
            if (assign && !assign->isBusy(QStringLiteral("template"), t))
                assign->toggle(QStringLiteral("template"), t, !selected);
        };
        // Assign cards return before the favourite and use actions are set, so a tap can't open a
        // template.
        return o;
    }
    o.isFavourite = isFavourite(record);
    o.onFavouriteTap = [this, record] { toggleFavourite(record); };
    o.subcategoryId = QString::number(args_.id);
    o.subcategoryName = args_.name;
    TemplateUsePolicy policy;
    policy.pickMode = args_.pickMode;
    o.onTap = [this, record, policy] { TemplateUse::useTemplate(this, record, policy); };
    return o;
}
