#pragma once
// The election board's revision counter: the studio raises it after it took a state
// from a phone, and an open election panel listens to learn the board changed elsewhere.

#include <QObject>

class ElectionRevision : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void bump();

signals:
    void changed(int rev);

private:
    int value_ = 0;
};
