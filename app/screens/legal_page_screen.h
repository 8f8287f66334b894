#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class LegalPageEmptyState;
class ReadingTextView;
class QPushButton;
class QStackedLayout;

// A page that shows one text the administrators publish (see PageContentService):
// a spinner while it loads, then the heading and the text as plain text in a column
// at most 600 wide, or LegalPageEmptyState with "Retry" when there is no text.
class LegalPageScreen : public QWidget {
    Q_OBJECT
public:
    struct Page {
        QString title;   // title bar
        QString heading; // above the text
        QString slug;    // backend page name
    };

    explicit LegalPageScreen(Page page, QWidget* parent = nullptr);

    const Page& page() const { return page_; }
    bool isLoaded() const { return loaded_; }
    std::optional<QString> text() const { return text_; }
    ReadingTextView* textView() const { return textView_; }
    QPushButton* retryButton() const;
    bool showsEmptyState() const;
    bool showsSpinner() const;

    // Fetches the text again (the spinner returns).
    void load();

protected:
    // `header` takes the place of the heading above the text (null: the heading).
    LegalPageScreen(Page page, QWidget* header, QWidget* parent);

private:
    void build(QWidget* header);
    QWidget* buildContent(QWidget* header, QWidget* parent);
    static QCoro::Task<void> fetch(QPointer<LegalPageScreen> self, QString slug);
    void showResult(std::optional<QString> text);

    Page page_;
    bool loaded_ = false;
    std::optional<QString> text_;
    QStackedLayout* states_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* content_ = nullptr;
    LegalPageEmptyState* empty_ = nullptr;
    ReadingTextView* textView_ = nullptr;
};

// The four legal pages, each constructed without arguments.
class TermsScreen : public LegalPageScreen {
    Q_OBJECT
public:
    explicit TermsScreen(QWidget* parent = nullptr);
};

class PrivacyPolicyScreen : public LegalPageScreen {
    Q_OBJECT
public:
    explicit PrivacyPolicyScreen(QWidget* parent = nullptr);
};

class RefundPolicyScreen : public LegalPageScreen {
    Q_OBJECT
public:
    explicit RefundPolicyScreen(QWidget* parent = nullptr);
};

class CopyrightScreen : public LegalPageScreen {
    Q_OBJECT
public:
    explicit CopyrightScreen(QWidget* parent = nullptr);
};
