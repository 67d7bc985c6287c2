#pragma once
#include <cstdint>

class CImage8;
class CQK3CanvasPreset;
class CQK3ResourceCollection;
class gCCmdTarget;
class gCFRef;
class gCStream;
class gCString;

// The canvas preset manager as the command system and the panes call it:
// the presets library makes it (manager slot kCanvasPresets) and adopts it
// under kManagerKey. Until it is there, nothing offers canvas presets.
class CQK3CanvasPresetManagerFace
{
public:
    virtual ~CQK3CanvasPresetManagerFace() = default;

    // Keeps the painting's canvas as a new preset in the category (-1:
    // the user's own). 0 or a code.
    [[nodiscard]] virtual long AddPreset(long category) = 0;
    // Reads a canvas grain from the stream and gives it to the painting.
    // 0 or a code.
    [[nodiscard]] virtual long LoadCanvasGrain(gCStream* stream) = 0;

    // The preset chosen last, or null when none is.
    virtual const CQK3CanvasPreset* CurrentPreset() const = 0;
    // Shows the canvas preset menu under the menu id. A preset chosen from
    // it reaches the target as msgCanvasPresetFileChosen with the preset
    // file's reference; the picker item comes back to the target's
    // HandleLocalPopupSelection as kPickerItem. 0 or a code.
    [[nodiscard]] virtual long DoCanvasPresetPopupMenu(long menuID, gCCmdTarget* target) = 0;
    // Reads the preset file into the preset: 0; 6 for a bad reference or
    // no preset, 16 when the file cannot be opened, or the reader's code.
    // The preset is left as it was on failure.
    [[nodiscard]] virtual long ReadPresetFile(const gCFRef* file, CQK3CanvasPreset* preset) = 0;

    // Reads a coloured-paper pattern from the stream and gives it to the
    // painting. 0 or a code; the painting's paper stays on failure.
    [[nodiscard]] virtual long LoadCanvasPattern(gCStream*) { return 6; }
    // The painting loses its coloured paper. 0 or a code.
    virtual long ClearCanvasPattern() { return 0; }
    // The preset new paintings start from, or null for the built-in paper.
    virtual const CQK3CanvasPreset* DefaultPreset() const { return nullptr; }
    // A copy of the preset becomes the default; null goes back to the
    // built-in paper. 0 or a code.
    virtual long SetDefaultCanvas(const CQK3CanvasPreset*) { return 6; }
    // The preset file's paper goes to the painting (layer -1) or to one
    // layer. 0 or a code.
    virtual long ActivatePreset(const gCFRef*, long) { return 6; }

    // The paper grain and the canvas preset collections read their folders
    // again. 0.
    virtual long RescanGrains() { return 0; }
    virtual long RescanCanvasPresets() { return 0; }
    // The file of that name in the paper grain collection: 0 with the
    // reference filled, 2 when the collection holds none.
    virtual long FindGrainFile(const gCString&, gCFRef&) { return 2; }
    // --- What the paper grain picker asks ---
    // The paper grain collection, or null before it is made.
    virtual CQK3ResourceCollection* GrainCollection() const { return nullptr; }
    // Asks for a picture file and copies it into the grain category. 0, or
    // 24 without such a category; failures are told.
    virtual long AddNewGrain(long) { return 24; }
    // The grain picture of the file, read as the painting would take it
    // (8-bit grey, within the pictures' size limit). 0, or 16 when it is no
    // readable picture.
    virtual long ReadGrainImage(const gCFRef&, CImage8&) { return 16; }
    static constexpr uint32_t kManagerKey = 0x636E7670; // 'cnvp'
    // The menu's item that opens the canvas picker.
    static constexpr long kPickerItem = 150850;
};
