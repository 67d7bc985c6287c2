#pragma once
#include <cstdint>

#include "CQK4ToolboxObject.h"

class CFrisketWidget;

// A stencil of the painting kept in the toolbox, by the stencil's unique
// id. Activating it shows or hides the stencil. A stencil that has gone
// leaves the object inert, as a gone reference panel does.
class CQK4ToolboxStencil : public CQK4ToolboxObject
{
public:
    static constexpr uint32_t kDefaultNameText = 0xB2D06012;
    // The stencil menu's items the states are given for.
    static constexpr long kHideItem = 0xB2D05F66;
    static constexpr long kModeItems[3] = {0xB2D05F5E, 0xB2D05F5D, 0xB2D05F5F};
    static constexpr long kFirstUnitItems[4] = {0xB2D060D2, 0xB2D060CF, 0xB2D060D1, 0xB2D060D0};
    static constexpr long kSecondUnitItems[4] = {0xB2D060D6, 0xB2D060D3, 0xB2D060D5, 0xB2D060D4};
    // Invert and saving the mask: rulers offer neither.
    static constexpr long kNotForRulers[2] = {0xB2D05F62, 0xB2D05F63};
    static constexpr int32_t kTagStencil = 1000;

    CQK4ToolboxStencil() { m_nType = kStencil; }

    long RenderUserObject(CImWidget* preview, long redraw) override;
    gCString LocalObjectName() override;
    long ActivateUserObject() override;
    long AppendRightClickItems(CTextList* menu, gCArray<long>* checked, gCArray<long>* disabled) override;
    long SetRightClickItemStates(gCArray<long>* checked, gCArray<long>* disabled, void* stencil) override;
    long LocalMatches(CQK4ToolboxObject* other) override;
    long ManagedByToolbox() override { return 1; }
    uint32_t GuideUID() const override { return m_nStencilUID; }
    // The stencil's id (1000); read back as the reference object reads its
    // panel's, through the stencil manager's ids of the saved time.
    long LocalWritePersistencyData(gCStream* stream) override;
    long LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream) override;

    CFrisketWidget* Stencil() const;

    uint32_t m_nStencilUID = 0;
};
