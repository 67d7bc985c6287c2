#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "CScriptLineReaderFace.h"
#include "CScriptSysFunc.h"
#include "CVariable.h"
#include "gCErrors.h"

namespace CScriptVarDef
{
// What every array kind shares: reporting, the brace-list reader, the
// member names. The element logic is the template below.
namespace ArrayText
{
// The text at its next character that is no blank and no comment, further
// lines read through the context's reader: 0, or the reader's code (4 when
// the line ends and there is no reader).
[[nodiscard]] long NextNonSpace(gCString& text, CContext& context);
// "name: Array out of bounds. Index = n".
void ReportOutOfBounds(const gCString& name, long index);
// "name: Bad array subscript: n".
void ReportBadSubscript(const gCString& name, long index);
// A value argument: a parenthesised one or an expression; 6 for none.
[[nodiscard]] long ReadValue(std::unique_ptr<CVariable>& value, gCString& text, CContext& context);
} // namespace ArrayText

// An array of script values of one element kind, held in a vector (string
// elements are not trivially relocatable). The concrete kinds add the
// scalar an element becomes and the operators an element takes. Int and
// flag arrays store the same words but never mix: whole-array operations
// compare type ids.
template <class T> class CArrayVariable : public CVariable
{
public:
    // More elements than this count as storage that cannot grow: a script's
    // SetSize(2000000000), or an array added to itself again and again,
    // would otherwise take all the machine's memory before failing.
    static constexpr size_t kMaxElements = size_t(1) << 24;

    CArrayVariable(const gCString& name, int32_t type) : CVariable(name, type) {}

    std::unique_ptr<CVariable> Clone() const override = 0;
    COperateResult Operate(long code, const CVariable* operand) override;
    [[nodiscard]] long Set(gCString& text, CContext& context) override;
    [[nodiscard]] long EvaluateVarMember(std::unique_ptr<CVariable>& result, gCString& text,
                                         CContext& context) override;
    [[nodiscard]] long EvaluateArrayMember(unsigned long index, gCString& text,
                                           CContext& context) override;
    [[nodiscard]] long MemberAccess(std::unique_ptr<CVariable>& element, long index) const override;

    // A new unnamed scalar holding the element; null outside the array.
    virtual std::unique_ptr<CVariable> CloneMember(long index) const = 0;
    [[nodiscard]] virtual long IncrementMember(long) { return 6; }
    [[nodiscard]] virtual long DecrementMember(long) { return 6; }
    // The operator applied to the element through a scalar of its kind: 0
    // when it was an assignment the element takes; else 6, the element
    // unchanged.
    [[nodiscard]] virtual long OperateMember(long index, long code, const CVariable* value) = 0;
    [[nodiscard]] long SetMember(long index, const CVariable* value)
    {
        return OperateMember(index, kOpAssign, value);
    }
    // 0 inside the array; otherwise reported, 6.
    [[nodiscard]] long ValidIndex(long index) const;

    std::vector<T> m_aValues;

protected:
    CArrayVariable(const CArrayVariable&) = default;

    // Indexes arrive as the 32-bit words a script wrote; -1 stays -1.
    static long Signed(long index) { return long(int32_t(uint32_t(uint64_t(index)))); }

private:
    const std::vector<T>& ValuesOf(const CVariable& other) const
    {
        return static_cast<const CArrayVariable<T>&>(other).m_aValues;
    }
    static bool ElementsEqual(const std::vector<T>& a, const std::vector<T>& b)
    {
        // Element by element with T's own ==, so a NaN real never equals.
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (!(a[k] == b[k]))
                return false;
        return true;
    }
    [[nodiscard]] long Member(long member, std::unique_ptr<CVariable>& result, gCString& text,
                              CContext& context);
    [[nodiscard]] long Append(const CVariable& value);
    [[nodiscard]] long InsertAt(int32_t index, const CVariable& value);
};

template <class T> long CArrayVariable<T>::ValidIndex(long index) const
{
    const long i = Signed(index);
    if (i >= 0 && size_t(i) < m_aValues.size())
        return 0;
    ArrayText::ReportOutOfBounds(m_csName, i);
    return 6;
}

template <class T>
CVariable::COperateResult CArrayVariable<T>::Operate(long code, const CVariable* operand)
{
    COperateResult result;
    if (!operand || operand->m_nType != m_nType)
        return result;
    const std::vector<T>& other = ValuesOf(*operand);
    try
    {
        switch (code)
        {
        case kOpAdd:
        {
            if (m_aValues.size() + other.size() > kMaxElements)
                return result;
            std::unique_ptr<CVariable> sum = Clone();
            auto& values = static_cast<CArrayVariable<T>&>(*sum).m_aValues;
            values.insert(values.end(), other.begin(), other.end());
            result.m_pValue = std::move(sum);
            return result;
        }
        case kOpEq:
        case kOpNe:
            result.m_pValue = NewFlag(ElementsEqual(m_aValues, other) == (code == kOpEq));
            return result;
        case kOpAssign:
            if (operand != this)
                m_aValues = other;
            result.m_fSelf = true;
            return result;
        case kOpAddAssign:
        {
            if (m_aValues.size() + other.size() > kMaxElements)
                return result;
            // Appending an array to itself reads a copy.
            const std::vector<T> appended = other;
            m_aValues.insert(m_aValues.end(), appended.begin(), appended.end());
            result.m_fSelf = true;
            return result;
        }
        default:
            return result;
        }
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

template <class T> long CArrayVariable<T>::Set(gCString& text, CContext& context)
{
    if (const long error = CleanSetVal(text))
        return error;
    if (text[0] != u'{')
    {
        std::unique_ptr<CVariable> value;
        if (const long error = Evaluate(value, text, context))
            return error;
        if (!value || value->m_nType != m_nType)
            return 6;
        m_aValues = ValuesOf(*value);
        return 0;
    }
    text.RemoveChar(0, 1);
    TrimBlanks(text);
    std::vector<T>().swap(m_aValues);
    if (const long error = ArrayText::NextNonSpace(text, context))
        return error;
    for (;;)
    {
        if (text[0] == u'}')
        {
            text.RemoveChar(0, 1);
            TrimBlanks(text);
            return 0;
        }
        std::unique_ptr<CVariable> value;
        if (const long error = ArrayText::ReadValue(value, text, context))
            return error;
        if (m_aValues.size() >= kMaxElements)
            return 5;
        try
        {
            m_aValues.emplace_back();
        }
        catch (const std::bad_alloc&)
        {
            return 5;
        }
        if (const long error = SetMember(long(m_aValues.size()) - 1, value.get()))
            return error;
        if (!text.IsEmpty() && text[0] == u',')
        {
            text.RemoveChar(0, 1);
            TrimBlanks(text);
        }
        if (const long error = ArrayText::NextNonSpace(text, context))
            return error;
    }
}

template <class T>
long CArrayVariable<T>::MemberAccess(std::unique_ptr<CVariable>& element, long index) const
{
    if (const long error = ValidIndex(index))
        return error;
    element = CloneMember(Signed(index));
    return element ? 0 : 24;
}

template <class T>
long CArrayVariable<T>::EvaluateArrayMember(unsigned long index, gCString& text, CContext& context)
{
    // Compared unsigned, so a negative index is out of range too.
    if (uint32_t(index) >= m_aValues.size() || index > UINT32_MAX)
    {
        ArrayText::ReportBadSubscript(m_csName, Signed(long(index)));
        return 6;
    }
    TrimBlanks(text);
    const long code = GetOperator_ThenTrim(text);
    if (code == kOpDecrement)
        return DecrementMember(long(index));
    if (code == kOpIncrement)
        return IncrementMember(long(index));
    std::unique_ptr<CVariable> value;
    if (const long error = Evaluate(value, text, context))
        return error;
    if (!value || value->m_nType == eVarNone || code < 0)
        return 6;
    return OperateMember(long(index), code, value.get());
}

template <class T>
long CArrayVariable<T>::EvaluateVarMember(std::unique_ptr<CVariable>& result, gCString& text,
                                          CContext& context)
{
    result.reset();
    const long end = FindReserved(text);
    const gCString name = end < 0 ? text : text.GetLeft(end);
    gCString rest = end < 0 ? gCString() : text.GetClipLeft(end);
    TrimBlanks(rest);
    if (rest.IsEmpty() || rest[0] != u'(')
        return 6;
    text = rest.GetClipLeft(1);
    TrimBlanks(text);
    const long member = CScriptSysFunc::FindName(name, CScriptSysFunc::m_csArrayFuncNames, 7);
    if (member < 0)
        return 0;
    if (const long error = Member(member, result, text, context))
    {
        result.reset();
        return error;
    }
    if (text.IsEmpty() || text[0] != u')')
    {
        result.reset();
        return 6;
    }
    text.RemoveChar(0, 1);
    TrimBlanks(text);
    return 0;
}

template <class T> long CArrayVariable<T>::Append(const CVariable& value)
{
    const size_t adding = value.m_nType == m_nType ? ValuesOf(value).size() : 1;
    if (m_aValues.size() + adding > kMaxElements)
        return 5;
    if (value.m_nType == m_nType)
    {
        const std::vector<T> appended = ValuesOf(value);
        m_aValues.insert(m_aValues.end(), appended.begin(), appended.end());
        return 0;
    }
    m_aValues.emplace_back();
    const long error = SetMember(long(m_aValues.size()) - 1, &value);
    // A value the element does not take leaves no element behind.
    if (error)
        m_aValues.pop_back();
    return error;
}

template <class T> long CArrayVariable<T>::InsertAt(int32_t index, const CVariable& value)
{
    if (index < 0)
        return 6;
    const size_t before = m_aValues.size();
    const size_t at = size_t(index);
    const size_t adding = value.m_nType == m_nType ? ValuesOf(value).size() : 1;
    if (std::max(at, before) + adding > kMaxElements)
        return 5;
    // An index beyond the end first extends the array with zero elements.
    if (at > before)
        m_aValues.resize(at);
    if (value.m_nType == m_nType)
    {
        const std::vector<T> inserted = ValuesOf(value);
        m_aValues.insert(m_aValues.begin() + long(at), inserted.begin(), inserted.end());
        return 0;
    }
    m_aValues.insert(m_aValues.begin() + long(at), T());
    const long error = SetMember(long(at), &value);
    // A value the element does not take leaves the array as it was.
    if (error)
    {
        m_aValues.erase(m_aValues.begin() + long(at));
        m_aValues.resize(before);
    }
    return error;
}

template <class T>
long CArrayVariable<T>::Member(long member, std::unique_ptr<CVariable>& result, gCString& text,
                               CContext& context)
{
    int32_t first = 0, second = 0;
    std::unique_ptr<CVariable> value;
    try
    {
        switch (member)
        {
        case 0: // SetSize
            if (const long error = ExtractInt(first, text, context))
                return error;
            if (first < 0)
                return 6;
            if (size_t(first) > kMaxElements)
                return 5;
            if (first == 0)
                std::vector<T>().swap(m_aValues);
            else
                m_aValues.resize(size_t(first));
            return 0;
        case 1: // GetSize
            result = NewInt(int32_t(m_aValues.size()));
            return result ? 0 : 24;
        case 2: // Add
            if (const long error = ArrayText::ReadValue(value, text, context))
                return error;
            return Append(*value);
        case 3: // Copy
            if (const long error = ArrayText::ReadValue(value, text, context))
                return error;
            if (value->m_nType != m_nType)
            {
                ReportError(6, gCString(u"Arrays of different types"));
                return 6;
            }
            if (value.get() != this)
                m_aValues = ValuesOf(*value);
            return 0;
        case 4: // InsertAt
            if (const long error = ExtractInt(first, text, context))
                return error;
            if (text.IsEmpty() || text[0] != u',')
                return 6;
            text.RemoveChar(0, 1);
            TrimBlanks(text);
            if (const long error = ArrayText::ReadValue(value, text, context))
                return error;
            return InsertAt(first, *value);
        case 5: // RemoveAt
        {
            if (const long error = ExtractInt(first, text, context))
                return error;
            second = 1;
            if (!text.IsEmpty() && text[0] == u',')
            {
                text.RemoveChar(0, 1);
                TrimBlanks(text);
                if (const long error = ExtractInt(second, text, context))
                    return error;
            }
            const long count = long(m_aValues.size());
            if (first < 0 || first >= count || second <= 0)
                return 0;
            const long n = std::min(long(second), count - first);
            m_aValues.erase(m_aValues.begin() + first, m_aValues.begin() + first + n);
            return 0;
        }
        case 6: // Move
        {
            if (const long error = ExtractInt(first, text, context))
                return error;
            if (text.IsEmpty() || text[0] != u',')
                return 6;
            text.RemoveChar(0, 1);
            TrimBlanks(text);
            if (const long error = ExtractInt(second, text, context))
                return error;
            if (m_aValues.empty())
                return 6;
            const long last = long(m_aValues.size()) - 1;
            const long from = std::clamp(long(first), 0L, last);
            const long to = std::clamp(long(second), 0L, last);
            auto at = m_aValues.begin();
            if (from < to)
                std::rotate(at + from, at + from + 1, at + to + 1);
            else if (to < from)
                std::rotate(at + to, at + from, at + from + 1);
            return 0;
        }
        default:
            return 0;
        }
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
}
} // namespace CScriptVarDef
