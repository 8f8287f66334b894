#pragma once

#include <QObject>

// A value that arrives once from a callback, for a coroutine to await with
// qCoro(signal, &OnceSignal::fired): the callback calls fire(), which emits from the
// event loop so the awaiting side is always suspended first.
class OnceSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire(int value);
    bool fired() const { return fired_; }

signals:
    void firedWith(int value);

private:
    bool fired_ = false;
};
