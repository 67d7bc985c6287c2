/*
 * Declares the script array of flags, which keeps each element as an int32_t word. Copying and
 * element operators are overridden here, and CFlagVariable decides which operators an element
 * accepts.
 */
#pragma once
#include "CArrayVariable.h"

namespace CScriptVarDef
{
// Elements 0 or 1; an element takes no increment.
class CFlagArrayVariable : public CArrayVariable<int32_t>
{
public:
    explicit CFlagArrayVariable(const gCString& name) : CArrayVariable<int32_t>(name, eVarFlagArray) {}

    std::unique_ptr<CVariable> Clone() const override;
    std::unique_ptr<CVariable> CloneMember(long index) const override;
    [[nodiscard]] long OperateMember(long index, long code, const CVariable* value) override;
};
} // namespace CScriptVarDef
