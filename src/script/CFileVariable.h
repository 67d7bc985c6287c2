#pragma once
#include <memory>

#include "CVariable.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace CScriptVarDef
{
// A disk file and its reference. It has no operators; twenty-six members
// open, choose, position, read and write it. Copies made while evaluating
// share the file with the declared variable, so none of them can outlive it
// or close it under another.
class CFileVariable : public CVariable
{
public:
    static const char16_t* const m_csFileFuncNames[];
    static constexpr long kFileFuncCount = 26;

    struct SFile
    {
        gCFile m_File;
        gCFRef m_Ref;
        // Chosen by the person in a save dialog: writing it asks nothing more.
        bool m_fChosenByUser = false;
    };

    explicit CFileVariable(const gCString& name) : CVariable(name, eVarFile) {}

    // A closed file and an empty reference, dropping this variable's share
    // of any earlier one. 0.
    [[nodiscard]] long Init();
    std::unique_ptr<CVariable> Clone() const override;
    // A file variable takes no value: shows "Cannot copy a file variable".
    [[nodiscard]] long Set(gCString& text, CContext& context) override;
    [[nodiscard]] long EvaluateVarMember(std::unique_ptr<CVariable>& result, gCString& text,
                                         CContext& context) override;
    // The open dialog when the reference is not set yet, then read only.
    [[nodiscard]] long DoLoadDialog();
    // The save dialog starting from the name, then read-write.
    [[nodiscard]] long DoSaveDialog(const gCString& name);

    std::shared_ptr<SFile> m_pFile;

private:
    // 0 when the script may change the open file now.
    long MayChange(CContext& context, const gCString& path) const;
    // What a member call passes.
    struct SArguments
    {
        gCString m_csText;
        long m_fFlag = 0;
        uint32_t m_nNumber = 0;
    };
    long ReadArguments(long member, SArguments& arguments, gCString& text, CContext& context);
    void ReadValue(long member, std::unique_ptr<CVariable>& result);
    // 1 when the write went through.
    long WriteValue(long member, uint32_t number, const gCString& line, CContext& context);
};
} // namespace CScriptVarDef
