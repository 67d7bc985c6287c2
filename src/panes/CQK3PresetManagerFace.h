#pragma once
#include <cstdint>

#include "gCString.h"

class CQK3ToolPresetFace;
class gCFRef;

// The tool preset manager as the pods, the tool settings pane and the command
// system call it. The presets subsystem's CQK3PresetManager derives from it,
// hands itself to the pod manager (CQK3PodManager::SetPresetManager) when it
// is made, and is adopted by the UI manager under kManagerKey (manager slot
// kPresets).
class CQK3PresetManagerFace
{
public:
    virtual ~CQK3PresetManagerFace() = default;
    // Shows the tool preset menu at the pointer. 0 or a code.
    virtual long DoPresetPopupMenu() = 0;
    // The file of the preset last chosen in the preset collection of the
    // tool command (the collection made when it does not exist yet); empty
    // when none is remembered.
    virtual gCString SelectedPresetFile(long) { return gCString(); }
    // A new preset for the file, owned by the caller, not read yet; null
    // when none can be made.
    virtual CQK3ToolPresetFace* GetPresetForFileReference(const gCFRef&) { return nullptr; }
    // The tool command's preset collection forgets the preset chosen last,
    // keeping its category: the tool's settings no longer are that
    // preset's. 0.
    virtual long ForgetSelectedPreset(long) { return 0; }
    // The tool command's preset collection reads its folders again. 0.
    virtual long RescanToolPresets(long) { return 0; }
    // Shows the user's own preset folder in the file browser. 0.
    virtual long ShowUserPresetsFolder() { return 0; }
    // Keeps a copy of the chosen preset in the toolbox. 0 or a code.
    virtual long AddPresetToToolbox() { return 0; }

    static constexpr uint32_t kManagerKey = 0x70727374; // 'prst'
};
