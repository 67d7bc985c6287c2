// The table's selection (single, several, all) and sorting by a column.
#include <algorithm>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "CTableWidget.h"
#include "gCMaths.h"

// ---------------------------------------------------------------------------
// Selection

long CTableWidget::SelectRow(long row, long redraw)
{
    // An empty table has no row to clamp to: the upper bound would be -1, below the lower bound 0,
    // which std::clamp does not allow.
    if (m_aRows.IsEmpty())
        return 0;
    // A row outside the table goes to the nearest one: with 5 rows, 9 selects row 4 and -3 selects
    // row 0.
    row = std::clamp<long>(row, 0, m_aRows.GetSize() - 1);
    // Without multiple selection every other row must lose its flag first. These rebuilds pass 0
    // for redraw, leaving the caller's value to the final RebuildRow.
    if (!m_fMultiSelect)
        for (long k = 0; k < m_aRows.GetSize(); ++k)
            if (m_aRows[k]->m_fSelected)
            {
                m_aRows[k]->m_fSelected = 0;
                if (long r = RebuildRow(k, 0))
                    return r;
            }
    m_aRows[row]->m_fSelected = 1;
    return RebuildRow(row, redraw);
}

// Clears the selection even when multiple selection is on, then leaves the clamping and the empty
// table to SelectRow.
long CTableWidget::SelectSingleRow(long row, long redraw)
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (m_aRows[k]->m_fSelected)
        {
            m_aRows[k]->m_fSelected = 0;
            if (long r = RebuildRow(k, 0))
                return r;
        }
    return SelectRow(row, redraw);
}

long CTableWidget::UnselectRow(long row, long redraw)
{
    if (m_aRows.IsEmpty())
        return 0;
    row = std::clamp<long>(row, 0, m_aRows.GetSize() - 1);
    m_aRows[row]->m_fSelected = 0;
    return RebuildRow(row, redraw);
}

// With multiple selection off, each SelectRow clears the row chosen before it, so selecting all
// leaves the last row selected.
long CTableWidget::SelectAllRows(long select, long redraw)
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        // Rows already in the wanted state are skipped, so they are not rebuilt for nothing.
        const bool selected = m_aRows[k]->m_fSelected != 0;
        if (select && !selected)
        {
            if (long r = SelectRow(k, 0))
                return r;
        }
        else if (!select && selected)
        {
            if (long r = UnselectRow(k, 0))
                return r;
        }
    }
    return redraw ? PassRedraw() : 0;
}

long CTableWidget::GetSelectedRowCount() const
{
    long n = 0;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        n += m_aRows[k]->m_fSelected ? 1 : 0;
    return n;
}

// Returns the first selected row at or after from, or -1. To walk the selection, pass the previous
// result plus 1; a negative from starts at row 0.
long CTableWidget::GetSelectedRow(long from) const
{
    for (long k = std::max<long>(from, 0); k < m_aRows.GetSize(); ++k)
        if (m_aRows[k]->m_fSelected)
            return k;
    return -1;
}

long CTableWidget::SetAutoSelectRow(long on)
{
    m_fAutoSelectRow = on ? 1 : 0;
    return 0;
}

long CTableWidget::SetMultiSelect(long on, long redraw)
{
    m_fMultiSelect = on ? 1 : 0;
    // Switching to single selection keeps the first selected row: with 2, 5 and 7 selected, row 2
    // remains.
    const long first = GetSelectedRow(0);
    if (!on && first >= 0)
        return SelectSingleRow(first, redraw);
    return redraw ? PassRedraw() : 0;
}

// ---------------------------------------------------------------------------
// Sorting

