#pragma once

#include <QValidator>

#include <functional>

// An input filter that rewrites what is typed or pasted instead of refusing it: a
// pattern validator turns down a whole paste when one character is wrong, this one keeps
// the good characters. The cursor stays after the text that stood before it.
class RewritingValidator : public QValidator {
public:
    using Rewrite = std::function<QString(const QString&)>;
    RewritingValidator(Rewrite rewrite, QObject* parent);

    State validate(QString& input, int& pos) const override;

private:
    Rewrite rewrite_;
};
