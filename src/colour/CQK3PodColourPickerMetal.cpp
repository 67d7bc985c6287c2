#include "CQK3PodColourPicker.h"

// INCOMPLETE: being built.
long CQK3PodColourPicker::RenderMetallicPercent(float, long) { return 0; }
long CQK3PodColourPicker::DoMetalSliderDrag() { return 2; }
long CQK3PodColourPicker::DoMetalSliderDrag(gCPoint, long) { return 2; }
long CQK3PodColourPicker::LoadCustomPicker(gCStream*) { return 0; }
long CQK3PodColourPicker::ActivateCustomPicker(CImage*, long) { return 0; }
long CQK3PodColourPicker::DoCustomColourDrag() { return 2; }
long CQK3PodColourPicker::DoCustomColourDrag(gCPoint, long) { return 2; }
long CQK3PodColourPicker::AddTraceLabel(CWidget*) { return 0; }
