#pragma once
#include "CTabletPoint.h"
#include "CVariable.h"

namespace CScriptVarDef
{
// A stylus sample with two further words that are only copied. No script
// text makes one; the kind exists for what a caller hands the language.
class CStylusPointVariable : public CVariable
{
public:
    struct SPoint
    {
        CTabletPoint m_Point;
        int32_t m_nExtra1 = 0;
        int32_t m_nExtra2 = 0;
    };

    explicit CStylusPointVariable(const gCString& name);

    std::unique_ptr<CVariable> Clone() const override;
    COperateResult Operate(long code, const CVariable* operand) override;
    [[nodiscard]] long Set(gCString& text, CContext& context) override;
    [[nodiscard]] long ApplyInverts(long notSeen, long complementSeen, long negate, long logicalNot,
                                    long complement) override;

    SPoint m_ptValue;
};
} // namespace CScriptVarDef
