#include "CScriptManager.h"

#include "ScriptReading.h"
#include "ScriptStrings.h"
#include "gCAppUtils.h"

namespace
{
const gCString& Whitespace()
{
    static const gCString set(u"\t \n\r");
    return set;
}

// The path of the file, as error boxes name it.
gCString PathOf(const std::unique_ptr<gCFRef>& ref)
{
    return ref ? ref->FileReference() : gCString();
}
} // namespace

const CScriptManager::SScriptBlockID CScriptManager::m_aScriptBlockID[19] = {
    {u"Neutral", 0, 0},      {u"Header", 1, 0},    {u"Version", 2, 0},    {u"StartupFeatures", 3, 0},
    {u"Events", 4, 0},       {u"BinaryData", 5, 4}, {u"Function", 6, 0},   {u"PointsArray", 7, 4},
    {u"StrokeEvent", 8, 4},  {u"StrokeHeader", 9, 8}, {u"Smooth", 10, 9}, {u"PrevA", 11, 9},
    {u"PrevB", 12, 9},       {u"OldHd", 13, 9},    {u"NewHd", 14, 9},     {u"EventPt", 15, 9},
    {u"Recorded", 16, 9},    {u"RandSeed", 17, 9}, {u"", 18, 0},
};

int64_t CScriptManager::TextStart(gCFile& file, int64_t start)
{
    return ScriptReading::TextStart(file, start);
}

long CScriptManager::ReadLine()
{
    gCFile* file = m_FileState.m_pScriptFile.get();
    if (!file || !file->IsOpen())
        return 17;
    const int64_t start = file->GetFilePos();
    m_nLineStartPos = start;
    m_nLineTextPos = TextStart(*file, start);
    if (start == 0)
        m_FileState.m_nBlankLines = 0;
    // The true end of the file: a last line without a line end is a line
    // like any other, however short. The file asks the system for its
    // length only once the position reaches the length it last saw, so a
    // loop read again and again costs no request per line.
    if (file->FileEnd())
        return EndOfFile();
    gCString line;
    if (long r = file->ReadString2(line))
    {
        // Only a byte order mark or the LF of a last CR LF was left.
        if (r == 16 && file->GetFilePos() > start && file->FileEnd())
            return EndOfFile();
        return r;
    }
    m_csLine = line;
    ++m_FileState.m_CallState.m_nLineNumber;
    m_csRawLine = line;
    if (!line.IsEmpty())
    {
        m_FileState.m_nBlankLines = 0;
        return 0;
    }
    // A long run of blank lines is a file that is not a script (text of
    // another encoding reads as blank lines); blank lines spread over a long
    // script are not.
    if (++m_FileState.m_nBlankLines >= CFileState::kMaxBlankLines)
    {
        ReportScriptError(ScriptStrings::Text(ScriptStrings::kTooManyBlankLines));
        return 16;
    }
    return 0;
}

long CScriptManager::EndOfFile()
{
    if (m_nScriptState != kStatePlaying)
        return 4;
    const int32_t block = CurrentBlockID();
    if (block == kBlockNeutral || block == kBlockEvents)
    {
        if (!m_aFileStack.empty())
        {
            // Back in the calling file, on the line after the call.
            (void)PopFile(); // always 0
            const CBlockState& resume = m_FileState.m_CallState.m_CurrentBlock;
            if (!m_FileState.m_pScriptFile)
                return 17;
            if (long r = m_FileState.m_pScriptFile->SetFilePos(resume.m_nResumePos))
                return r;
            m_FileState.m_CallState.m_nLineNumber = resume.m_nResumeLine - 1;
            return ReadLine();
        }
        (void)Stop(); // playback's stop answers 0
        (void)SetUIData(kMsgScriptState, static_cast<gCCmdTarget*>(this), kStateEnded); // an announcement
        return 4;
    }
    ReportUnclosedBlock();
    while (!m_aFileStack.empty())
    {
        CloseScriptFile();
        m_FileState = std::move(m_aFileStack.back());
        m_aFileStack.pop_back();
    }
    (void)Stop(); // playback's stop answers 0
    return 4;
}

