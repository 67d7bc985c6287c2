#pragma once

#include "gCString.h"

class CImage;
class gCFRef;

// One tool preset as the panes that name it see it: its name, its icon and
// the tool command it belongs to. The presets subsystem's CQK3ToolPreset
// derives from it.
class CQK3ToolPresetFace
{
public:
    virtual ~CQK3ToolPresetFace() = default;
    virtual gCString Name() const = 0;
    // Null when the preset has no icon of its own.
    virtual CImage* IconImage() const = 0;
    virtual long ToolCommand() const = 0;
    // Reads the preset's file. 0 or a code.
    virtual long ReadPreset(const gCFRef& file, long) = 0;
};
