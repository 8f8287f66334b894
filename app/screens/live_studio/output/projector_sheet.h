#pragma once
// The program projector: a sheet that lists the screens the engine can show the program
// on, with "Full screen", and opens or closes the projector window there. The main
// screen is chosen until the user picks another; the projector's own window is the
// engine's (Escape or its close box close it too).

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <nlohmann/json_fwd.hpp>

#include <vector>

class ZqSheet;
class QVBoxLayout;

class ProjectorSheet : public QWidget {
    Q_OBJECT
public:
    // `screens` as the engine lists them and whether the projector is up: the sheet is
    // filled before it rises, so it opens at its full height.
    ProjectorSheet(std::vector<nlohmann::json> screens, bool open, QWidget* parent = nullptr);

    // Opens the sheet over the window of `at`; completes when it closes.
    static QCoro::Task<void> open(QWidget* at);

private:
    QCoro::Task<void> load();
    void take(std::vector<nlohmann::json> screens, bool open);
    QCoro::Task<void> openProjector();
    QCoro::Task<void> closeProjector();
    void rebuild();
    void addScreens(QVBoxLayout* column);
    QString chosenLabel() const;

    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<nlohmann::json> screens_;
    QString chosen_; // the screen's id as the engine names it
    bool fullScreen_ = true;
    bool open_ = false;
    bool failed_ = false;
};
