#include "app/widgets/rewriting_validator.h"

#include <utility>

RewritingValidator::RewritingValidator(Rewrite rewrite, QObject* parent) : QValidator(parent), rewrite_(std::move(rewrite)) {}

QValidator::State RewritingValidator::validate(QString& input, int& pos) const
{
    const QString rewritten = rewrite_(input);
    if (rewritten != input) {
        // Filters work character by character, so the text before the cursor rewrites to
        // the text that now stands before it (an upper-cased "ß" grows to "SS").
        pos = int(std::min(rewrite_(input.left(pos)).size(), rewritten.size()));
        input = rewritten;
    }
    return Acceptable;
}
