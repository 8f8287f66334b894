#pragma once

#include <string>

#include "app/models/json_read.h"

// Builds a JSON document from text in one pass, in time proportional to the text: lists
// grow at their end and maps with many keys find a repeated key through an index
// instead of a scan. Nesting is limited the way jsonread::parseDocument promises.
class JsonDocumentBuilder {
public:
    // Thrown when a value, key or container sits deeper than the limit allows.
    struct TooDeep {};

    // Parses the whole text. Text that is not JSON throws the parser's Json::exception;
    // nesting beyond maxDepth throws TooDeep (the depth counts open containers: the
    // top level is 0, and a key or value inside n open containers is at depth n).
    static Json parse(const std::string& text, int maxDepth);
};
