#pragma once

#include "app/screens/grid_browse_screen.h"

// The backend's free templates in one of two variants: the wide ones (aspect within
// 0.1 of 16:9, titled "Free 16:9") or all the others ("More Free Templates"). Every
// card carries the FREE badge; a tap makes a project.
class FreeTemplatesScreen : public GridBrowseScreen {
    Q_OBJECT
public:
    enum class Variant { wideOnly, othersOnly };
    explicit FreeTemplatesScreen(Variant variant, QWidget* parent = nullptr);
    Variant variant() const { return variant_; }
    static bool isWide(const TemplateRecord& record);

protected:
    QCoro::Task<nlohmann::ordered_json> fetchTemplates() override;
    TemplateRecords keep(TemplateRecords gated) override;
    TemplateCard::Options cardFor(const TemplateRecord& record) override;

private:
    Variant variant_;
};
