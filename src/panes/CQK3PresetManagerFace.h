#pragma once

#include "gCString.h"

class CQK3ToolPresetFace;
class gCFRef;

// The tool preset manager as the pods and the tool settings pane call it.
// The presets subsystem's CQK3PresetManager derives from it and hands itself
// to the pod manager (CQK3PodManager::SetPresetManager) and the UI manager
// when it is made.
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
};
