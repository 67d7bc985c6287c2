/*
 * Implements the script's file object. EvaluateVarMember is the way in: it reads a member name,
 * finds its number in m_csFileFuncNames, reads the arguments and the closing bracket, and then
 * acts on the SFile that m_pFile shares with its copies. Read members go through ReadValue and
 * write members through WriteValue. Opening for writing, setting the length and writing each pass
 * MayChange first. Mistakes in the call's text come back as error codes, while a failed file
 * operation becomes a script value such as a 0 flag. Init has to run before a member call can
 * work.
 */
#include "CFileVariable.h"

#include <algorithm>
#include <limits>

#include "CIntVariable.h"
#include "CScriptFileConsent.h"
#include "CStringVariable.h"
#include "ScriptStrings.h"
#include "gCErrors.h"
#include "gCFileIO.h"

namespace CScriptVarDef
{
namespace
{
// The order matters twice. Each value is the index of its name in m_csFileFuncNames, so "Length"
// at index 6 is kFileLength. EvaluateVarMember also takes the members it has no case for as reads
// up to kFileReadAsciiString and as writes after it.
enum EFileMember : long
{
    kFileOpen,
    kFileClose,
    kFileLoadDialog,
    kFileSaveDialog,
    kFileName,
    kFileFullPath,
    kFileLength,
    kFileSetLength,
    kFilePos,
    kFileSetPos,
    kFileReadUint8,
    kFileReadInt8,
    kFileReadUint16,
    kFileReadInt16,
    kFileReadUint32,
    kFileReadInt32,
    kFileReadString,
    kFileReadAsciiString,
    kFileWriteUint8,
    kFileWriteInt8,
    kFileWriteUint16,
    kFileWriteInt16,
    kFileWriteUint32,
    kFileWriteInt32,
    kFileWriteString,
    kFileWriteAsciiString
};
}

// Kept in step with EFileMember. The lookup walks all kFileFuncCount entries, and a shorter list
// would leave null pointers at the end for it to compare with.
const char16_t* const CFileVariable::m_csFileFuncNames[kFileFuncCount] = {
    u"Open",        u"Close",           u"LoadDialog",  u"SaveDialog",
    u"Name",        u"FullPath",        u"Length",      u"SetLength",
    u"Pos",         u"SetPos",          u"ReadUint8",   u"ReadInt8",
    u"ReadUint16",  u"ReadInt16",       u"ReadUint32",  u"ReadInt32",
    u"ReadString",  u"ReadAsciiString", u"WriteUint8",  u"WriteInt8",
    u"WriteUint16", u"WriteInt16",      u"WriteUint32", u"WriteInt32",
    u"WriteString", u"WriteAsciiString"};

// Makes a new SFile instead of resetting the old one, so a copy cloned earlier keeps the file it
// had. Until this runs m_pFile is null and member calls return 6.
long CFileVariable::Init()
{
    m_pFile = std::make_shared<SFile>();
    return 0;
}

// Copies the pointer, not the file: a seek or a close through the copy shows in the original too.
// A copy taken before Init holds null and does not pick up a later Init.
std::unique_ptr<CVariable> CFileVariable::Clone() const
{
    auto copy = std::make_unique<CFileVariable>(gCString());
    copy->m_pFile = m_pFile;
    return copy;
}

// Neither parameter is read, so the script text stays where it was.
long CFileVariable::Set(gCString&, CContext&)
{
    ReportError(6, ScriptStrings::Text(ScriptStrings::kFileVariableCopy));
    return 6;
}

long CFileVariable::DoLoadDialog()
{
    if (!m_pFile)
        return 6;
    return gCFileIO::InitLoadFile(m_pFile->m_File, m_pFile->m_Ref, nullptr, 1);
}

// Each step runs only if the one before succeeded, and the first error is returned. The name is
// put into the reference first because the dialog works on that same reference.
long CFileVariable::DoSaveDialog(const gCString& name)
{
    if (!m_pFile)
        return 6;
    if (const long error = m_pFile->m_Ref.SetFileReference(name))
        return error;
    if (const long error = gCFileIO::InitSaveFRef(&m_pFile->m_Ref, nullptr))
        return error;
    // A 0 from the dialog is not enough to go on: the reference must also be valid before the file
    // is opened.
    if (!m_pFile->m_Ref.IsValid())
        return 6;
    if (const long error = m_pFile->m_File.Open(&m_pFile->m_Ref, 0))
        return error;
    // Reached only after the file has opened. From here MayChange returns 0 without asking, until
    // the Open member clears the flag again.
    m_pFile->m_fChosenByUser = true;
    return 0;
}

// Takes the first source that applies: the earlier choice in a save dialog, then the consent
// object of the running context, then a temporary one. The temporary is gone on return, so nothing
// it holds carries over to the next question. m_pFile must not be null, which EvaluateVarMember
// has checked.
long CFileVariable::MayChange(CContext& context, const gCString& path) const
{
    if (m_pFile->m_fChosenByUser)
        return 0;
    if (context.m_pConsent)
        return context.m_pConsent->Ask(path);
    CScriptFileConsent once;
    return once.Ask(path);
}

// Number kinds leave the switch and share the NewInt at the end, with value still 0 if the read
// failed. The text kinds build their own result and return early.
void CFileVariable::ReadValue(long member, std::unique_ptr<CVariable>& result)
{
    // A failed read (the end of the file, a closed file) gives 0 or an
    // empty text; the script looks at the length and position itself.
    gCFile& file = m_pFile->m_File;
    int32_t value = 0;
    switch (member)
    {
    case kFileReadUint8:
    {
        uint8_t byte = 0;
        if (file.IsOpen() && file.ReadUint8(byte) == 0)
            value = byte;
        break;
    }
    case kFileReadInt8:
    {
        char byte = 0;
        // Whether plain char is signed depends on the platform. The cast makes byte 0xFF read as
        // -1 everywhere, not as 255.
        if (file.IsOpen() && file.ReadInt8(byte) == 0)
            value = static_cast<signed char>(byte);
        break;
    }
    case kFileReadUint16:
    {
        uint16_t half = 0;
        if (file.IsOpen() && file.ReadUint16(half) == 0)
            value = half;
        break;
    }
    case kFileReadInt16:
    {
        int16_t half = 0;
        if (file.IsOpen() && file.ReadInt16(half) == 0)
            value = half;
        break;
    }
    // Both kinds give the same 32 bits, because the script integer is signed: 4294967295 in the
    // file reads as -1 either way.
    case kFileReadUint32:
    case kFileReadInt32:
    {
        uint32_t word = 0;
        if (file.IsOpen() && file.ReadUint32(word) == 0)
            value = int32_t(word);
        break;
    }
    case kFileReadString:
    case kFileReadAsciiString:
    {
        // After a failed read the line is emptied, so a partly read text does not reach the
        // script.
        gCString line;
        if (file.IsOpen() &&
            (member == kFileReadString ? file.ReadString(line) : file.ReadAsciiString(line)) != 0)
            line = gCString();
        // The stream's line readers keep one unit of the line end; the
        // script gets back exactly the text that was written.
        while (!line.IsEmpty() &&
               (line[line.GetLength() - 1] == u'\r' || line[line.GetLength() - 1] == u'\n'))
            line = line.GetLeft(line.GetLength() - 1);
        result = std::make_unique<CStringVariable>(line);
        return;
    }
    default:
        break;
    }
    result = NewInt(value);
}

// The open test comes before MayChange, so a closed file never leads to a question. A refusal and
// a failed write both give 0.
long CFileVariable::WriteValue(long member, uint32_t number, const gCString& line,
                               CContext& context)
{
    gCFile& file = m_pFile->m_File;
    if (!file.IsOpen() || MayChange(context, m_pFile->m_Ref.FileReference()) != 0)
        return 0;
    long error = 6;
    switch (member)
    {
    case kFileWriteUint8:
    case kFileWriteInt8:
        // Signed and unsigned kinds share a call because only the low bits are stored: 300 writes
        // 44, and 4294967295 writes 255.
        error = file.WriteUint8(uint8_t(number));
        break;
    case kFileWriteUint16:
    case kFileWriteInt16:
        error = file.WriteUint16(uint16_t(number));
        break;
    case kFileWriteUint32:
    case kFileWriteInt32:
        error = file.WriteUint32(number);
        break;
    case kFileWriteString:
        error = file.WriteString(line, 1);
        break;
    default:
        error = file.WriteAsciiString(line, 1);
        break;
    }
    return error == 0;
}

// Takes only what the member needs and leaves the closing bracket to the caller. Members without
// arguments go to the default and leave text untouched.
long CFileVariable::ReadArguments(long member, SArguments& arguments, gCString& text,
                                  CContext& context)
{
    switch (member)
    {
    case kFileOpen:
        if (const long error = CVariable::ExtractString(arguments.m_csText, text, context))
            return error;
        // The second argument of Open is optional. Without a comma m_fFlag stays 0, which means
        // read-write and so leads to MayChange.
        if (!text.IsEmpty() && text[0] == u',')
        {
            if (const long error = ReadMemberMark(text, u','))
                return error;
            if (const long error = CVariable::ExtractFlag(arguments.m_fFlag, text, context))
                return error;
        }
        break;
    case kFileSaveDialog:
    case kFileWriteString:
    case kFileWriteAsciiString:
        return CVariable::ExtractString(arguments.m_csText, text, context);
    case kFileSetLength:
    case kFileSetPos:
    case kFileWriteUint8:
    case kFileWriteInt8:
    case kFileWriteUint16:
    case kFileWriteInt16:
    case kFileWriteUint32:
    case kFileWriteInt32:
        return CVariable::ExtractInt(arguments.m_nNumber, text, context);
    default:
        break;
    }
    return 0;
}

long CFileVariable::EvaluateVarMember(std::unique_ptr<CVariable>& result, gCString& text,
                                      CContext& context)
{
    // Cleared first, so that a null result together with a return of 0 can stand for an unknown
    // member name.
    result.reset();
    if (!m_pFile)
        return 6;
    gCString name;
    if (const long error = ReadMemberName(name, text))
        return error;
    long member = 0;
    // Ends at the matching index, or at kFileFuncCount when no name matches.
    while (member < kFileFuncCount && !(name == m_csFileFuncNames[member]))
        ++member;
    if (member == kFileFuncCount)
        return 0;
    // The whole call is read before the file is touched: a call written
    // wrongly changes nothing.
    SArguments arguments;
    if (const long error = ReadArguments(member, arguments, text, context))
        return error;
    if (const long error = ReadMemberMark(text, u')'))
        return error;
    SFile& shared = *m_pFile;
    switch (member)
    {
    case kFileOpen:
    {
        const long readOnly = arguments.m_fFlag;
        bool ok = shared.m_Ref.SetFileReference(arguments.m_csText) == 0;
        // Only a read-write open needs permission; a nonzero flag opens read only and skips the
        // question.
        if (ok && !readOnly)
            ok = MayChange(context, shared.m_Ref.FileReference()) == 0;
        if (ok)
        {
            // The path now comes from the script, so an earlier choice in a save dialog must not
            // excuse writes to it.
            shared.m_fChosenByUser = false;
            ok = shared.m_File.Open(&shared.m_Ref, readOnly ? 1 : 0) == 0;
        }
        result = NewFlag(ok);
        break;
    }
    case kFileClose:
        (void)shared.m_File.Close();
        // The outcome of Close is dropped, so the script gets true even if nothing was open.
        result = NewFlag(true);
        break;
    case kFileLoadDialog:
        result = NewFlag(DoLoadDialog() == 0);
        break;
    case kFileSaveDialog:
        result = NewFlag(DoSaveDialog(arguments.m_csText) == 0);
        break;
    case kFileName:
        result = std::make_unique<CStringVariable>(shared.m_Ref.FileName());
        break;
    case kFileFullPath:
        result = std::make_unique<CStringVariable>(shared.m_Ref.FileReference());
        break;
    case kFileLength:
        // -1 for a file that is not open, which no open file can have. A
        // script's numbers hold 31 bits: a larger file says the largest,
        // never the remainder of its length, which could look like a small
        // file.
        result = NewInt(shared.m_File.IsOpen()
                            ? int32_t(std::clamp<int64_t>(shared.m_File.GetFileLength(), -1,
                                                          std::numeric_limits<int32_t>::max()))
                            : -1);
        break;
    case kFilePos:
        // Text holds any position in full.
        result = std::make_unique<CStringVariable>(
            gCString(long(shared.m_File.IsOpen() ? shared.m_File.GetFilePos() : -1)));
        break;
    // The order of the tests counts: a closed file asks nothing, and the length changes only after
    // permission.
    case kFileSetLength:
        result = NewFlag(shared.m_File.IsOpen() &&
                         MayChange(context, shared.m_Ref.FileReference()) == 0 &&
                         shared.m_File.SetLength(arguments.m_nNumber) == 0);
        break;
    case kFileSetPos:
        result = NewFlag(shared.m_File.IsOpen() &&
                         shared.m_File.SetFilePos(int64_t(arguments.m_nNumber)) == 0);
        break;
    default:
        // Relies on the order of EFileMember: ReadUint8 to ReadAsciiString are 10 to 17, and the
        // write members start at 18.
        if (member <= kFileReadAsciiString)
            ReadValue(member, result);
        else
            result =
                NewFlag(WriteValue(member, arguments.m_nNumber, arguments.m_csText, context) != 0);
        break;
    }
    return 0;
}
} // namespace CScriptVarDef
