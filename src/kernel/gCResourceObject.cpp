/*
 * Holds the out-of-line destructor, which adds no steps of its own.
 */
#include "gCResourceObject.h"

gCResourceObject::~gCResourceObject() = default;
