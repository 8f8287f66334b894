#pragma once
// The one font chooser of the application: "Select Font" with a search field and the
// tabs Recent, Best (the shipped families), the downloadable catalogue of one language
// subset, and Custom (the user's imported fonts). It closes with the pick, or nothing.

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class FontCatalogueModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTimer;
class QVBoxLayout;
struct FontEntry;
struct RecentFontEntry;

// What the user picked: the family as registered, and the weight and styles where the
// pick names them.
struct FontPickResult {
    QString family;
    std::optional<bool> isBold;   // weight 700 or more
    std::optional<bool> isItalic;
    std::optional<int> fontWeight; // 100..900

    bool operator==(const FontPickResult&) const = default;
};

// Opens the font chooser over `context`, marking `currentFamily` as the one in use.
QCoro::Task<std::optional<FontPickResult>> showFontPickerSheet(QWidget* context, std::optional<QString> currentFamily);

class FontPickerSheet : public QDialog {
    Q_OBJECT
public:
    enum Tab { RecentTab = 0, BestTab = 1, CatalogueTab = 2, CustomTab = 3 };

    // The catalogue tab opens on the subset of `preferredLanguage` ("latin" without one).
    FontPickerSheet(std::optional<QString> currentFamily, std::optional<QString> preferredLanguage,
                    QWidget* parent = nullptr);
    ~FontPickerSheet() override;

    std::optional<FontPickResult> result() const { return result_; }

    QLineEdit* searchField() const { return search_; }
    QTabBar* tabBar() const { return tabs_; }
    QListView* catalogueView() const { return catalogueView_; }
    FontCatalogueModel* catalogueModel() const { return model_; }
    QLabel* catalogueCount() const { return catalogueCount_; }
    QLabel* catalogueEmpty() const { return catalogueEmpty_; }
    QLabel* customCount() const { return customCount_; }
    QLabel* message() const { return message_; }
    QWidget* progressCard() const { return progressCard_; }
    QString progressText() const;
    QString selectedSubset() const { return selectedSubset_; }
    int previewSession() const { return session_; }
    // The texts of the rows the Recent and Custom tabs show ("No matches" and the
    // empty notes included).
    QStringList recentTexts() const;
    QStringList customTexts() const;

    // As if the user chose `key` in the language dialog.
    void chooseSubset(const QString& key);
    // As if the user tapped: a catalogue row (its variant line `variant`, -1 the header),
    // a variant of a shipped family, a recent entry, a custom font, the import button.
    void tapCatalogueRow(int row, int variant = -1);
    void pickBest(int font, int variant);
    void pickRecent(int index);
    void pickCustom(int index);
    void importFont();
    void toggleBestSection(int font);

    // Answers the import's file chooser in tests: a path, or nothing for a cancel.
    static void setFileChooserForTesting(std::function<std::optional<QString>(QWidget*)> chooser);

    // How long a message stays up; a test of what follows it may shorten it.
    static constexpr int kMessageMs = 3000;
    void setMessageMsForTesting(int ms) { messageMs_ = ms; }

    void reject() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildCataloguePage();
    QWidget* buildCustomPage();
    QScrollArea* makeRowsArea(QVBoxLayout*& rows);
    void onTabChanged(int tab);
    void onQueryChanged(const QString& text);
    void refilter();
    void redrawRecent();
    void redrawBest();
    void redrawCustom();
    void updateSubsetLabel();
    void loadVisibleFonts();
    void loadAfterFrame(bool toTop);
    void showProgress(const QString& text);
    void hideProgress();
    void showMessage(const QString& text);
    void finishWith(FontPickResult result, const RecentFontEntry& recent);
    QCoro::Task<void> loadRecents();
    QCoro::Task<void> openSubsetPicker();
    QCoro::Task<void> catalogueLoad(FontEntry entry, std::optional<QString> variant);
    QCoro::Task<void> runImport();
    QCoro::Task<void> removeCustom(QString family);

    std::optional<QString> currentFamily_;
    QString selectedSubset_;
    QString query_;
    QList<RecentFontEntry> recents_;
    int session_ = 0;
    bool importing_ = false;
    bool busy_ = false;
    bool closed_ = false;
    int messageMs_ = kMessageMs;
    std::optional<FontPickResult> result_;
    std::vector<bool> bestExpanded_;

    QLineEdit* search_;
    QTabBar* tabs_;
    QStackedWidget* pages_;
    QVBoxLayout* recentRows_ = nullptr;
    QVBoxLayout* bestRows_ = nullptr;
    QVBoxLayout* customRows_ = nullptr;
    QLabel* subsetLabel_ = nullptr;
    QLabel* catalogueCount_ = nullptr;
    QLabel* catalogueEmpty_ = nullptr;
    QLabel* customCount_ = nullptr;
    QListView* catalogueView_ = nullptr;
    FontCatalogueModel* model_;
    QTimer* scrollTimer_;
    QWidget* progressCard_;
    QLabel* progressLabel_;
    QLabel* message_;
    QTimer* messageTimer_;
};
