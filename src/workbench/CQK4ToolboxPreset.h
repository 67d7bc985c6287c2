#pragma once
#include <memory>

#include "CQK4ToolboxCollectionObject.h"

class CImage;
class CQK4CreatePresetData;

// A tool preset kept in the toolbox, by the tool's select command and the
// preset's category and name in that tool's preset collection, with a copy
// of its thumbnail.
class CQK4ToolboxPreset : public CQK4ToolboxCollectionObject
{
public:
    CQK4ToolboxPreset();
    ~CQK4ToolboxPreset() override;

    // Takes the tool command, the category and name and a copy of the icon:
    // 6 without data, 5 when the copy cannot be made.
    long SetCreationData(const CQK4CreatePresetData* data, long toolCommandID);

    // Draws the thumbnail, else the tool's picture, into the preview;
    // nothing without either.
    long RenderUserObject(CImWidget* preview, long redraw) override;
    // Selects the preset's tool first when another is in hand, then applies
    // the preset's file, found by category and name in that tool's preset
    // collection, as the tool presets pane applies it. A preset that cannot
    // be found or read is told to the painter. Always 0.
    long ActivateUserObject() override;
    long LocalMatches(CQK4ToolboxObject* other) override;
    long CanOverrideName() override { return 0; }
    long ManagedByToolbox() override { return 1; }

    // The tool command (1000), category (1001), name (1002) and, when there
    // is one that encodes, the thumbnail as PNG (1003).
    long LocalWritePersistencyData(gCStream* stream) override;
    // A thumbnail that does not decode fails the read (24): such a preset
    // is not made.
    long LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream) override;
    static constexpr int32_t kTagTool = toolboxfile::kTagPresetTool;
    static constexpr int32_t kTagCategory = toolboxfile::kTagPresetCategory;
    static constexpr int32_t kTagItem = toolboxfile::kTagPresetItem;
    static constexpr int32_t kTagThumbnail = toolboxfile::kTagPresetThumbnail;
    // The texts of the failures: the item not found (followed by its
    // category and name), the tool without a preset collection, the preset
    // file that cannot be read.
    static constexpr uint32_t kNotFoundText = 0xB2D060BA;
    static constexpr uint32_t kNoCollectionText = 0xB2D05EED;
    static constexpr uint32_t kNotReadText = 0xB2D05EEC;

    CImage* Thumbnail() const { return m_imThumbnail.get(); }
    // The shared picture of the preset's tool, as the tool pod shows it;
    // null for a command without one or when it cannot be loaded.
    CImage* ToolPicture() const;

    // The tool-select command of the preset's tool; -1 until set.
    int32_t m_nToolCommandID = -1;

private:
    std::unique_ptr<CImage> m_imThumbnail;
};
