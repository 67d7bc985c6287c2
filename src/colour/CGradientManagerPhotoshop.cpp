// The image editor's gradient files.
#include "CGradientManager.h"

long CGradientManager::ReadGradient(gCStream&, gCArray<CQKGradient>&)
{
    return 17;
}
