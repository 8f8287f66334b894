#pragma once

#include "app/screens/category_manage/category_edit_dialog.h"
#include "app/utils/latest_only.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class ImportOldTemplatesDialog;
class ListState;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TemplateQuickEditDialog;

// What the category manager knows while it is shown: the page of categories, the
// selected category's page of subcategories, the one open subcategory and the
// templates loaded for subcategories in this visit of the category.
struct CategoryManageState {
    using Json = nlohmann::ordered_json;

    std::vector<Json> categories;
    bool loadingCategories = true;
    bool categoriesLoaded = false;
    QString categoryFailure; // a failed first load, offered again with Retry
    int categoryPage = 1;
    int categoryPages = 1;
    qint64 categoryTotal = 0;
    std::optional<Json> selectedCategory;
    std::vector<Json> subcategories;
    bool loadingSubcategories = false;
    bool subcategoriesLoaded = false;
    QString subcategoryFailure;
    int subcategoryPage = 1;
    int subcategoryPages = 1;
    std::optional<qint64> expandedSubcategory;
    std::map<qint64, std::vector<Json>> templatesBySubcategory;
    std::set<qint64> subcategoriesInFlight;
};

// The template catalogue's tree: categories, the subcategories of the selected one,
// and the templates of the open subcategory, each added, edited and deleted under the
// edition rule (a reseller changes only its own edition's records). A page asked for
// later wins over one asked for earlier, whatever order the replies come in.
class CategoryManageScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    explicit CategoryManageScreen(QWidget* parent = nullptr);
    ~CategoryManageScreen() override;

    const CategoryManageState& state() const { return state_; }
    bool canChange(const Json& record) const;

    // Categories
    QCoro::Task<void> loadCategories(int page = 1);
    void selectCategory(const Json& category);
    void deselectCategory();
    CategoryEditDialog* showCategoryDialog(std::optional<Json> category = std::nullopt);
    QCoro::Task<void> deleteCategory(Json category);
    QCoro::Task<void> refreshAppContent();

    // Subcategories
    QCoro::Task<void> loadSubcategories(qint64 categoryId, int page = 1);
    void toggleSubcategory(const Json& subcategory);
    CategoryEditDialog* showSubcategoryDialog(std::optional<Json> subcategory = std::nullopt);
    QCoro::Task<void> deleteSubcategory(Json subcategory);
    ImportOldTemplatesDialog* showImportDialog(const Json& subcategory);

    // Templates of the open subcategory
    QCoro::Task<void> loadSubTemplates(qint64 subcategoryId);
    QCoro::Task<void> setPublished(Json templ, Json subcategory);
    QCoro::Task<void> deleteTemplateInSub(Json templ, Json subcategory);
    QCoro::Task<void> quickEditTemplate(Json templ, Json subcategory);
    QCoro::Task<void> editTemplate(Json templ);
    QCoro::Task<void> addTemplateForSub(Json subcategory);
    QCoro::Task<void> rekeyGfx(Json templ);

    // For tests and pictures: what is on screen.
    QStackedWidget* views() const { return views_; }
    ListState* categoryListState() const { return categoryState_; }
    ListState* subcategoryListState() const { return subcategoryState_; }
    QWidget* categoryListContent() const;
    QWidget* subcategoryListContent() const;
    CategoryEditDialog* editDialog() const;
    TemplateQuickEditDialog* quickEditDialog() const;

private:
    void buildCategoryView();
    void buildSubcategoryView();
    void render();
    void renderCategoryList();
    void renderSubcategoryList();
    QWidget* categoryCard(const Json& category, QWidget* parent);
    QWidget* subcategoryCard(const Json& subcategory, QWidget* parent);
    QWidget* templateArea(const Json& subcategory, QWidget* parent);
    QWidget* inlineTemplateCard(const Json& templ, const Json& subcategory, QWidget* parent);
    QWidget* statusBadge(bool active, QWidget* parent) const;
    QWidget* mineTag(QWidget* parent) const;
    QWidget* sharedTag(QWidget* parent) const;
    QWidget* placeholderThumb(const QString& url, const QString& icon, int side, QWidget* parent) const;
    CategoryEditDialog* openEditDialog(CategoryEditDialog::Kind kind, std::optional<Json> record, const QString& parentName,
                                       QCoro::Task<void> (CategoryManageScreen::*save)(QPointer<CategoryEditDialog>));
    // The trimmed name when long enough, else empty after telling the user.
    QString nameToSave(const CategoryEditDialog& dialog);
    // Saves through `call` with the dialog marked busy and tells the outcome; true only
    // for a save the backend confirmed while the screen is still shown.
    QCoro::Task<bool> runSave(QPointer<CategoryEditDialog> dialog, std::function<QCoro::Task<Json>()> call);
    QCoro::Task<void> saveCategory(QPointer<CategoryEditDialog> dialog);
    QCoro::Task<void> saveSubcategory(QPointer<CategoryEditDialog> dialog);
    QCoro::Task<void> saveQuickEdit(QPointer<TemplateQuickEditDialog> dialog, Json templ);
    QCoro::Task<void> reloadSubcategoriesAtPage();
    QCoro::Task<void> reloadAfterSubcategoryChange();
    // Asks, deletes through `call` and tells the outcome; true only for a delete the
    // backend confirmed while the screen is still shown.
    QCoro::Task<bool> askAndDelete(QString title, QString text, std::function<QCoro::Task<Json>()> call);
    QString selectedCategoryName() const;
    void snack(const QString& text, bool success);
    void plainSnack(const QString& text, int ms = 4000);
    void wireTask(QCoro::Task<void>&& task);

    CategoryManageState state_;
    LatestOnly categoryLoads_;
    LatestOnly subcategoryLoads_;
    std::optional<qint64> turning_; // the card whose chevron turns on the next redraw
    QStackedWidget* views_ = nullptr;
    QLabel* categoryCount_ = nullptr;
    QWidget* categoryPager_ = nullptr;
    QToolButton* categoryBack_ = nullptr;
    QToolButton* categoryForward_ = nullptr;
    QLabel* categoryPageText_ = nullptr;
    ListState* categoryState_ = nullptr;
    QScrollArea* categoryScroll_ = nullptr;
    QLabel* subcategoryTitle_ = nullptr;
    QWidget* subcategoryPager_ = nullptr;
    QToolButton* subcategoryBack_ = nullptr;
    QToolButton* subcategoryForward_ = nullptr;
    QLabel* subcategoryPageText_ = nullptr;
    ListState* subcategoryState_ = nullptr;
    QScrollArea* subcategoryScroll_ = nullptr;
    QPointer<CategoryEditDialog> editDialog_;
    QPointer<TemplateQuickEditDialog> quickEdit_;
};
