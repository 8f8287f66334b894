#pragma once
// The editor of one text box: the style tool bar, the input row (a field and an Add
// button), and the tabs Text (the box's lines: edit, move, delete), Recent and Stock.
// The box is changed in place; every change ends in one notification (the joined text,
// then `onDraftChanged`, then `onChanged`). The panel saves only the recent texts and,
// through the tool bar, the default font. Closing it (deleting it, or `closePanel`)
// commits a text left in the field as a line.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/widgets/text_panel_look.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class TemplateInput;
class TextStyleToolBar;
class TextSuggestionList;
struct TextDataItem;

struct TextEditPanelOptions {
    std::function<void()> onClose;                       // given: a close button ends the tool bar
    std::function<void(int)> onItemDeleted{};            // the line count before the deletion minus one
    std::function<void(const QString&, std::optional<int>)> onDraftChanged{}; // field text, edited line
    std::function<void()> onAutoSize{};                  // given: the size menu offers "Auto"
    bool autoSize = false;                               // the size button reads "Auto"
    QList<QWidget*> extraTools{};                        // after the built-in tools
    bool liveFrameEditing = false;                       // a box takes at most 10 lines
    std::optional<TextPanelLook> look{};                 // the host's colours; else the app's theme
};

class TextEditPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLiveFrameMaxLines = 10;
    static constexpr int kDenseBelowHeight = 520;
    enum Tab { TextTab = 0, RecentTab = 1, StockTab = 2 };

    TextEditPanel(TemplateInput& input, std::function<void()> onChanged, TextEditPanelOptions options,
                  QWidget* parent = nullptr);
    TextEditPanel(TemplateInput& input, std::function<void()> onChanged, std::function<void()> onClose,
                  QWidget* parent = nullptr);
    ~TextEditPanel() override;

    // Ends the panel now: commits the field (then `onChanged` when it added or stored a
    // line, unless `notify` is false) and leaves the box alone afterwards. A host whose
    // box dies with it calls this first.
    void closePanel(bool notify = true);
    bool isClosed() const { return closed_; }

    // What the tool bar and the tabs work on.
    TemplateInput& input() { return input_; }
    const TextEditPanelOptions& options() const { return options_; }
    std::optional<int> editIndex() const { return editIndex_; }
    TextDataItem* editedItem();
    // A style control changed the box (and the edited line): redraw and notify.
    void styleChanged();
    void dismissKeyboard();
    bool dense() const { return dense_; }

    // The operations behind the controls.
    void submit();
    void split();
    void editItem(int index);
    void deleteItem(int index);
    void moveItem(int from, int to);
    void selectTab(int tab);
    void pickRecent(int index);
    void removeRecent(int index);
    void pickStock(int index);
    // The field's text split at line breaks, each trimmed, blanks dropped.
    QStringList typedLines() const;
    bool liveFrameAddBlocked() const;

    QPlainTextEdit* field() const { return field_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* splitButton() const { return split_; }
    QTabBar* tabBar() const { return tabs_; }
    TextStyleToolBar* toolBar() const { return toolBar_; }
    QWidget* lineRow(int index) const;
    QStringList recents() const { return recents_; }
    TextSuggestionList* recentList() const { return recentList_; }
    TextSuggestionList* stockList() const { return stockList_; }

    // The colours the panel shows now.
    TextPanelLook look() const;

    // The 29 stock texts, in order.
    static const QStringList& stockTexts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildInputRow();
    void onFieldChanged();
    // The field emptied after lines were added: redraw, notify, idle flag.
    void afterLinesAdded();
    void syncValueAndNotify();
    void checkIdleResume();
    bool commitCurrentText();
    TextDataItem newItem(const QString& text) const;
    void writeBack(TextDataItem& item, const QString& text) const;
    void loadStyle(const TextDataItem& item);
    void setFieldText(const QString& text);
    void redrawInputRow();
    void applyFieldInk();
    void redrawLines();
    void redrawTabs();
    void applyDensity();
    void applyLook();
    void showLimitMessage(const QString& text);
    void applyGlobalFontIfUntouched();
    void loadRecents();

    TemplateInput& input_;
    std::function<void()> onChanged_;
    TextEditPanelOptions options_;
    std::optional<int> editIndex_;
    QStringList recents_;
    bool closed_ = false;
    bool dense_ = false;
    bool settingField_ = false;

    TextStyleToolBar* toolBar_;
    QWidget* inputRow_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QToolButton* split_ = nullptr;
    QToolButton* add_ = nullptr;
    QTabBar* tabs_;
    QStackedWidget* pages_;
    QWidget* linesBody_ = nullptr;
    QVBoxLayout* lines_ = nullptr;
    TextSuggestionList* recentList_;
    TextSuggestionList* stockList_;
};
