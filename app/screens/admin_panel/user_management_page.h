#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/screens/admin_panel/user_filters.h"

class AdminPanelScreen;
class UserAccountActions;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The panel's "User Management" tab: one page of the accounts the signed-in role may
// see, for the applied search text and filters, with the page switcher, the export, the
// add button, the filter bar and the count strip. Only the newest load's reply is shown:
// a slower reply of an older search or filter is dropped.
class UserManagementPage : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kCompactBelow = 600;
    static constexpr int kBackToTopAfter = 400;

    // One entry of a filter chip's menu; no value removes the filter.
    struct FilterOption {
        QString glyph;
        QString label;
        QColor tint; // invalid: none
        std::optional<QString> value;
    };
    // The chips, by title.
    static const std::vector<FilterOption>& followupStateOptions();
    static const std::vector<FilterOption>& outcomeOptions();
    static const std::vector<FilterOption>& joinedOptions();
    static const std::vector<FilterOption>& roleOptions();
    static const std::vector<FilterOption>& languageOptions();
    std::vector<FilterOption> resellerOptions() const;
    std::vector<FilterOption> countryOptions() const;
    std::vector<FilterOption> professionOptions() const;
    std::vector<FilterOption> versionOptions() const;

    UserManagementPage(AdminPanelScreen* panel, QWidget* parent = nullptr);
    ~UserManagementPage() override;

    QCoro::Task<void> loadUsers(int page = 1, bool preserveScroll = false);
    QCoro::Task<void> exportUsersExcel();
    QCoro::Task<void> pickJoinedRange();
    // Opens the add and edit dialog (empty, or with the record to edit) and returns at once.
    void showAddEditDialog();
    void showAddEditDialog(const Json& user);
    void resetAllFilters();
    // The card's follow-up chip: the sheet, then the same page at the same scroll once saved.
    QCoro::Task<void> openFollowupSheet(const Json& record);
    // Copies to the clipboard and says so for 2 s: "Copied: <text>", or "<label> copied".
    void copyEmail(const QString& text);
    void copyText(const QString& text, const QString& label);
    // The chat for a phone number through the desktop's handler; says so when none opens it.
    void openWhatsapp(const QString& phone);
    // Dials through the desktop's handler, then offers to log the call as a follow-up.
    QCoro::Task<void> placeCall(Json record, QString phone);
    // A profile link, a mail or a dial link through the desktop's handler; anything but
    // http(s) with a host, mailto: and tel: is not opened.
    void launchExternalUrl(const QString& text);
    QCoro::Task<void> showUserInfoSheet(Json record);
    // What a card's menu entry does.
    void runCardAction(const QString& value, const Json& record);
    UserAccountActions& accountActions() { return *accountActions_; }
    // What a chip's menu entry does: store the value (none removes it) and load page 1.
    void chooseFilter(const QString& title, const std::optional<QString>& value);
    void chooseResellerCount(const QString& key);
    // The search field: cleaning while typing, Enter, the clear button.
    void onSearchChanged(const QString& text);
    void submitSearch();
    void clearSearch();

    UserFilters& filters() { return filters_; }
    const std::vector<Json>& users() const { return users_; }
    bool usersLoading() const { return usersLoading_; }
    bool exporting() const { return exporting_; }
    int page() const { return page_; }
    int pages() const { return pages_; }
    qint64 total() const { return total_; }
    QString searchQuery() const { return searchQuery_; }
    const QStringList& countries() const { return countries_; }
    const QStringList& professions() const { return professions_; }
    const QStringList& appVersions() const { return appVersions_; }
    bool showBackToTop() const { return showBackToTop_; }
    bool compact() const;
    bool showFilters() const { return showFilters_; }
    // The chips as shown: title and current label; the active ones.
    QStringList chipTitles() const;
    QString chipLabel(const QString& title) const;
    bool chipActive(const QString& title) const;
    QWidget* chip(const QString& title) const;
    // Opens a chip's menu below it (as a click does); the menu deletes itself on close.
    QMenu* openFilterMenu(const QString& title);
    QStringList countChipLabels() const;
    QString totalText() const;
    QString compactToggleText() const;

    QLineEdit* searchField() const { return search_; }
    QScrollArea* listArea() const { return scroll_; }
    QToolButton* backToTopButton() const { return backToTop_; }
    QPushButton* exportButton() const { return exportButton_; }
    QToolButton* exportIconButton() const { return exportIcon_; }
    QPushButton* addButton() const { return addButton_; }
    QToolButton* addIconButton() const { return addIcon_; }
    QToolButton* prevButton() const { return prev_; }
    QToolButton* nextButton() const { return next_; }
    QLabel* pageLabel() const { return pageLabel_; }
    QLabel* emptyLabel() const { return empty_; }
    QPushButton* filterToggle() const { return toggle_; }
    QPushButton* resetButton() const { return reset_; }
    QToolButton* resetIconButton() const { return resetIcon_; }
    QToolButton* rangeButton() const { return rangeButton_; }
    // The rows of the list in order (one per record).
    std::vector<QWidget*> rows() const;

    // The reply's "total": a number truncated, anything else parsed from its text.
    static qint64 totalOf(const Json& reply);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildHeader();
    void rebuildFilterBar();
    void rebuildCountStrip();
    void rebuildList();
    void showState();
    void placeBackToTop();
    void onUserListScroll();
    void scrollToTop();
    QWidget* makeChip(const QString& title, const QString& glyph, const QString& label, bool active, QColor tint);
    QWidget* userRow(const Json& record);
    QString labelFor(const QString& title) const;
    QColor tintFor(const QString& title) const;
    std::vector<FilterOption> optionsFor(const QString& title) const;
    std::optional<QString> currentValue(const QString& title) const;
    QString resellerName(const QString& key) const;

    QPointer<AdminPanelScreen> panel_;
    std::unique_ptr<UserAccountActions> accountActions_;
    bool admin_ = false, subAdmin_ = false, salesManager_ = false;
    UserFilters filters_;
    std::vector<Json> users_;
    bool usersLoading_ = true;
    int page_ = 1, pages_ = 1;
    qint64 total_ = 0;
    QString searchQuery_;
    std::vector<std::pair<QString, qint64>> byReseller_;
    bool hasByReseller_ = false;
    QStringList countries_, professions_, appVersions_;
    bool showBackToTop_ = false;
    bool showFilters_ = false;
    bool exporting_ = false;
    bool compactShown_ = false;
    int loads_ = 0;
    int spinnerLoad_ = 0;

    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* prev_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QToolButton* exportIcon_ = nullptr;
    QProgressBar* exportSpinner_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QToolButton* addIcon_ = nullptr;
    QWidget* filterHost_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QPushButton* reset_ = nullptr;
    QToolButton* resetIcon_ = nullptr;
    QToolButton* rangeButton_ = nullptr;
    std::vector<std::pair<QString, QWidget*>> chips_;
    QLineEdit* search_ = nullptr;
    QWidget* countHost_ = nullptr;
    QLabel* total_label_ = nullptr;
    std::vector<QPushButton*> countChips_;
    QStackedWidget* listStack_ = nullptr;
    QLabel* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* listColumn_ = nullptr;
    QToolButton* backToTop_ = nullptr;
    QPropertyAnimation* scrollAnimation_ = nullptr;
};
