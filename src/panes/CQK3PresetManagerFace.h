#pragma once

// The tool preset manager as the pods call it. The presets subsystem's
// CQK3PresetManager derives from it and hands itself to the pod manager
// (CQK3PodManager::SetPresetManager) when it is made.
class CQK3PresetManagerFace
{
public:
    virtual ~CQK3PresetManagerFace() = default;
    // Shows the tool preset menu at the pointer. 0 or a code.
    virtual long DoPresetPopupMenu() = 0;
};
