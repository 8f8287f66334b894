#pragma once
// The Web pages list: one row per web page box of the program scene with the engine's
// page title, where the operator pauses, resumes, mutes and unmutes each page. The rows
// show the desk's own marks and are made again whenever the studio changed.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <map>
#include <optional>

class LiveSource;
class QVBoxLayout;
class WebPages;

class WebPageList : public QWidget {
    Q_OBJECT
public:
    // Shows the list over `at` and completes when it is closed.
    static QCoro::Task<void> show(WebPages& pages, QWidget* at, std::map<int, QString> titles);

    WebPageList(WebPages& pages, std::map<int, QString> titles, QWidget* parent = nullptr);
    void setTitles(std::map<int, QString> titles);
    void rebuild();

private:
    QWidget* browserListRow(int win, const LiveSource& source, const std::optional<QString>& title);

    WebPages& pages_;
    std::map<int, QString> titles_;
    QVBoxLayout* rows_;
};
