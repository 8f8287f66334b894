#pragma once

#include <QPointer>

#include "app/screens/grid_browse_screen.h"

class AgencyAssignController;
class QToolButton;

struct SubcategoryScreenArgs {
    qint64 id = 0;
    QString name;
    std::optional<int> width;  // given: no size row
    std::optional<int> height; // with width: only templates of exactly this size
    bool pickMode = false;
    // given: assign mode. Owned by the opener; pages may outlive it on sign-out.
    QPointer<AgencyAssignController> assign;
    std::optional<qint64> categoryId;
};

// The templates of one subcategory: browse (a tap makes a project), pick (a tap closes
// the screen with the template's source map) or assign (an agency activates templates
// and the whole subcategory for its reporters). Reporters load from the backend
// directly, everybody else through the catalogue cache.
class SubcategoryTemplatesScreen : public GridBrowseScreen {
    Q_OBJECT
public:
    using Args = SubcategoryScreenArgs;
    explicit SubcategoryTemplatesScreen(Args args, QWidget* parent = nullptr);

    const Args& args() const { return args_; }
    QToolButton* wholeSubAction() const { return wholeSub_; }

protected:
    QCoro::Task<nlohmann::ordered_json> fetchTemplates() override;
    TemplateCard::Options cardFor(const TemplateRecord& record) override;

private:
    static QToolButton* makeWholeSubAction(const Args& args);
    void updateWholeSubAction();
    bool inCategory() const;

    Args args_;
    QToolButton* wholeSub_ = nullptr;
};
