#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "app/models/project_type_config.h"
#include "app/utils/template_record.h"

class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The template picker of one project size: the catalogue's categories (searchable by
// name), the templates of the subcategory used last ("Recent"), a blank start,
// favourites and own frames, all restricted to the size. In pick mode a choice closes
// the page with the template's source map (as UTF-8 JSON bytes), also when made in a
// screen opened from here; otherwise a new project is made and opens in the editor.
class TemplatePickerScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { loading, failure, empty, list };
    TemplatePickerScreen(const ProjectTypeConfig& size, bool pickMode, std::optional<QString> title = std::nullopt,
                         QWidget* parent = nullptr);

    const ProjectTypeConfig& size() const { return size_; }
    bool pickMode() const { return pickMode_; }
    QString title() const { return title_; }
    View view() const { return view_; }
    QString message() const { return message_; }
    const TemplateRecords& categories() const { return categories_; }
    TemplateRecords filteredCategories() const;
    const TemplateRecords& recentTemplates() const { return recentTemplates_; }
    bool recentRowShown() const;
    QString recentSubcategoryName() const { return recentName_; }
    QLineEdit* searchField() const { return search_; }
    // Columns of the category grid for a list width.
    static int categoryColumnsFor(int width);
    // The title's ratio label (a size class, else "<w>x<h>") and the size filter label.
    static QString ratioLabel(int width, int height);
    static QString sizeFilterLabel(int width, int height);

    void startBlank();
    void reload();
    void refresh();
    void openCategory(const TemplateRecord& category);
    void openRecentSubcategory();
    void openMyFrames();
    void openFavourites();

signals:
    void loaded();
    void recentLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct PickerLoads;
    void install(TemplateRecords categories, std::optional<std::pair<qint64, QString>> recent);
    void showFailure(const QString& message);
    void redraw();
    QWidget* recentRow();
    QWidget* categoryGrid(int width);
    QWidget* quickActions();
    QWidget* wrapperPage(const QString& title, QWidget* content);

    ProjectTypeConfig size_;
    bool pickMode_;
    QString title_;
    View view_ = View::loading;
    QString message_;
    TemplateRecords categories_;
    TemplateRecords recentTemplates_;
    qint64 recentId_ = 0;
    QString recentName_;
    bool recentLoading_ = false;
    bool showRecent_ = false;
    quint64 generation_ = 0;
    QLineEdit* search_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* failureSlot_ = nullptr;
    QWidget* emptySlot_ = nullptr;
    QScrollArea* list_ = nullptr;
    int gridWidth_ = 0; // the list width the category cards were laid out for
};
