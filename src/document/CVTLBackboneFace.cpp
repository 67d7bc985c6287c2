/*
 * Narrows gCCmdTarget's registered module to the backbone interface.
 */
#include "CVTLBackboneFace.h"

CVTLBackboneFace* CVTLBackboneFace::Current()
{
    // A null module stays null through dynamic_cast.
    return dynamic_cast<CVTLBackboneFace*>(gCCmdTarget::m_pBackboneModule);
}
