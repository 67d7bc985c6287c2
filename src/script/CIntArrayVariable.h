/*
 * Declares the script array of integers. Steps and operators are overridden per element, each
 * taking an index and returning 0 or an error code, so the caller never holds a reference into the
 * storage.
 */
#pragma once
#include "CArrayVariable.h"

namespace CScriptVarDef
{
// 32-bit signed elements; increments wrap.
class CIntArrayVariable : public CArrayVariable<int32_t>
{
public:
    explicit CIntArrayVariable(const gCString& name) : CArrayVariable<int32_t>(name, eVarIntArray) {}

    std::unique_ptr<CVariable> Clone() const override;
    std::unique_ptr<CVariable> CloneMember(long index) const override;
    [[nodiscard]] long IncrementMember(long index) override;
    [[nodiscard]] long DecrementMember(long index) override;
    [[nodiscard]] long OperateMember(long index, long code, const CVariable* value) override;
};
} // namespace CScriptVarDef
