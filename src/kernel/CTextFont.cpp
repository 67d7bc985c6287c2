#include "CTextFont.h"

#include <cmath>

CTextFont::~CTextFont() = default;

CTextFont::STarget CTextFont::Above(const STarget& target, double bottom)
{
    STarget above = target;
    // A row belongs to the frame when it starts above its bottom.
    if (!(bottom > 0))
        above.nHeight = 0;
    else if (bottom < double(target.nHeight))
        above.nHeight = int32_t(std::ceil(bottom));
    return above;
}
