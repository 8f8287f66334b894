#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include "app/services/load_generation.h"

class AdminPanelScreen;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The panel's first tab: a greeting, the account figures the backend counts, and for
// administrators the button that makes every installed application fetch the latest
// content. Loads are silent; only the newest load's reply is shown.
class AdminDashboard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 180;
    static constexpr int kCardSpacing = 12;

    AdminDashboard(AdminPanelScreen* panel, QWidget* parent = nullptr);

    QCoro::Task<void> loadStats();
    // Reloads the figures (and, once it is here, the user list) together.
    QCoro::Task<void> refreshAll();
    QCoro::Task<void> forceRefreshContent();

    bool statsLoading() const { return statsLoading_; }
    bool hasStats() const { return hasStats_; }
    bool refreshingContent() const { return refreshingContent_; }
    // The value each card shows, in card order; empty before the first success.
    QStringList cardValues() const { return values_; }
    QPushButton* refreshContentButton() const { return refreshButton_; }
    QProgressBar* spinner() const { return spinner_; }

private:
    void showState();
    QWidget* statCard(const QString& label, const QString& value, const QString& glyph, const QString& colour);

    QPointer<AdminPanelScreen> panel_;
    LoadGeneration statsLoads_;
    bool statsLoading_ = true;
    bool hasStats_ = false;
    bool refreshingContent_ = false;
    QStringList values_;
    QLabel* welcome_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QWidget* cards_ = nullptr;
};
