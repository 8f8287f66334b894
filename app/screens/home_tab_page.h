#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <set>

#include "app/utils/template_record.h"

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The first page of the user panel: search, the edition's support contacts, the
// training video, free templates (not for reporters), events, recent templates,
// categories and featured subcategories, all from one "home_data" reply (reporters
// straight from the backend, everybody else through the catalogue cache).
class HomeTabPage : public QWidget {
    Q_OBJECT
public:
    enum class View { loading, failure, content };
    explicit HomeTabPage(QWidget* parent = nullptr);

    View view() const { return view_; }
    QString message() const { return message_; }
    // Object names of the content's sections in order ("freeWide", "events", ...).
    QStringList sectionNames() const;
    QWidget* section(const QString& name) const;
    const std::set<QString>& favouriteIds() const { return favouriteIds_; }
    const TemplateRecords& freeTemplates() const { return free_; }
    // "5 Mar" from an ISO date or date-time; other text unchanged.
    static QString shortDate(const QString& text);
    // Columns of the category grid for a width.
    static int categoryColumnsFor(int width);

    void reload();
    void refresh();

    // Test seam: the brand edition (hides the contacts and the training video).
    static void setBrandEditionForTesting(std::optional<bool> brand);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct HomeLoads;
    void install(const nlohmann::ordered_json& reply);
    void showFailure(const QString& message);
    void rebuild();
    void rebuildContact();
    QWidget* contactErrorCard();
    QWidget* trainingEntry();
    QWidget* templateStrip(const TemplateRecords& templates, bool free);
    QWidget* eventStrip(const TemplateRecords& events);
    QWidget* categoryGrid(int width);
    void toggleFavourite(TemplateRecord record);
    void addSection(const QString& name, QWidget* widget);

    View view_ = View::loading;
    QString message_;
    TemplateRecords today_, upcoming_, recent_, categories_, featured_, free_;
    std::set<QString> favouriteIds_;
    quint64 generation_ = 0;
    QStackedLayout* stack_ = nullptr;
    QWidget* failureSlot_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* contactSlot_ = nullptr;
    int builtWidth_ = 0;
};
