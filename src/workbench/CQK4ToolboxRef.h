#pragma once
#include <cstdint>

#include "CQK4ToolboxObject.h"

class CQK2Reference;

// A reference panel of the painting kept in the toolbox, by the panel's
// unique id. Activating it shows or hides the panel. A panel that has gone
// leaves the object inert: it draws nothing, offers no menu and names
// itself with the default text.
class CQK4ToolboxRef : public CQK4ToolboxObject
{
public:
    static constexpr uint32_t kDefaultNameText = 0xB2D06012;
    // The panel's hide item, shown checked while the panel is hidden.
    static constexpr long kHideItem = 0xB2D05F3C;
    static constexpr int32_t kTagReference = 1000;

    CQK4ToolboxRef() { m_nType = kReference; }

    long RenderUserObject(CImWidget* preview, long redraw) override;
    gCString LocalObjectName() override;
    long ActivateUserObject() override;
    // The panel's own menu items; 2.
    long AppendRightClickItems(CTextList* menu, gCArray<long>* checked, gCArray<long>* disabled) override;
    long SetRightClickItemStates(gCArray<long>* checked, gCArray<long>* disabled, void* panel) override;
    long LocalMatches(CQK4ToolboxObject* other) override;
    long ManagedByToolbox() override { return 1; }
    uint32_t GuideUID() const override { return m_nReferenceUID; }
    // The panel's id (1000). Read back, the id is the one the panel had when
    // saved: the object takes the id of the panel the manager maps it to,
    // or 0 when there is none.
    long LocalWritePersistencyData(gCStream* stream) override;
    long LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream) override;

    CQK2Reference* Panel() const;

    uint32_t m_nReferenceUID = 0;
};
