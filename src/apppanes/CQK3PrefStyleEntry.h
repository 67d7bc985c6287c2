#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3PreferenceEntry.h"
#include "gCArray.h"

class CQK3ScrollBar;
class CQK3SwatchInfo;
class gCFRef;
class gCString;

// The interface style page: four interface options, the tooltip delay, the
// colour behind the canvas and the interface tint, with a list of tint
// swatches beside the tint: the built-in tints shipped in Resources/ and
// the user's own, which the user adds, names, removes and picks from. The
// user's tints are written to their file (in the application data folder)
// when the pane is confirmed with OK.
//
// A tint file that cannot be read lists nothing and is left as it is until
// the user changes the custom tints; the file is replaced only by a
// complete new one.
class CQK3PrefStyleEntry : public CQK3PreferenceEntry
{
public:
    static constexpr int32_t kWidgetID = 124950;
    // The options.
    static constexpr int32_t kSoundsToggle = 124951;
    static constexpr int32_t kAnimationToggle = 124952;
    static constexpr int32_t kOptionBToggle = 124953;
    static constexpr int32_t kMenuButtonsToggle = 124954;
    static constexpr int32_t kBackdropButton = 124956;
    static constexpr int32_t kTintButton = 124957;
    static constexpr int32_t kTooltipSlider = 124959;
    static constexpr int32_t kTintMenuButton = 124960;
    static constexpr int32_t kResetBackdrop = 124961;
    static constexpr uint32_t kTooltipTitle = 0xB2D05F12;
    static constexpr uint32_t kTintMenuLabel = 130050;
    // The swatch list.
    static constexpr int32_t kSwatchView = 124965;
    static constexpr int32_t kSwatchList = 124966;
    static constexpr int32_t kSwatchScrollBar = 124967;
    static constexpr int32_t kSeparator = 124968;
    static constexpr int32_t kTileResource = 119030;
    static constexpr int32_t kTilePatch = 119031;
    static constexpr int32_t kTileName = 119032;
    static constexpr uint32_t kNameOpacity = 160;
    // The menus and their items.
    static constexpr int32_t kTintMenu = 124970;
    static constexpr int32_t kTileMenu = 124971;
    static constexpr uint32_t kDefaultTintItem = 0xB2D05FB4;
    static constexpr uint32_t kAddTintItem = 0xB2D05FB5;
    static constexpr uint32_t kPaintColourItem = 0xB2D05FB6;
    static constexpr uint32_t kClearTintsItem = 0xB2D05FB7;
    static constexpr uint32_t kTileKey = 0xB2DFA1E2;
    // The new tint's name prompt.
    static constexpr uint32_t kNamePromptTitle = 0xB2D05FB8;
    static constexpr uint32_t kNamePromptText = 0xB2D06012;
    // The tint files: folder and file names.
    static constexpr uint32_t kTintFolderText = 229;
    static constexpr uint32_t kTintFileText = 209;
    // A custom tint file that could not be written or removed.
    static constexpr uint32_t kTintsNotSavedText = 124963;
    static constexpr uint32_t kDefaultTint = 0xFFD3FF4Cu;
    static constexpr uint32_t kDefaultBackdrop = 0xFF535353u;
    // A press on a colour button held this long opens the floating colour.
    static constexpr uint64_t kHoldMilliseconds = 501;
    static constexpr long kCmdPreciseColour = 0xB2DFA197;
    static constexpr long kCmdFloatingColour = 0xB2DFA1A4;
    static constexpr long kCmdStringPrompt = 0xB2DFA190;

    CQK3PrefStyleEntry();
    ~CQK3PrefStyleEntry() override;

    long LocalSetup() override;
    long PrepareForShow() override;
    long ApplyChanges() override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButton(CQK2Control* control, int64_t value) override;
    long HandleLocalRButton(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel tint) override;

    // --- The swatch list ---
    long UpdateSwatchList(long redraw);
    // 0, or 24 when the tile cannot be built.
    long AddSwatchWidget(CQK3SwatchInfo* swatch, long builtIn);
    long UpdateSwatchContents(CQK3SwatchInfo* swatch, CQK2Control* tile);
    long PositionSwatchListContents(long redraw);
    // With a name, a custom tint of the tint button's colour; without, the
    // name is asked first. 0.
    long AddCustomTint(const gCString* name);
    long ClearCustomSwatches(long redraw);
    long RemoveCustomSwatch(long uid, long redraw);
    CQK2Control* WidgetForSwatchByUID(long uid, long* builtIn) const;

    // The colour a colour button shows.
    CPixel ButtonColour(long id) const;
    void SetButtonColour(long id, CPixel colour, long redraw);
    // The custom tints as they would be written, in list order.
    long CustomTintCount() const { return m_aCustomTiles.GetSize(); }
    long BuiltInTintCount() const { return m_aBuiltInTiles.GetSize(); }
    gCString TileName(const CQK2Control* tile) const;
    CPixel TileColour(const CQK2Control* tile) const;

    // The tint files; false when the folder is not there (the custom one
    // is made when missing).
    static bool BuiltInTintFile(gCFRef& file);
    static bool CustomTintFile(gCFRef& file);
    // Reads a tint file into swatches: 0, or the reader's failure (17 for a
    // damaged file), in which case none are kept.
    static long ReadTintFile(gCFRef& file, gCArray<CQK3SwatchInfo*>& swatches);
    // Replaces the file with one holding the tints: 0, or the code of the
    // failed write, the old file then untouched.
    static long WriteTintFile(gCFRef& file, gCArray<CQK3SwatchInfo*>& swatches);

    int32_t m_nColourTarget = -1;
    std::unique_ptr<CQK3ScrollBar> m_pScrollBar;
    CWidget* m_pSwatchView = nullptr;
    CWidget* m_pSwatchList = nullptr;
    gCArray<CQK2Control*> m_aBuiltInTiles;
    gCArray<CQK2Control*> m_aCustomTiles;
    // The custom tint file was there but could not be read; until the user
    // changes the tints, OK leaves it alone.
    int32_t m_fCustomFileDamaged = 0;
    int32_t m_fCustomTintsChanged = 0;

protected:
    long HoldColourButton(CQK2Control* control);
    long TakeColour(const void* point);
    long HandleMenuChoice(long menuID, long itemID);
    void ShowTintMenu(CQK2Control* button);
    long SaveCustomTints();
    void DestroyTile(CQK2Control* tile);
};
