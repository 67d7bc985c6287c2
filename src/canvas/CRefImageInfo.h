#pragma once
#include <cstdint>

class CImage;
class gCStream;

// What a new reference panel is made from: a picture in memory or a stream
// to read one from, and where it goes. Every field keeps its "nothing
// given" value unless set: the reference manager then chooses itself.
// Shared with the command system and scripts, which store it field by
// field in this order.
struct CRefImageInfo
{
    // The new panel's place in the manager's list, written back by the
    // manager while a script is recorded.
    int32_t m_nIndex = 0;
    int32_t m_nReserved = 0;
    CImage* m_pImage = nullptr;
    gCStream* m_pStream = nullptr;
    // The placement: -1 and -1.0 leave each to the manager.
    int32_t m_nPlacementA = -1;
    int32_t m_nPlacementB = -1;
    float m_rPlacementA = -1.0f;
    float m_rPlacementB = -1.0f;
    int32_t m_nPlacementC = -1;
    int32_t m_nPlacementD = -1;
};
