/*
 * Defines the abstract text line's virtual destructor out of line.
 */
#include "CTextLine.h"

CTextLine::~CTextLine() = default;
