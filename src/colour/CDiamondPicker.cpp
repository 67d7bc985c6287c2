#include "CDiamondPicker.h"

// INCOMPLETE: being built.
long CDiamondPicker::Setup(CWidget*, const gCRect&, gCCmdTarget*) { return 0; }
long CDiamondPicker::AlphaCircle(CImage*, float, float) { return 0; }
long CDiamondPicker::AddGloss(CWidget*, CImage*, gCRPoint, long) { return 0; }
long CDiamondPicker::PickerButtonProc(void*, CWidget*, CWidget*&, gCPoint&) { return 0; }
long CDiamondPicker::RenderCircleColourPicker(long) { return 0; }
long CDiamondPicker::RenderDiamondColourPicker(float, long) { return 0; }
long CDiamondPicker::PositionIndicators(float, float, float, long) { return 0; }
long CDiamondPicker::SetAutoTraceMode(long, long) { return 0; }
long CDiamondPicker::SetVisibility(long, long) { return 0; }
bool CDiamondPicker::PickOnRing(gCPoint, float&) const { return false; }
bool CDiamondPicker::PickOnDiamond(gCPoint, float&, float&) const { return false; }
double CDiamondPicker::HalfDiagonal() const { return 0.0; }
long CDiamondPicker::SendPick(float, float, float) { return 0; }
