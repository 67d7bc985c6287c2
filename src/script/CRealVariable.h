/*
 * Gives scripts a variable that holds one float: construction tags it eVarReal, and the overrides
 * supply cloning, operators, setting from text, stepping and prefix inversions, so that code
 * holding a CVariable can use it without knowing its kind.
 */
#pragma once
#include "CVariable.h"

namespace CScriptVarDef
{
// A 32-bit float; only the remainder goes through double.
class CRealVariable : public CVariable
{
public:
    explicit CRealVariable(const gCString& name, float value = 0)
        : CVariable(name, eVarReal), m_rValue(value)
    {
    }

    std::unique_ptr<CVariable> Clone() const override;
    COperateResult Operate(long code, const CVariable* operand) override;
    [[nodiscard]] long Set(gCString& text, CContext& context) override;
    [[nodiscard]] long Increment() override;
    [[nodiscard]] long Decrement() override;
    [[nodiscard]] long ApplyInverts(long notSeen, long complementSeen, long negate, long logicalNot,
                                    long complement) override;

    float m_rValue;
};
} // namespace CScriptVarDef
