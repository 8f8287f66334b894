/*
 * Declares a card widget that keeps the last usage it holds beside the widgets that present it.
 * Three coroutines cover loading, saving the limit and resetting, while static helpers work from a
 * usage or a number alone, so they need no card. The accessors hand out the card's own child
 * widgets and its state without changing either.
 */
#pragma once

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

#include "app/services/load_generation.h"

class AdminPanelScreen;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Today's use of the YouTube allowance on the settings page: who spent it, the daily
// allowance to change, and clearing today's count.
class YoutubeUsageCard : public QFrame {
    Q_OBJECT
public:
    // Plain figures for one day; the numbers start at zero and ready starts true, so a default
    // usage reads as ready and not blocked.
    struct Usage {
        qint64 used = 0;
        qint64 limit = 0;
        qint64 left = 0;
        bool blocked = false;
        bool ready = true;
        std::vector<std::pair<QString, qint64>> top; // "name · email", units
    };

    YoutubeUsageCard(AdminPanelScreen* panel, QWidget* parent = nullptr);

    // The task type is just forward declared here, so a caller that awaits it must include the
    // full QCoro task header.
    QCoro::Task<void> load();
    QCoro::Task<void> saveLimit();
    QCoro::Task<void> reset();

    // The bar's fill (0 to 1) and colour, and the units-left line, of a usage.
    static double fillOf(const Usage& usage);
    static QColor barColour(const Usage& usage);
    static QString leftLine(qint64 left);

    bool loading() const { return loading_; }
    // Tells "nothing held yet" apart from a held usage whose figures are all zero.
    bool hasUsage() const { return held_ != nullptr; }
    QLineEdit* unitsField() const { return units_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* clearButton() const { return clear_; }
    QToolButton* refreshButton() const { return refresh_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* figuresLabel() const { return figures_; }
    QLabel* leftLabel() const { return left_; }
    QLabel* titlesOffPill() const { return pill_; }
    QLabel* notReadyLabel() const { return notReady_; }

private:
    void showState();

    // A guarded pointer: it turns null once the panel is destroyed, so test it after each
    // suspension.
    QPointer<AdminPanelScreen> panel_;
    LoadGeneration loads_;
    bool loading_ = false;
    std::unique_ptr<Usage> held_;
    QToolButton* refresh_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* notReady_ = nullptr;
    QLabel* figures_ = nullptr;
    QLabel* pill_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* left_ = nullptr;
    QLineEdit* units_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* clear_ = nullptr;
    QWidget* spentBy_ = nullptr;
    QVBoxLayout* spentRows_ = nullptr;
};
