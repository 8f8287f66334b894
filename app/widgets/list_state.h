#pragma once

#include <QStackedWidget>

class QLabel;
class QPushButton;

// The four faces of a list that loads from the backend: a spinner while loading, the
// "nothing here" view only for a list that really came back empty, the failure with
// "Retry" when nothing could be loaded, and the caller's content.
class ListState : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { loading, empty, failed, content };

    ListState(const QString& emptyIcon, const QString& emptyText, const QString& emptyHint, QWidget* parent = nullptr);

    void showLoading();
    void showEmpty();
    void showFailed(const QString& text);
    // The content stays owned here; setting another one replaces the first.
    void setContent(QWidget* content);
    void showContent();
    State state() const { return state_; }
    QString failureText() const;
    QString emptyText() const;
    void setEmptyText(const QString& text);
    QPushButton* retryButton() const { return retry_; }
    QWidget* emptyView() const { return empty_; }

signals:
    void retryClicked();

private:
    State state_ = State::loading;
    QWidget* spinner_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QWidget* failed_ = nullptr;
    QLabel* failedText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QWidget* content_ = nullptr;
};
