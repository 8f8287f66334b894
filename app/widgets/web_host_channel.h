#pragma once
// The object a page of ours posts its messages to: the page calls
// HostChannel.postMessage({type: ..., ...}) through the web channel, and every map it
// posts arrives as messageReceived. Anything else it posts is ignored.

#include <QObject>
#include <QVariant>
#include <QVariantMap>

class WebHostChannel : public QObject {
    Q_OBJECT
public:
    explicit WebHostChannel(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void postMessage(const QVariant& message);

    // The map form of a posted value (a map, a JSON object, or a list whose first item
    // is one); empty for anything else.
    static QVariantMap mapOf(const QVariant& posted);

signals:
    void messageReceived(const QVariantMap& message);
};
