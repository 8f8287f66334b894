#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/services/search_service.h"

class QLineEdit;
class QProgressBar;
class QStackedLayout;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SizeClassifier;
class TemplateGrid;

// The full-page search: recent searches while the field is empty, a search 300 ms after
// typing stops (at once on Enter), and the results in sections: categories,
// subcategories, templates. A typed search is remembered when it found something, a
// submitted one always.
class SearchScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { idle, waiting, noResults, results };
    explicit SearchScreen(QString initialQuery, QWidget* parent = nullptr);
    ~SearchScreen() override;

    View view() const { return view_; }
    QLineEdit* field() const { return field_; }
    // The single-shot debounce timer owned by the screen.
    QTimer* debounceTimer() const { return debounce_; }
    // What the timer runs when it fires.
    void firePendingSearch();
    const std::optional<SearchResult>& result() const { return result_; }
    bool searching() const { return searching_; }
    const QStringList& recentShown() const { return recent_; }
    const SizeClassifier& sizes() const { return *sizes_; }
    TemplateRecords shownTemplates() const;
    TemplateGrid* grid() const { return grid_; }

    void onChanged(const QString& text);
    void submit(const QString& text);
    void useRecent(const QString& text);

signals:
    // A search of the latest query was held (or dropped) and the view redrawn.
    void settled();
    void recentReloaded();

private:
    void runSearch(const QString& text, bool remember);
    void loadRecent();
    void redraw();
    void rebuildIdle();
    void rebuildResults();
    QWidget* categoryStrip();
    QWidget* subcategoryStrip();
    void openCategory(const TemplateRecord& category);
    void openSubcategory(const TemplateRecord& subcategory);

    QLineEdit* field_ = nullptr;
    QToolButton* clear_ = nullptr;
    QTimer* debounce_ = nullptr;
    QString pending_;
    QProgressBar* busy_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* idle_ = nullptr;
    QWidget* resultsPage_ = nullptr;
    QVBoxLayout* resultsLayout_ = nullptr;
    QWidget* noResults_ = nullptr;
    TemplateGrid* grid_ = nullptr;
    std::optional<SearchResult> result_;
    TemplateRecords playable_;
    std::unique_ptr<SizeClassifier> sizes_;
    QString latestQuery_;
    bool searching_ = false;
    QStringList recent_;
    View view_ = View::idle;
};
