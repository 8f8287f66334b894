#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// The placeholder of a legal or information page without a text: a document icon,
// "Content not available yet", a short explanation and an outlined "Retry" button
// that runs the given function.
class LegalPageEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit LegalPageEmptyState(std::function<void()> retry, QWidget* parent = nullptr);
    QPushButton* retryButton() const { return retry_; }

private:
    QPushButton* retry_ = nullptr;
};
