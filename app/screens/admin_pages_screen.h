#pragma once

#include "app/utils/latest_only.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class EditionScope;
class ListState;
class QScrollArea;
#include "app/screens/page_edit_screen.h"

// The five information and legal pages of one edition: which have a text, and the
// editor that writes one. Rows (and so the editor) appear only once the pages of the
// edition in force have loaded: a failed load would otherwise offer "Upload" over a
// real text and the save would replace it.
class AdminPagesScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    struct CatalogueEntry {
        const char* slug;
        const char* title;
    };
    static const std::vector<CatalogueEntry>& catalogue();
    // Where the editor goes; a test keeps it in place of pushing it.
    using Opener = std::function<void(QWidget* from, PageEditScreen* editor)>;
    static void setOpenerForTesting(Opener opener);

    explicit AdminPagesScreen(QWidget* parent = nullptr);

    QCoro::Task<void> start();
    QCoro::Task<void> loadPages();
    std::optional<Json> findPage(const QString& slug) const;
    // Opens the editor; false when the pages of the current edition are not loaded.
    bool editPage(const QString& slug, const QString& title);

    EditionScope* scope() const { return scope_; }
    ListState* listState() const { return state_; }
    bool loading() const { return loading_; }
    bool loaded() const { return loaded_; }
    PageEditScreen* editor() const { return editor_; }
    QWidget* rows() const { return rows_; }

private:
    void render();

    LatestOnly latest_;
    bool loading_ = true;
    bool loaded_ = false;
    std::vector<Json> pages_;
    EditionScope* scope_ = nullptr;
    ListState* state_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rows_ = nullptr;
    QPointer<PageEditScreen> editor_;
};
