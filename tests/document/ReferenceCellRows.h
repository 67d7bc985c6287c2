#pragma once
#include <cstdint>
#include <vector>

class CPaintCellNav;

// The stored-row reader as it wrote cells before it wrote tile rows
// directly: every value through the cursor's one-component step, cell by
// cell. The rows (raw, or run-length when `runs` is set) must be well formed;
// they land in rows 0 .. height - 1 of the cursor's rectangle, `width` cells
// each.
void ReferenceReadRows(CPaintCellNav& nav, int32_t channel, int32_t width, int32_t height, bool runs,
                       const std::vector<unsigned char>& rows);
