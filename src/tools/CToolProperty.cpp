/*
 * Holds the property's virtual destructor, out of line and with default behaviour.
 */
#include "CToolProperty.h"

CToolProperty::~CToolProperty() = default;
