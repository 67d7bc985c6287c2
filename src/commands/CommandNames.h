#pragma once
// The command table's names and ids, looked up both ways with nothing but
// the table: what the UI manager answers, and what a reader of files that
// name commands needs without one.
#include <cstdint>

#include "gCString.h"

namespace commandnames
{
// The id of the first record whose name equals the name without regard to
// case (headings and the first marker included); -1 when none.
long IDOf(const gCString& name);
// The name of the first record of the id; empty when none.
gCString NameOf(uint32_t id);
} // namespace commandnames
