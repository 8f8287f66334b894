#pragma once

#include <QObject>

#include "engine/encodable_value.h"

class QSocketNotifier;

// The helper's end of the socket pair to the native library: reads one message per
// packet on the event loop and sends messages back. When the parent closes its end,
// closed() is emitted and the helper ends.
class HelperSocket : public QObject {
    Q_OBJECT
public:
    explicit HelperSocket(int fd, QObject* parent = nullptr);
    ~HelperSocket() override;

    bool send(const engine::EncodableMap& message, int fd = -1);

signals:
    void message(const engine::EncodableMap& message);
    void closed();

private:
    void readAll();

    int fd_;
    QSocketNotifier* notifier_;
};
