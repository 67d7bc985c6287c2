#pragma once
#include "gCBaseObject.h"

// What a sharing module needs before it can post; no module type asks for
// anything yet.
class CQK3SharingModuleRequirements : public gCBaseObject
{
public:
    virtual ~CQK3SharingModuleRequirements() = default;
};
