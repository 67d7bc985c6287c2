/*
 * Declares the script's flag type, which holds one 32-bit word. It overrides no increment or
 * decrement, and ApplyInverts accepts only the logical not.
 */
#pragma once
#include "CVariable.h"

namespace CScriptVarDef
{
// A flag, 0 or 1.
class CFlagVariable : public CVariable
{
public:
    explicit CFlagVariable(const gCString& name, int32_t value = 0)
        : CVariable(name, eVarFlag), m_fValue(value)
    {
    }

    std::unique_ptr<CVariable> Clone() const override;
    COperateResult Operate(long code, const CVariable* operand) override;
    [[nodiscard]] long Set(gCString& text, CContext& context) override;
    [[nodiscard]] long ApplyInverts(long notSeen, long complementSeen, long negate, long logicalNot,
                                    long complement) override;

    // Stored as given, without being forced to 0 or 1, so code that wants its truth tests it
    // against 0.
    int32_t m_fValue;
};
} // namespace CScriptVarDef
