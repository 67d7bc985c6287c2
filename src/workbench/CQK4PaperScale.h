#pragma once

// How the paper panes show a paper scale. A grain or coloured-paper scale is
// kept as a slider value of the paper scale curve (0 .. 1) and shown as the
// size it gives, 50 % to 400 %, with 100 % at the stored 0.5. Both panes and
// their tests go through this one pair, so that what a slider shows and what
// it stores never drift apart.
class CQK4PaperScale
{
public:
    static constexpr float kLeastPercent = 50.0f;
    static constexpr float kMostPercent = 400.0f;

    // The stored value of a shown percentage; below 50 % gives 0.
    static float StoredFromPercent(float percent);
    // The percentage a stored value shows as.
    static float PercentFromStored(float stored);
};
