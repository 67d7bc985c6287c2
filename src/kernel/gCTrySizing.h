#pragma once
#include <new>
#include <stdexcept>

// Runs `sizing`, a step that sizes a standard container from a length the
// program does not control (a file, a stream, the clipboard, a codec), and
// turns the container's failure into a result code at the reader's
// boundary: 0, or 5 when there is not memory enough or the length is beyond
// what the container can hold. Nothing is thrown past it.
template <class F> [[nodiscard]] long gCTrySizing(F&& sizing) noexcept
{
    try
    {
        sizing();
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    catch (const std::length_error&)
    {
        return 5;
    }
}
