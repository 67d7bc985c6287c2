#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCFRef.h"

// What the image-editor gradient import pane is shown with: the file to
// read and whether one gradient is wanted (the gradient editor or a
// gradient control asks) or several may be picked (the collection pane).
// The pane takes what it needs while it is shown.
class CQK4PSGradientImportSetup : public gCBaseObject
{
public:
    // An empty reference without a file.
    CQK4PSGradientImportSetup(const gCFRef* file, long singlePick);

    gCFRef m_frFile;
    int32_t m_nSinglePick = 0;
};
