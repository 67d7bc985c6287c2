/*
 * Searches the custom data in order and returns a pointer into the array itself.
 */
#include "CQK4PointInputFace.h"

const CQK4PointInputCustomData* CQK4PointInputFace::GetCustomData(long key) const
{
    for (long k = 0; k < m_aCustomData.GetSize(); ++k)
        if (m_aCustomData[k].m_nKey == key)
            return &m_aCustomData[k];
    return nullptr;
}