long CScriptManager::PushFile(const gCFRef& file)
{
    // The running file counts with those it runs in.
    if (m_aFileStack.size() + 1 >= kMaxFiles)
    {
        (void)gMessageBox(
            ScriptStrings::Text(ScriptStrings::kFileStackOverflow),
            ScriptStrings::Text(ScriptStrings::kMessageTitle)); // one button, no answer
        return 16;
    }
    CFileState nested;
    nested.m_pScriptFileRef = std::make_unique<gCFRef>(file);
    nested.m_pScriptFile = std::make_unique<gCFile>();
    if (long r = nested.m_pScriptFile->Open(nested.m_pScriptFileRef.get(), 1))
        return r;
    // The calling file reads on from the rest of its line, or from its
    // next line when nothing is left of this one.
    CBlockState& resume = m_FileState.m_CallState.m_CurrentBlock;
    m_csLine.TrimLeft(gCString(u"\t \n\r"));
    if (m_csLine.IsEmpty())
    {
        resume.m_nResumePos = m_FileState.m_pScriptFile ? m_FileState.m_pScriptFile->GetFilePos() : 0;
        resume.m_nResumeLine = m_FileState.m_CallState.m_nLineNumber + 1;
    }
    else
    {
        resume.m_nResumePos = FrontPos();
        resume.m_nResumeLine = m_FileState.m_CallState.m_nLineNumber;
        m_csLine = gCString();
    }
    // The nested file starts in its own Neutral block.
    m_aFileStack.push_back(std::move(m_FileState));
    m_FileState = std::move(nested);
    return 0;
}

long CScriptManager::SkipCommentBlock()
{
    for (;;)
    {
        // The next text that is not blank, past "//" lines.
        m_csLine.TrimLeft(Whitespace());
        while (m_csLine.IsEmpty() || (m_csLine[0] == u'/' && m_csLine[1] == u'/'))
        {
            if (long r = ReadLine())
                return r;
            m_csLine.TrimLeft(Whitespace());
            if (m_csLine[0] == u'/' && m_csLine[1] == u'/')
                m_csLine = gCString();
        }
        const long end = m_csLine.Find(gCString(u"*/"));
        if (end < 0)
        {
            m_csLine = gCString();
            continue;
        }
        m_csLine = m_csLine.GetClipLeft(end + 2);
        m_csLine.TrimLeft(Whitespace());
        return 0;
    }
}

gCString CScriptManager::BlockName(long blockID, long opening)
{
    const long row = blockID < 0 ? 0 : blockID > 18 ? 18 : blockID;
    gCString name(opening ? u"<" : u"</");
    name += m_aScriptBlockID[row].m_pszName;
    name += u">";
    return name;
}

void CScriptManager::ReportScriptError(const gCString& message)
{
    gCString text = PathOf(m_FileState.m_pScriptFileRef);
    text += u"\n\r";
    text += ScriptStrings::Text(ScriptStrings::kErrorPlace, 0);
    text += long(m_FileState.m_CallState.m_nLineNumber);
    text += ScriptStrings::Text(ScriptStrings::kErrorPlace, 1);
    text += m_csRawLine;
    if (!message.IsEmpty())
    {
        text += u"\n\r";
        text += message;
    }
    m_fStepErrorShown = true;
    (void)gMessageBox(text,
                      ScriptStrings::Text(ScriptStrings::kErrorTitle)); // one button, no answer
    ResetStrokeTempVariables();
}

void CScriptManager::ReportUnclosedBlock()
{
    const CBlockState& block = m_FileState.m_CallState.m_CurrentBlock;
    gCString text = PathOf(m_FileState.m_pScriptFileRef);
    text += u"\n\r";
    text += ScriptStrings::Text(ScriptStrings::kUnclosedBlock, 0);
    text += block.m_nBlockID >= 0 && block.m_nBlockID < 18 ? gCString(m_aScriptBlockID[block.m_nBlockID].m_pszName)
                                                            : block.m_csName;
    text += ScriptStrings::Text(ScriptStrings::kUnclosedBlock, 1);
    text += long(block.m_nOpenLine);
    m_fStepErrorShown = true;
    (void)gMessageBox(text,
                      ScriptStrings::Text(ScriptStrings::kCancelTitle)); // one button, no answer
    ResetStrokeTempVariables();
}
