/*
 * Declares the script's integer type, which supports every operation that the value interface
 * offers here: operators, assignment from text, steps and inversions. Operate alone reports
 * through a COperateResult; the other changing methods return 0 or an error code.
 */
#pragma once
#include "CVariable.h"

namespace CScriptVarDef
{
// A 32-bit signed integer; arithmetic wraps.
class CIntVariable : public CVariable
{
public:
    explicit CIntVariable(const gCString& name, int32_t value = 0)
        : CVariable(name, eVarInt), m_nValue(value)
    {
    }

    std::unique_ptr<CVariable> Clone() const override;
    COperateResult Operate(long code, const CVariable* operand) override;
    [[nodiscard]] long Set(gCString& text, CContext& context) override;
    [[nodiscard]] long Increment() override;
    [[nodiscard]] long Decrement() override;
    [[nodiscard]] long ApplyInverts(long notSeen, long complementSeen, long negate, long logicalNot,
                                    long complement) override;

    int32_t m_nValue;
};
} // namespace CScriptVarDef
