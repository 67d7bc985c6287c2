#pragma once

class CScriptVarList;

// The blocks open at the running call level, as the name lookup sees them:
// their variable lists, counted from the first block pushed.
class CScriptBlockListsFace
{
public:
    virtual ~CScriptBlockListsFace() = default;
    virtual long GetBlockCount() const = 0;
    virtual CScriptVarList* GetBlockList(long index) = 0;
};
