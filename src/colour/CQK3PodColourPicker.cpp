#include "CQK3PodColourPicker.h"

// INCOMPLETE: being built.
CQK3PodColourPicker::CQK3PodColourPicker() = default;
CQK3PodColourPicker::~CQK3PodColourPicker() = default;
long CQK3PodColourPicker::LocalSetup(int64_t) { return 0; }
long CQK3PodColourPicker::GetDefaultPositionForPane(CWidget::CPositioner*, CXFormWidget::ERelativeScreen*) { return 0; }
long CQK3PodColourPicker::ProcessLocalData(uint32_t, const void*, int64_t, long) { return 0; }
long CQK3PodColourPicker::PrepareForShow(long, long, int64_t) { return 0; }
long CQK3PodColourPicker::UpdatePanelStyle(CPixel, long) { return 0; }
long CQK3PodColourPicker::ScaleChanged() { return 0; }
long CQK3PodColourPicker::HandleButtonDown(CQK2Control*, int64_t) { return 0; }
long CQK3PodColourPicker::HandleButtonGesture(CQK2Control*, int64_t) { return 0; }
long CQK3PodColourPicker::HandleButtonClick(CQK2Control*, int64_t) { return 0; }
long CQK3PodColourPicker::HandleButtonRightClick(CQK2Control*, int64_t) { return 0; }
long CQK3PodColourPicker::SetPickerType(long, long) { return 0; }
long CQK3PodColourPicker::CreateDiamondPicker() { return 0; }
long CQK3PodColourPicker::RenderOuterArc(long) { return 0; }
long CQK3PodColourPicker::RenderMain(long) { return 0; }
long CQK3PodColourPicker::PositionIndicators(long) { return 0; }
long CQK3PodColourPicker::UpdateColourSamples(CPixel*, long) { return 0; }
long CQK3PodColourPicker::UpdateControlsForTraceMode(long, long) { return 0; }
long CQK3PodColourPicker::DoLargeCurveDrag() { return 2; }
long CQK3PodColourPicker::DoLargeCurveDrag(gCPoint, long) { return 2; }
long CQK3PodColourPicker::DoSmallCurveDrag() { return 2; }
long CQK3PodColourPicker::DoSmallCurveDrag(gCPoint, long) { return 2; }
CQK2Control* CQK3PodColourPicker::GetControl(long) const { return nullptr; }
void CQK3PodColourPicker::ApplyMainAreaPoint(CColourHi&, double, double) const {}
void CQK3PodColourPicker::ApplyArcPoint(CColourHi&, double) const {}
long CQK3PodColourPicker::CopyBackground(int32_t) { return 0; }
bool CQK3PodColourPicker::Floats() const { return false; }
