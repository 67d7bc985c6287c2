#pragma once
#include "CQK4ToolboxCollectionObject.h"

class CQK3ResourceCollection;
class gCFRef;

// A custom colour picker kept in the toolbox, by its category and name in
// the custom picker collection. Activating it loads it into the picker.
class CQK4ToolboxPicker : public CQK4ToolboxCollectionObject
{
public:
    // The start of the failure's text ("could not find").
    static constexpr uint32_t kNotFoundText = 0xB2D060BA;
    // Loads a custom picker from the open stream in the value.
    static constexpr long kLoadPickerFromStream = 0xB2DFA1C8;

    CQK4ToolboxPicker() { m_nType = kPicker; }

    long RenderUserObject(CImWidget* preview, long redraw) override;
    long ActivateUserObject() override;
    long CanOverrideName() override { return 0; }
    long ManagedByToolbox() override { return 1; }
    // The category (1000) and the picker's name (1001).
    long LocalWritePersistencyData(gCStream* stream) override;
    long LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream) override;
    static constexpr int32_t kTagCategory = 1000;
    static constexpr int32_t kTagItem = 1001;

private:
    // The picker's file in the collection, or null; `code` tells which
    // failure it was (24 not there, 16 not a file that verifies).
    gCFRef* FindFile(CQK3ResourceCollection* collection, long& code);
    static CQK3ResourceCollection* PickerCollection();
};
