#pragma once
// The console lines (qDebug, qInfo, qWarning) the code under test writes while an
// instance lives, in the order written; the handler before it is put back at the end.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class ConsoleLines {
public:
    ConsoleLines()
    {
        held().clear();
        previous_ = qInstallMessageHandler(&ConsoleLines::take);
    }
    ~ConsoleLines() { qInstallMessageHandler(previous_); }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;

    const QStringList& lines() const { return held(); }

private:
    static QStringList& held()
    {
        static QStringList lines;
        return lines;
    }
    static void take(QtMsgType, const QMessageLogContext&, const QString& message) { held() << message; }

    QtMessageHandler previous_ = nullptr;
};

} // namespace testsupport
