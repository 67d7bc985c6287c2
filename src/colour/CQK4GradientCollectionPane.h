#pragma once
#include <cstdint>

#include "CGradientManager.h"
#include "CQK3ResourcePane.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3ResourceCollection;
class gCFolderRef;

// The pane of the gradient files: the categories of the gradient manager's
// collection as tabs beside the favourites, each file as a tile one to a
// row (its strip, its name, a lock for files that came with the
// application). A click on a tile chooses its file and makes it a
// favourite; a second click on the same tile soon after accepts the choice,
// and the file goes to the asking object. The buttons under the page import
// gradient files (ours, or an image editor's through the import pane) into
// the category shown, and open the pane's menu.
//
// Interface thread only.
class CQK4GradientCollectionPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 151010;
    // The tile and its parts.
    static constexpr int32_t kTileID = 151015;
    static constexpr int32_t kTilePreviewID = 151016;
    static constexpr int32_t kTileLabelID = 151017;
    static constexpr int32_t kTileMarkerID = 124114;
    // The buttons under the page, and what the menu button is made with.
    static constexpr int32_t kImportButtonID = 151011;
    static constexpr int32_t kMenuButtonID = 151012;
    static constexpr int64_t kMenuButtonText = 130050;
    static constexpr int32_t kMenuID = 100055;
    // The command that adds a gradient category.
    static constexpr long kAddCategoryCommand = long(0xB2DFA163);
    // The name of a gradient without a usable one, and the start of the
    // report of gradients that could not be written.
    static constexpr uint32_t kUntitledText = 0xB2D06090;
    static constexpr uint32_t kNotImportedText = 0xB2D060AC;
    static constexpr long kNotImportedCode = 16;

    CQK4GradientCollectionPane();
    ~CQK4GradientCollectionPane() override;

    long CloseModalPane(long result) override { return Hide(0, 1, result); }

    // --- The resource pane's hooks ---
    long HandleLocalPopupSelection(long, long) override { return 0; }
    // Gradients handed to the pane (msgGradientsChosen) are imported into
    // the category shown. 0.
    long ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long flag) override;
    CQK3ResourceCollection* Collection() override;
    long SetupFixedGroups() override;
    long SetupCustomControls() override;
    long TriggerGroupAdd() override;
    long LocalGroupSelected(long group) override;
    CWidget* GetWidgetForObject(long group, long index, CWidget* parent) override;
    long HandleLocalButton(CQK2Control* control) override;
    long HandleLocalRButton(CQK2Control* control) override;

    // Writes each gradient as a gradient file of its own into the user's
    // folder of the category shown, under a name the folder does not hold
    // yet; the gradients that could not be written are reported once.
    // Nothing without a backbone or in a fixed group. 0.
    long ImportGradientFilesFromArray(const gCArray<CGradientManager::CQKGradient*>* gradients);

    // The file name a gradient's name gives: no folder separators or NULs,
    // and never hidden or a folder's own name; an empty one is untitled.
    static gCString SafeFileName(const gCString& name);

private:
    // The gradient written to a temporary file in the folder and put in
    // place under the name only once whole. 0, or the failure.
    static long WriteGradientFile(const CGradientManager::CQKGradient& gradient, gCFRef& file);
};
