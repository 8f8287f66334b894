#pragma once

#include <QString>

#include <initializer_list>

// Builds "<path>?<name>=<value>&..." for backend requests. Every free-text value is
// percent-encoded, so "+", "&", "=" and "#" inside a value can never turn into a blank,
// a second field or a fragment on the server's side.
//
//   form encoding:      letters, digits and "-._~" stay; a space becomes "+"; every
//                       other byte of the UTF-8 text becomes "%XX" (upper-case hex)
//   component encoding: the same, but "!*'()" also stay and a space becomes "%20"
//
// Fixed words (a filter or mode the backend knows) go unencoded, and only when they are
// one of the accepted words: anything else is refused with std::invalid_argument before
// a request is made.
class QueryString {
public:
    explicit QueryString(QString path);

    QueryString& form(const char* name, const QString& value);
    QueryString& component(const char* name, const QString& value);
    QueryString& number(const char* name, qint64 value);
    QueryString& word(const char* name, const QString& value, std::initializer_list<const char*> accepted);

    const QString& toString() const { return text_; }
    // Only the items, without the path and the "?" (empty when there are none).
    QString query() const { return hasQuery_ ? text_.mid(pathLength_ + 1) : QString(); }
    operator QString() const { return text_; }

    static QString formEncode(const QString& value);
    static QString componentEncode(const QString& value);

private:
    QueryString& append(const char* name, const QString& encodedValue);

    QString text_;
    qsizetype pathLength_ = 0;
    bool hasQuery_ = false;
};
