/*
 * Declares the script array of reals. Like the integer array it overrides both steps and the
 * element operators, and CRealVariable's rules settle which operand kinds an element takes.
 */
#pragma once
#include "CArrayVariable.h"

namespace CScriptVarDef
{
// 32-bit float elements.
class CRealArrayVariable : public CArrayVariable<float>
{
public:
    explicit CRealArrayVariable(const gCString& name) : CArrayVariable<float>(name, eVarRealArray) {}

    std::unique_ptr<CVariable> Clone() const override;
    std::unique_ptr<CVariable> CloneMember(long index) const override;
    [[nodiscard]] long IncrementMember(long index) override;
    [[nodiscard]] long DecrementMember(long index) override;
    [[nodiscard]] long OperateMember(long index, long code, const CVariable* value) override;
};
} // namespace CScriptVarDef
