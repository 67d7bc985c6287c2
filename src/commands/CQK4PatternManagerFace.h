#pragma once
#include <cstdint>

// The pattern files' manager as the command system holds it: its library
// makes it (manager slot kPatterns) and the UI manager adopts it under
// kManagerKey. Until it is there, there are no patterns.
class CQK4PatternManagerFace
{
public:
    virtual ~CQK4PatternManagerFace() = default;
    // The pattern collection reads its folders again. 0.
    virtual long RescanPatterns() { return 0; }

    static constexpr uint32_t kManagerKey = 0x70617474; // 'patt'
};
