#pragma once

class CImage;

// Bends a text image (8-bit coverage) onto a mask along a quarter ring: the
// ring's centre lies 10 pixels right of and below the mask's bottom-right
// pixel, the text is centred on the 45-degree diagonal, reads from its
// lower-left end to its upper-right end, and its top faces outward.
class CCurvedLabel
{
public:
    // Every mask pixel within inner .. outer of the centre and within
    // `halfSpan` radians of the diagonal takes the text's bilinear sample;
    // every other pixel becomes 0. 0, 5 when either image has no pixels.
    static long Bend(const CImage& text, CImage& mask, double inner, double outer, double halfSpan);
};
