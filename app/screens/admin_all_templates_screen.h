#pragma once

#include "app/utils/latest_only.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <vector>

class ListState;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class UserRoles;

// The catalogue seen from its graphics: for one category, every subcategory as a row
// of the templates whose GFX is a video clip, filtered by whether the clip is colour-
// keyed yet, with the conversions, publishing and deleting on each card; and the users
// who uploaded templates, with how many of theirs cannot be seen yet. Each list shows
// its last reply kept on disk first, then the backend's.
class AdminAllTemplatesScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    enum class KeyFilter { all, luma, chroma };

    explicit AdminAllTemplatesScreen(QWidget* parent = nullptr);
    ~AdminAllTemplatesScreen() override;

    // ---- rules ----
    static qint64 asInt(const Json& value);
    // A clip: ".mp4", ".mov" or ".webm" at the end once cut at "?", in any case.
    static bool isVideoGfx(const Json& path);
    static bool isChroma(const Json& templ);
    static bool isPublished(const Json& templ);
    // Resellers change only their edition's templates; a template without a key is the
    // main edition's here (unlike the category manager, where it is everyone's).
    static bool canChange(const Json& templ, const UserRoles& roles);
    static std::vector<Json> applyKeyFilter(const std::vector<Json>& templates, KeyFilter filter);
    // The cache file's name for a list, only for ids above 0 ("categories" for none).
    static std::optional<QString> cacheName(const char* kind, qint64 id);
    static QString cacheFolder();

    // ---- browsing ----
    QCoro::Task<void> loadCategories();
    void onCategoryChanged(qint64 categoryId);
    QCoro::Task<void> loadSubcategories(qint64 categoryId);
    QCoro::Task<void> loadSubTemplates(qint64 subcategoryId, bool force = false);
    QCoro::Task<void> refreshSections();
    QCoro::Task<void> loadOwners();
    void setKeyFilter(KeyFilter filter);
    void setOwnersMode(bool owners);
    std::vector<Json> visibleSubcategories() const;
    QCoro::Task<void> addTemplate();
    QCoro::Task<void> openOwner(Json owner);

    // ---- template actions ----
    void cardTapped(const Json& templ);
    // The card menu's entries as (value, text, enabled), in order.
    std::vector<std::tuple<QString, QString, bool>> menuEntries(const Json& templ) const;
    void runMenuValue(const Json& templ, const QString& value);
    QDialog* showColorPick(const Json& templ);
    QDialog* showPreview(const Json& templ);
    QCoro::Task<void> quickConvert(Json templ, quint32 keyColour);
    QCoro::Task<void> rekeyGfx(Json templ);
    QCoro::Task<void> openMp4Convert(Json templ);
    QCoro::Task<void> editTemplate(Json templ);
    QCoro::Task<void> setPublished(Json templ, bool publish);
    QCoro::Task<void> deleteTemplate(Json templ);

    // ---- what is shown ----
    bool loading() const { return loading_; }
    QString errorText() const { return errorText_; }
    const std::vector<Json>& categories() const { return categories_; }
    std::optional<qint64> selectedCategory() const { return selectedCategory_; }
    const std::vector<Json>& subcategories() const { return subcategories_; }
    bool subcategoriesLoading() const { return subcategoriesLoading_; }
    const std::map<qint64, std::vector<Json>>& templatesBySubcategory() const { return templates_; }
    const std::set<qint64>& inFlight() const { return inFlight_; }
    const std::set<qint64>& failedRows() const { return failedRows_; }
    KeyFilter keyFilter() const { return keyFilter_; }
    bool ownersMode() const { return ownersMode_; }
    const std::vector<Json>& owners() const { return owners_; }
    bool ownersLoading() const { return ownersLoading_; }
    QString ownersError() const { return ownersError_; }
    QLineEdit* ownerSearch() const { return search_; }
    QComboBox* categoryPicker() const { return picker_; }
    QWidget* sectionsContent() const;
    QWidget* ownersContent() const;
    QString emptyText() const;

private:
    void buildHeader(QVBoxLayout* column);
    void render();
    void renderSections();
    void renderOwners();
    void fillRow(qint64 subcategoryId);
    QWidget* card(const Json& templ, QWidget* parent);
    QWidget* ownerTile(const Json& owner, QWidget* parent);
    QWidget* statusBadge(bool chroma, QWidget* parent) const;
    void askVisibleRows();
    void applyTemplates(qint64 subcategoryId, const Json& list);
    Json* record(qint64 templateId, qint64 subcategoryId);
    void refreshAfterConvert(const Json& templ, bool changed);
    void snack(const QString& text, bool success);
    static std::vector<Json> mapList(const Json& list);
    static QCoro::Task<Json> readCache(QString name);
    static void writeCache(QString name, Json list);

    std::vector<Json> categories_;
    std::optional<qint64> selectedCategory_;
    std::vector<Json> subcategories_;
    std::map<qint64, std::vector<Json>> templates_;
    std::set<qint64> inFlight_;
    std::set<qint64> failedRows_; // no reply and no cache: offered again with Retry
    bool loading_ = true;
    bool subcategoriesLoading_ = false;
    QString errorText_;
    KeyFilter keyFilter_ = KeyFilter::all;
    bool ownersMode_ = false;
    bool ownersAsked_ = false;
    std::vector<Json> owners_;
    bool ownersLoading_ = false;
    QString ownersError_;
    LatestOnly ownerLoads_;

    QStackedWidget* body_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QWidget* header_ = nullptr;
    QPushButton* byCategory_ = nullptr;
    QPushButton* byUser_ = nullptr;
    QWidget* categoryBar_ = nullptr;
    QComboBox* picker_ = nullptr;
    std::map<KeyFilter, QPushButton*> chips_;
    QWidget* ownerBar_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QStackedWidget* sectionFaces_ = nullptr;
    QLabel* sectionsEmpty_ = nullptr;
    QScrollArea* sections_ = nullptr;
    QVBoxLayout* rowColumn_ = nullptr;
    std::map<qint64, QWidget*> rows_;
    QScrollArea* ownersList_ = nullptr;
    QPushButton* add_ = nullptr;
    bool picking_ = false;
};
