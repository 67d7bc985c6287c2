#pragma once
#include "CVariable.h"

namespace CScriptVarDef
{
// UTF-16 text. It joins and compares with the operators, takes any scalar
// as text, and has eleven members.
class CStringVariable : public CVariable
{
public:
    // The member names; a member's number is its index.
    static const char16_t* const m_csStringFuncNames[];
    static constexpr long kStringFuncCount = 11;

    explicit CStringVariable(const gCString& text)
        : CVariable(gCString(), eVarString), m_csValue(text)
    {
    }
    CStringVariable(const gCString& name, const gCString& text)
        : CVariable(name, eVarString), m_csValue(text)
    {
    }

    std::unique_ptr<CVariable> Clone() const override;
    COperateResult Operate(long code, const CVariable* operand) override;
    [[nodiscard]] long Set(gCString& text, CContext& context) override;
    [[nodiscard]] long EvaluateVarMember(std::unique_ptr<CVariable>& result, gCString& text,
                                         CContext& context) override;

    // The hexadecimal form SetHex gives: "0x0" and 2, 4 or 8 upper-case
    // digits by the unsigned size of the value.
    static gCString HexText(int32_t value);

    gCString m_csValue;
};

// The start of a member call: the name up to the first reserved character
// and the "(" after it, both removed with the blanks after them. 0, or 6
// when no "(" follows.
[[nodiscard]] long ReadMemberName(gCString& name, gCString& text);
// The "," between two member arguments, or the ")" that closes the call.
[[nodiscard]] long ReadMemberMark(gCString& text, char16_t mark);
} // namespace CScriptVarDef
