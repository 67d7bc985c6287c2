#pragma once
#include <cstdint>

// The one rule that cuts a row into runs, shared by the 32-bit and 8-bit
// run-length forms and by their size estimates, so that an estimate always
// matches what the encoder writes. At each position:
// - the last pixel of the row is a literal run of 1;
// - else when the pixel and the following ones are the same (at least two),
//   they form a repeat run;
// - else a literal run takes pixels as long as each differs from the one
//   before it, stopping before the first that is the same as its
//   predecessor.
// Both kinds stop at maxRun pixels.
struct CRLESegmenter
{
    // value(x) gives pixel x; same(a, b) tells whether two pixels may share a
    // repeat run; repeat(x, n) and literal(x, n) receive the runs in order and
    // answer false to stop the walk. Answers false when stopped.
    template <class Value, class Same, class Repeat, class Literal>
    static bool Walk(int32_t width, int32_t maxRun, Value value, Same same, Repeat repeat,
                     Literal literal)
    {
        int32_t x = 0;
        while (x < width)
        {
            if (x == width - 1)
                return literal(x, 1);
            int32_t n = 1;
            const auto first = value(x);
            while (x + n < width && n < maxRun && same(value(x + n), first))
                ++n;
            if (n >= 2)
            {
                if (!repeat(x, n))
                    return false;
                x += n;
                continue;
            }
            auto previous = first;
            while (x + n < width && n < maxRun)
            {
                const auto next = value(x + n);
                if (same(next, previous))
                    break;
                previous = next;
                ++n;
            }
            if (!literal(x, n))
                return false;
            x += n;
        }
        return true;
    }
};
