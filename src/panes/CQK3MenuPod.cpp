#include "CQK3MenuPod.h"

#include "CWidget.h"

long CQK3MenuPod::LocalPodSetup(int64_t)
{
    if (!m_pRoot)
        return 22;
    m_pRightWidget = m_pRoot->FindByID(uint32_t(kRightWidget));
    if (!m_pRightWidget)
        return 22;
    CWidget* left = m_pRoot->FindByID(uint32_t(kLeftWidget));
    if (!left)
        return 0;
    const long needed = long(left->Width()) + long(m_pRightWidget->Width()) + kGap;
    if (m_pRoot->Width() < needed + kPodMargin)
    {
        (void)m_pRoot->SetSize(needed + kPodMargin, m_pRoot->Height(), 0);
        (void)UpdateForSizeChange(0);
    }
    const long margin = (long(m_pRoot->Width()) - needed) / 2;
    (void)left->SetXPos(margin, 0);
    (void)m_pRightWidget->SetXPos(long(m_pRoot->Width()) - margin - m_pRightWidget->Width(), 0);
    return 0;
}
