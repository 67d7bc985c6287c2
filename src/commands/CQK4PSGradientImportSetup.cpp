/*
 * Fills the setup; a null file leaves the reference default-constructed.
 */
#include "CQK4PSGradientImportSetup.h"

CQK4PSGradientImportSetup::CQK4PSGradientImportSetup(const gCFRef* file, long singlePick)
    : m_nSinglePick(int32_t(singlePick))
{
    if (file)
        m_frFile = *file;
}
