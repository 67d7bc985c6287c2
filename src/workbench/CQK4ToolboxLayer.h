#pragma once
#include "CQK4ToolboxObject.h"

// A layer of the painting kept in the toolbox, by the layer's unique id:
// named by the layer until the user names it, drawn as the layer's
// thumbnail, and activating it makes the layer the active one. A layer that
// is gone leaves the object nameless (the default text) and inert.
class CQK4ToolboxLayer : public CQK4ToolboxObject
{
public:
    // The name of a layer object whose layer has none.
    static constexpr uint32_t kDefaultNameText = 0xB2D06012;
    // The layer menu entries its right-click menu appends.
    static constexpr uint32_t kLayerMenuList = 100030;

    CQK4ToolboxLayer() { m_nType = kLayer; }

    long SetupPreviewWidget(CImWidget* preview, gCRect* bounds) override;
    long RenderUserObject(CImWidget* preview, long redraw) override;
    long ActivateUserObject() override;
    // Appends the layer menu's entries (text and id) to the menu; they are
    // commands the menu manager runs, so nothing is ticked or greyed here
    // and the object has no choice of its own to handle. 2, or the code of
    // an entry that cannot be added.
    long AppendRightClickItems(CTextList* menu, gCArray<long>* checked, gCArray<long>* disabled) override;
    gCString LocalObjectName() override;
    long LocalMatches(CQK4ToolboxObject* other) override;
    long ManagedByToolbox() override { return 1; }
    // The layer's index in the stack at the time of writing (1000); 24
    // when the layer has gone. Read back, the layer at that index is the
    // object's (24 when there is none).
    long LocalWritePersistencyData(gCStream* stream) override;
    long LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream) override;
    static constexpr int32_t kTagIndex = 1000;

    // The index of the layer in the stack; -1 when it is gone.
    long LayerIndex() const;

    // The layer's own unique id; 0 until set.
    uint32_t m_nLayerUID = 0;
};
