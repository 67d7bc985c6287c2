#pragma once
#include "gCString.h"

namespace CScriptVarDef
{
// What variables and script functions share: their name.
class CScriptNamedThing
{
public:
    explicit CScriptNamedThing(const gCString& name) : m_csName(name) {}

    gCString m_csName;
};
} // namespace CScriptVarDef
