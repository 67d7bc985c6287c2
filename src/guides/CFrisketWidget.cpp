#include "CFrisketWidget.h"

#include "CImage8.h"

int32_t CFrisketWidget::m_nFrisketIDSeed = 1;

CFrisketWidget::CFrisketWidget() : m_nUniqueID(uint32_t(m_nFrisketIDSeed++))
{
    (void)SetClientColour(CPixel(kMaskColour), 0);
    (void)SetOpacity(180, 0);
}

CFrisketWidget::~CFrisketWidget()
{
    for (long i = 0; i < m_aSource.GetSize(); ++i)
        delete m_aSource[i];
}

CImage8* CFrisketWidget::Level(long index) const
{
    return index >= 0 && index < m_aSource.GetSize() ? m_aSource[index] : nullptr;
}

long CFrisketWidget::SetImage(CImage8*) { return 6; }
long CFrisketWidget::SetType(long) { return 6; }
long CFrisketWidget::SetScale(float, long, long) { return 0; }
long CFrisketWidget::SetRotation(float, long, long) { return 0; }
long CFrisketWidget::RotateDocument90(long, long) { return 0; }
long CFrisketWidget::SetAspect(float, long) { return 0; }
long CFrisketWidget::SetOrigin(const gCRPoint&, long) { return 0; }
long CFrisketWidget::SetPin(const gCRPoint&, long) { return 0; }
long CFrisketWidget::SetRulerLength(float, long) { return 0; }
long CFrisketWidget::SetFlipX(long, long) { return 0; }
long CFrisketWidget::SetFlipY(long, long) { return 0; }
long CFrisketWidget::SetInvert(long, long) { return 0; }
long CFrisketWidget::SetModeBase(long) { return 0; }
long CFrisketWidget::SetMode(long, long) { return 0; }
long CFrisketWidget::SetUnit01(long, long) { return 0; }
long CFrisketWidget::SetUnit23(long, long) { return 0; }
long CFrisketWidget::SetDoFast(long, long) { return 0; }
gCRPoint CFrisketWidget::Centre() const { return m_ptOrigin; }
gCRPoint CFrisketWidget::Extent() const { return gCRPoint(); }
gCRect CFrisketWidget::ClientAreaInCanvas() const { return gCRect(); }
long CFrisketWidget::RebuildContents(long) { return 0; }
long CFrisketWidget::InvalidateSlices(const gCRPoint*) { return 0; }
long CFrisketWidget::InvalidateAreas(const gCRPoint*, const gCRPoint*, long) { return 0; }
long CFrisketWidget::MakeActive(long) { return 0; }
long CFrisketWidget::SetShow(long, long, long) { return 0; }
long CFrisketWidget::AttachPin(CWidget* pin) { m_pPin = pin; return 0; }
long CFrisketWidget::SetPinVisibility(long, long) { return 0; }
void CFrisketWidget::BoostPin() {}
void CFrisketWidget::HidePin() {}
long CFrisketWidget::PinMoveProc(void*, CWidget*, CWidget*&, gCPoint&) { return 0; }
long CFrisketWidget::Heartbeat() { return 0; }
long CFrisketWidget::PointInGrip(const gCPoint&) { return -1; }
long CFrisketWidget::DeleteMe(long) { return 0; }
long CFrisketWidget::ScriptXForm() { return 0; }
long CFrisketWidget::UpdateFromScript(long, const gCRPoint&, float, float, float, long, long, long, float, long, long,
                                      const gCRPoint&)
{
    return 0;
}
long CFrisketWidget::SaveData(gCStream&, long) { return 0; }
long CFrisketWidget::LoadData(gCStream&, int64_t) { return 0; }
void CFrisketWidget::SetVisibility(long visible) { (void)CImWidget::SetVisibility(visible, 0); }
long CFrisketWidget::MakeSourceImage(CImage*) { return 0; }
long CFrisketWidget::CreateMask(CImage16*, gCRect) { return 0; }
long CFrisketWidget::InverseSubSample(CImNav8&, int32_t, int32_t) { return 0; }
long CFrisketWidget::FastPassTwo(CImNav&, CImNav&) { return 0; }
long CFrisketWidget::ChooseLevel(float, float) const { return 0; }
CCanvas* CFrisketWidget::Canvas() const { return nullptr; }
float CFrisketWidget::ViewScale() const { return 1.0f; }
float CFrisketWidget::ViewRotation() const { return 0.0f; }
gCRPoint CFrisketWidget::ToView(const gCRPoint& document) const { return document; }
gCRPoint CFrisketWidget::ToDocument(const gCRPoint& view) const { return view; }
