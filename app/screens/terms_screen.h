#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class Spinner;

// The terms page: the text the administrators publish under the slug "terms", fetched
// when the page opens (a spinner meanwhile) and shown literally under the heading
// "Terms & Conditions"; without a text an empty state with "Retry".
class TermsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TermsScreen(QWidget* parent = nullptr);

    bool isLoaded() const { return loaded_; }
    std::optional<QString> text() const { return text_; }
    QLabel* textLabel() const { return textLabel_; }
    QPushButton* retryButton() const { return retry_; }
    bool showsEmptyState() const;

    // Fetches the text again (the spinner returns).
    void load();

    // GET "pages/get?slug=<slug>": the page's "content" when the reply has status true
    // and a non-empty text; none otherwise. Never fails.
    static QCoro::Task<std::optional<QString>> fetchPage(QString slug);

private:
    static QCoro::Task<void> fetch(QPointer<TermsScreen> self);
    void showResult(std::optional<QString> text);

    bool loaded_ = false;
    std::optional<QString> text_;
    QStackedLayout* states_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QPushButton* retry_ = nullptr;
};
