#include "CQK3ColourPod.h"

// INCOMPLETE: being built.
long CQK3ColourPod::LocalPodSetup(int64_t) { return 0; }
long CQK3ColourPod::UpdateColour(CPixel, long) { return 0; }
long CQK3ColourPod::UpdateControlsForTraceMode(long, long) { return 0; }