namespace
{
// The sort passes pointers to array elements, and the elements are themselves row pointers, hence
// the double indirection. A missing row, or a column the row does not have, counts as a cell
// without content.
const void* CellOf(const void* element, const CTableWidget& table)
{
    const auto* row = *static_cast<CTableWidget::CRowData* const*>(element);
    const long column = table.SortColumn();
    if (!row || column < 0 || column >= row->m_apCell.GetSize())
        return nullptr;
    return row->m_apCell[column];
}

// Descending order is the negated comparison, so whatever NullOrder puts last when ascending comes
// first when descending.
long Directed(long comparison, const CTableWidget& table)
{
    return table.SortAscending() ? comparison : -comparison;
}

// A cell never given text comes after every text; two such are equal.
bool NullOrder(const void* a, const void* b, long& order)
{
    // False means both cells hold text and the caller must still compare them; true means order is
    // already settled.
    if (a && b)
        return false;
    order = !a && !b ? 0 : (!a ? 1 : -1);
    return true;
}

// The number a text starts with, read as the C library's atof reads a
// decimal real (white space skipped, sign, digits, point, exponent), in the
// C locale whatever the user's; 0 when there is none.
double LeadingNumber(const char16_t* text)
{
    // Created once, on first use, and kept for later comparisons. Should creation fail, every text
    // reads as 0.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string ascii;
    // Copying stops at the first non-ASCII character, as no number continues past it: "12.5 kg"
    // gives 12.5, "kg" gives 0.
    for (const char16_t* p = text; *p && *p < 0x80 && ascii.size() < 512; ++p)
        ascii += char(*p);
    return cLocale ? strtod_l(ascii.c_str(), nullptr, cLocale) : 0.0;
}
} // namespace

// Orders cells by address, which brings rows sharing one cell pointer together. NullOrder is not
// used here, so an empty cell compares as address 0.
long CTableWidget::CompareProc(const void* a, const void* b, uint64_t context)
{
    const auto& table = *reinterpret_cast<const CTableWidget*>(uintptr_t(context));
    const auto x = uintptr_t(CellOf(a, table)), y = uintptr_t(CellOf(b, table));
    return Directed(x < y ? -1 : (x > y ? 1 : 0), table);
}

long CTableWidget::CompareNumericProc(const void* a, const void* b, uint64_t context)
{
    const auto& table = *reinterpret_cast<const CTableWidget*>(uintptr_t(context));
    const void* x = CellOf(a, table);
    const void* y = CellOf(b, table);
    long order = 0;
    // Must come before LeadingNumber, which reads through its pointer without a null test.
    if (NullOrder(x, y, order))
        return Directed(order, table);
    const double u = LeadingNumber(static_cast<const char16_t*>(x));
    const double v = LeadingNumber(static_cast<const char16_t*>(y));
    // Unordered values (a NaN on either side) count as less.
    order = u > v ? 1 : (u == v ? 0 : -1);
    return Directed(order, table);
}

long CTableWidget::CompareStringProc(const void* a, const void* b, uint64_t context)
{
    const auto& table = *reinterpret_cast<const CTableWidget*>(uintptr_t(context));
    const void* x = CellOf(a, table);
    const void* y = CellOf(b, table);
    long order = 0;
    if (NullOrder(x, y, order))
        return Directed(order, table);
    const long c = gCString::CompareStringsNoCase(gCString(static_cast<const char16_t*>(x)),
                                                  gCString(static_cast<const char16_t*>(y)));
    // Reduced to -1, 0 or 1 before Directed may negate it, so the size of the string comparison's
    // result does not matter.
    return Directed(c < 0 ? -1 : (c > 0 ? 1 : 0), table);
}

long CTableWidget::Sort(long column, long numeric, long ascending, long redraw)
{
    QuickSortCompare compare = &CompareStringProc;
    // The image test comes first, so numeric has no effect on an image column.
    if (GetColumnIsImage(column))
        compare = &CompareProc;
    else if (numeric)
        compare = &CompareNumericProc;
    return Sort(column, compare, uint64_t(uintptr_t(this)), ascending, redraw);
}

// The direction is stored but not handed to QuickSort, so a caller's own comparer has to apply it
// itself, as the ones above do through Directed.
long CTableWidget::Sort(long column, QuickSortCompare compare, uint64_t context, long ascending, long redraw)
{
    // Set before sorting because the comparers read the column and direction back from the table.
    // They are kept even when there is nothing to sort.
    m_nSortColumn = int32_t(column);
    m_fSortAscending = ascending ? 1 : 0;
    if (m_aRows.IsEmpty() || !compare)
        return 0;
    // Moves the row pointers in place. The selected flag lives in the row, so a selection follows
    // its row to a new index.
    QuickSort(m_aRows.GetData(), m_aRows.GetSize(), compare, context);
    if (long r = InvalidateAllCells())
        return r;
    return InvalidateClient(redraw);
}

