/*
 * Raises the value before emitting, so a listener calling value() sees the new number.
 */
#include "app/models/live/election_revision.h"

void ElectionRevision::bump()
{
    ++value_;
    emit changed(value_);
}
