/*
 * Declares the array kind whose elements are texts; the base class holds them, and this class
 * supplies the copying and the operations that depend on the element type.
 */
#pragma once
#include "CArrayVariable.h"

namespace CScriptVarDef
{
// Text elements; an element takes no increment.
class CStringArrayVariable : public CArrayVariable<gCString>
{
public:
    explicit CStringArrayVariable(const gCString& name) : CArrayVariable<gCString>(name, eVarStringArray) {}

    std::unique_ptr<CVariable> Clone() const override;
    std::unique_ptr<CVariable> CloneMember(long index) const override;
    [[nodiscard]] long OperateMember(long index, long code, const CVariable* value) override;
};
} // namespace CScriptVarDef
