#pragma once

class CImage8;

// Bends a text image (8-bit coverage) onto a mask along a quarter ring: the
// ring's centre lies 10 pixels right of and below the mask's bottom-right
// pixel, the text is centred on the 45-degree diagonal, reads from its
// lower-left end to its upper-right end, and its top faces outward. The
// labels of the pod colour picker (the metal slider's percentage, the trace
// button's two lines) are drawn this way.
class CCurvedLabel
{
public:
    // The centre's distance beyond the mask's bottom-right pixel, each way.
    static constexpr long kCentreBeyond = 10;

    // Every mask pixel within inner .. outer of the centre (both included)
    // and strictly within `halfSpan` radians of the diagonal takes the
    // text's bilinear sample (16.16 fixed point); every other pixel becomes
    // 0. The text's width spans the angle 2 halfSpan, its height the ring
    // from outer (its top) to inner. 0; 5 when either image has no pixels
    // or is held run-length compressed; 6 for a ring with no thickness or
    // a span that is no angle.
    static long Bend(CImage8& text, CImage8& mask, double inner, double outer, double halfSpan);
};
