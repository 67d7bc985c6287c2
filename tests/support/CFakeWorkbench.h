#pragma once
#include <vector>

#include "CQK4WorkbenchFace.h"

// The workbench bar as the pane tests need it: a root widget the test
// places, and a record of what it was asked.
class CFakeWorkbench : public CQK4WorkbenchFace
{
public:
    CWidget* ControlRoot() override { return m_pRoot; }
    long DoBarLayout(long layout, long) override
    {
        m_aLayouts.push_back(layout);
        return 0;
    }
    long Show(long layout, long flag) override { return DoBarLayout(layout, flag); }
    long SetRetracted(long retracted, long) override
    {
        m_fRetracted = retracted ? 1 : 0;
        return 0;
    }
    long Retracted() const override { return m_fRetracted; }
    long ShowPopupPanel(CQK2Button* button) override
    {
        m_aPopupButtons.push_back(button);
        return 0;
    }

    CWidget* m_pRoot = nullptr;
    long m_fRetracted = 0;
    std::vector<long> m_aLayouts;
    std::vector<CQK2Button*> m_aPopupButtons;
};
