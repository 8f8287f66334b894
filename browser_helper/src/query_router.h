#pragma once

#include <QObject>
#include <QString>

class QWebEnginePage;

// Page queries ("cefQuery" / "cefQueryCancel") between the scripts of a page and the
// native side. The page calls query() and cancel() through the web channel; replies
// go back through reply(). Every query carries the URL of the frame that sent it, as
// the top frame's isolated script saw it (a subframe's URL is kept only when it is of
// the origin the browser reported for the sender; otherwise that origin stands in).
class QueryRouter : public QObject {
    Q_OBJECT
public:
    explicit QueryRouter(QObject* parent = nullptr) : QObject(parent) {}

    // Installs the scripts and the web channel on a page.
    void install(QWebEnginePage& page);

public slots:
    void query(double id, const QString& frameUrl, const QString& request, bool persistent);
    void cancel(double id);

signals:
    void reply(double id, bool ok, const QString& payload, int code);
    void queryReceived(qint64 id, const QString& frameUrl, const QString& request, bool persistent);
    void queryCancelled(qint64 id);
};
