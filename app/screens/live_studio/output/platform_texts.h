#pragma once
// A text per platform id, kept in the order the ids were first set: the stored
// per-platform data lists its members in that order.

#include <QString>

#include <utility>
#include <vector>

class PlatformTexts {
public:
    QString value(const QString& platform) const;
    bool contains(const QString& platform) const;
    void set(const QString& platform, const QString& text);
    void remove(const QString& platform);
    std::vector<QString> ids() const;
    bool operator==(const PlatformTexts&) const = default;

private:
    std::vector<std::pair<QString, QString>> entries_;
};
