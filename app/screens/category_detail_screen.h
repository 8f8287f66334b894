#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/utils/template_record.h"

class AgencyAssignController;
class QProgressBar;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class SizeClassifier;

struct CategoryScreenArgs {
    qint64 categoryId = 0;
    QString categoryName;
    TemplateRecords subcategories; // display order
    std::optional<int> lockWidth;  // both given: the size lock
    std::optional<int> lockHeight;
    bool pickMode = false;
    // given: assign mode. Owned by the opener; pages may outlive it on sign-out.
    QPointer<AgencyAssignController> assign;
};

// One category: a section per subcategory with a strip of its templates, filtered by
// the size selection. All templates come in one reply; sections and their cards are
// built only as they scroll near. A stored reply is checked against the backend in the
// background and replaced when it changed.
class CategoryDetailScreen : public QWidget {
    Q_OBJECT
public:
    using Args = CategoryScreenArgs;
    enum class View { loading, failure, noSubcategories, list };
    static constexpr int kBuildAhead = 800;

    explicit CategoryDetailScreen(Args args, QWidget* parent = nullptr);
    ~CategoryDetailScreen() override;

    View view() const { return view_; }
    QString message() const { return message_; }
    bool updating() const { return updating_; }
    const SizeClassifier& sizes() const { return *sizes_; }
    void selectSize(const QString& sizeClass);
    bool sizeRowShown() const;
    // Ids of the subcategories whose sections are listed, in order.
    std::vector<qint64> listedSections() const;
    // The templates a section shows under the size selection.
    TemplateRecords sectionTemplates(qint64 subcategoryId) const;
    int builtSections() const { return int(built_.size()); }
    QToolButton* wholeCategoryAction() const { return wholeCategory_; }
    QWidget* sectionWidget(qint64 subcategoryId) const;
    const std::set<QString>& favouriteIds() const { return favouriteIds_; }
    QScrollArea* list() const { return list_; }

    void reload();  // the first load again
    void refresh(); // pull to refresh and "Retry"

signals:
    void loaded();
    void updateFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct CategoryLoads;
    void process(const TemplateRecords& templates);
    void showFailure(const QString& message);
    void redraw();
    void relayoutSections();
    void buildVisibleSections();
    QWidget* buildSection(const TemplateRecord& subcategory, const TemplateRecords& shown, int stripHeight);
    QWidget* sectionHeader(qint64 id, const QString& name, int count);
    QWidget* templateCard(const TemplateRecord& record, qint64 subId, const QString& subName, int cardHeight);
    void openSubcategory(qint64 id, const QString& name);
    void toggleFavourite(TemplateRecord record);
    void updateWholeCategory();
    int stripHeight() const;

    Args args_;
    std::unique_ptr<SizeClassifier> sizes_;
    std::map<qint64, TemplateRecords> groups_;
    std::set<QString> favouriteIds_;
    View view_ = View::loading;
    QString message_;
    bool updating_ = false;
    quint64 generation_ = 0;
    QStackedLayout* stack_ = nullptr;
    QWidget* failureSlot_ = nullptr;
    QWidget* rowSlot_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    QProgressBar* updateBar_ = nullptr;
    QScrollArea* list_ = nullptr;
    QWidget* canvas_ = nullptr;
    QToolButton* wholeCategory_ = nullptr;
    std::vector<TemplateRecord> listed_; // subcategories with a section
    std::map<int, QWidget*> built_;      // listed index -> section
};
