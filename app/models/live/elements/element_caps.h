#pragma once
// What may be edited on an element of a given type.

#include <QString>

struct ElementCaps {
    bool canMove = false;
    bool canResize = false;
    bool keepAspect = false;   // a size edit keeps the width-to-height ratio
    bool canWrite = false;     // an edited frame goes back into the scene

    // A type not in the table gets all flags false.
    static ElementCaps of(const QString& type);
    bool operator==(const ElementCaps&) const = default;
};
