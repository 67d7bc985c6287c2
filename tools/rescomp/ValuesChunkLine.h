#pragma once
// The multi-value chunk line of a widget description, for chunks whose
// payload is a run of plain values (the render effects' payloads):
//
//   values <tag> [<value> ...]
//
// Each value is written as a little-endian 32-bit field: a whole number
// (decimal or 0x hexadecimal, a colour using the top bit as it is) as an
// int32, a number with a decimal point or an exponent as a 32-bit real.
// With no values the chunk is its tag alone.
#include <string>
#include <vector>

#include "WidgetResources.h"

namespace rescomp
{
// Appends the chunk of a "values" line to a payload (its int32 size, then
// chunks), keeping its size right. False with the reason when the line is
// wrong.
bool AppendValuesLine(const std::vector<std::string>& fields, Bytes& payload, std::string& error);
} // namespace rescomp
