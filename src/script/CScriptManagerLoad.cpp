/*
 * Loads a script: it picks the file, resets the player, reads the version and header blocks and,
 * if asked, starts playing. The header reader works on m_csLine, from whose front each step
 * removes what it has used, and fetches a new line once it is empty. ProcessVersion and
 * ProcessHeader handle the lines inside a block and steer the reader by their codes: 2 goes on, 0
 * leaves the block, and most others become a reported error. Results gather in m_Header.
 * Afterwards the file is rewound, so that playback starts from the beginning.
 */
#include "CScriptManager.h"

#include "CAppBase.h"
#include "CProjectInfo.h"
#include "CQK3FileLocationManager.h"
#include "CQK3UIManagerFace.h"
#include "CStartupUIManager.h"
#include "MessageIds.h"
#include "ScriptStrings.h"
#include "ScriptText.h"
#include "gCFileIO.h"
#include "gCStringTable.h"

using ScriptText::Blanks;
using ScriptText::Drop;
using ScriptText::StartsWith;

namespace
{
// Lets ".abc" and "abc" compare as equal. The text is taken by value, so the caller's string keeps
// its dot.
gCString WithoutDot(gCString text)
{
    text.TrimLeft(u'.');
    return text;
}

// Takes the key off the front of the line with the blanks after it.
bool TakeKey(gCString& line, const char16_t* key)
{
    // A line that does not begin with the key is left untouched, so callers can try one key after
    // another on the same line.
    if (!StartsWith(line, key))
        return false;
    Drop(line, gCString(key).GetLength());
    return true;
}
} // namespace

// The file is asked for through the startup UI module. If that module or its location manager is
// not there, the answer is 24 and `file` is not changed.
long CScriptManager::ChooseScriptToLoad(gCFRef& file)
{
    auto* ui = dynamic_cast<CStartupUIManager*>(gCCmdTarget::m_pUIModule);
    CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
    if (!locations)
        return 24;
    return locations->GetFileReferenceForID(CQK3FileLocationManager::kScripts, 1, &file, gCString(), 0);
}

long CScriptManager::LoadScript(long playNow, long waitForClick, const gCFRef* file)
{
    m_fRealTime = 0;
    // A script in progress goes idle before the new one is chosen, so it stays idle even when the
    // choice fails.
    if (m_nScriptState != kStateIdle)
        SetScriptState(kStateIdle);
    // The caller's reference is copied before Reset and not read afterwards, so it may even be the
    // one held in m_FileState.
    gCFRef chosen;
    if (file)
        chosen = *file;
    else if (long r = ChooseScriptToLoad(chosen))
        return r; // the script loaded before stays
    (void)Reset(); // always 0
    m_FileState.m_pScriptFileRef = std::make_unique<gCFRef>(chosen);
    SetScriptState(kStateLoaded);
    if (long r = ReadScriptHeaderInfo())
        return r;
    if (playNow)
    {
        if (long r = Play(1))
            return r;
        // Play has to come first, since this pauses a script that is already playing. Without
        // playNow, waitForClick has no effect.
        if (waitForClick)
        {
            // The first step waits for the painter's click on the canvas,
            // and the painter is told so.
            PauseForMouseClick();
            if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
                (void)ui->DoTooltip(
                    ScriptStrings::Text(ScriptStrings::kClickToStart)); // a tip, nothing more
        }
    }
    return 0;
}

long CScriptManager::IsObjectValid(const gCFRef& file)
{
    gCFRef probe = file;
    if (!probe.IsValid() || !gCFileIO::Verify(probe))
        return 0;
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    const gCString extension = WithoutDot(table ? table->GetString(kScriptExtensionText, 0) : gCString());
    // Without this test a file that has no extension would match an empty one. If the extension is
    // unknown, no file is accepted.
    if (extension.IsEmpty())
        return 0;
    return gCString::CompareStringsNoCase(WithoutDot(probe.TypeString()), extension) == 0 ? 1 : 0;
}

// Looks for the version and header blocks and fills m_Header from them. With no script chosen
// there is nothing to read and the result is 0.
long CScriptManager::ReadScriptHeaderInfo()
{
    if (!m_FileState.m_pScriptFileRef)
        return 0;
    if (long r = OpenScriptFile())
        return r;
    (void)Rewind(); // only while playing: nothing here
    gCFile& file = *m_FileState.m_pScriptFile;
    bool versionRead = false, headerRead = false;
    long result = 0;
    // Clears what an earlier reading left over, which would otherwise be parsed as the start of
    // this file.
    m_csLine = gCString();
    // Whatever ends the reading, the file starts again from its beginning,
    // and the scales the header set last only while it was read.
    const auto finish = [this, &file](long code)
    {
        (void)file.Rewind(); // the next read reports a failure
        // Reading can stop inside the data of the preview image. The block id is put back so that
        // the next line is not taken for more of it.
        SetCurrentBlockID(kBlockNeutral);
        m_nPendingWait = 0;
        ResetPlaybackHelpers();
        return code;
    };

    // The lines of one block up to its closing tag: 0 with `counted` set
    // when it closed, 0 without when a handler ended it; a code.
    const auto readBlock = [this](long id, bool& counted) -> long
    {
        const gCString close = BlockName(id, 0);
        for (;;)
        {
            if (m_csLine.IsEmpty())
            {
                if (long r = ReadLine())
                    return r;
                m_csLine.TrimLeft(Blanks());
                continue;
            }
            if (StartsWith(m_csLine, u"//"))
            {
                m_csLine = gCString();
                continue;
            }
            if (StartsWith(m_csLine, u"/*"))
            {
                Drop(m_csLine, 2);
                if (long r = SkipCommentBlock())
                    return r;
                continue;
            }
            if (m_csLine.GetLeft(close.GetLength()) == close)
            {
                // Only the tag is removed. The rest of the line stays in m_csLine, so the next
                // block may open on the same line.
                Drop(m_csLine, close.GetLength());
                counted = true;
                return 0;
            }
            const long r = id == kBlockVersion ? ProcessVersion() : ProcessHeader();
            // Both codes mean carry on with whatever is now in m_csLine. A 0 leaves the block with
            // `counted` still false, and other codes are reported and turned into 4: a 16 from
            // ProcessHeader reaches the caller as 4.
            if (r == 2 || r == 4)
                continue;
            if (r == 0)
                return 0;
            ReportScriptError(gCString());
            return 4;
        }
    };

    // The two blocks may come in either order. If one is absent, the search runs on to the end of
    // the script.
    while (!(versionRead && headerRead))
    {
        if (m_csLine.IsEmpty())
        {
            // With a length of 100, a line start of 96 is still read and 97 ends the search.
            if (m_nLineStartPos > file.Length() - 4)
                break;
            const long r = ReadLine();
            // Between blocks a 4 from ReadLine just ends the search. Inside a block the same code
            // is passed on as a failure, because the block never closed.
            if (r == 4)
                break;
            if (r)
                return finish(r);
            m_csLine.TrimLeft(Blanks());
            continue;
        }
        if (StartsWith(m_csLine, u"//"))
        {
            m_csLine = gCString();
            continue;
        }
        if (StartsWith(m_csLine, u"/*"))
        {
            Drop(m_csLine, 2);
            if (long r = SkipCommentBlock())
                return finish(r);
            continue;
        }
        long id = kBlockNeutral;
        for (long candidate : {long(kBlockVersion), long(kBlockHeader)})
        {
            const gCString open = BlockName(candidate, 1);
            if (m_csLine.GetLeft(open.GetLength()) == open)
            {
                id = candidate;
                Drop(m_csLine, open.GetLength());
                break;
            }
        }
        // Anything outside the two blocks, commands included, is dropped a line at a time.
        if (id == kBlockNeutral)
        {
            m_csLine = gCString();
            continue;
        }
        bool counted = false;
        if (long r = readBlock(id, counted))
            return finish(r);
        // A block that a handler ended early does not count, so the loop goes on looking for
        // another of its kind.
        if (counted)
            (id == kBlockVersion ? versionRead : headerRead) = true;
    }
    // Running out of lines before both blocks are found is no error: the result is still 0.
    return finish(result);
}

// Matches the line against the keys and stores the rest of it, trimmed, in the matching field. The
// value runs to the end of the line, so the closing tag has to stand on a later one. Lines with
// other keys are dropped.
long CScriptManager::ProcessVersion()
{
    struct SKey
    {
        const char16_t* m_pszKey;
        gCString CScriptHeaderInfo::* m_pField;
    };
    static const SKey kKeys[] = {{u"Pigmora Version:", &CScriptHeaderInfo::m_csAppVersion},
                                 {u"Pigmora Build:", &CScriptHeaderInfo::m_csAppBuild},
                                 {u"Script Version:", &CScriptHeaderInfo::m_csScriptVersion}};
    for (const SKey& key : kKeys)
        if (TakeKey(m_csLine, key.m_pszKey))
        {
            gCString& field = m_Header.*key.m_pField;
            field = m_csLine;
            field.Trim(Blanks());
            break;
        }
    m_csLine = gCString();
    return 2;
}

// Handles one header line: sizes first, then resolution, texts, flags and the preview image. A
// line that matches no key is either image data, when such a block is open, or dropped.
long CScriptManager::ProcessHeader()
{
    struct SText
    {
        const char16_t* m_pszKey;
        gCString CScriptHeaderInfo::* m_pField;
    };
    // Names and the comment are shown as they stand; nothing opens them as
    // files.
    static const SText kTexts[] = {{u"Painting Name:", &CScriptHeaderInfo::m_csPaintingName},
                                   {u"Author Name:", &CScriptHeaderInfo::m_csAuthorName},
                                   {u"Script Name:", &CScriptHeaderInfo::m_csScriptName},
                                   {u"Comment:", &CScriptHeaderInfo::m_csComment},
                                   {u"Script Type:", &CScriptHeaderInfo::m_csScriptType}};
    struct SWhole
    {
        const char16_t* m_pszKey;
        int32_t CScriptHeaderInfo::* m_pField;
        // 1 horizontal, 2 vertical: the global scale follows.
        int m_nScale;
    };
    static const SWhole kWholes[] = {{u"Painting Width:", &CScriptHeaderInfo::m_nPaintingWidth, 1},
                                     {u"Painting Height:", &CScriptHeaderInfo::m_nPaintingHeight, 2},
                                     {u"Mask Edge Map Width:", &CScriptHeaderInfo::m_nMaskEdgeMapWidth, 0},
                                     {u"Mask Edge Map Height:", &CScriptHeaderInfo::m_nMaskEdgeMapHeight, 0}};

    long result = 0;
    bool handled = false;
    for (size_t k = 0; !handled && k < std::size(kWholes); ++k)
    {
        const SWhole& key = kWholes[k];
        if (!TakeKey(m_csLine, key.m_pszKey))
            continue;
        handled = true;
        // The value is read into a copy, so a number that cannot be read leaves the header field
        // as it was.
        long value = m_Header.*key.m_pField;
        result = ExtractInt(value, m_csLine, 0);
        if (result)
            break;
        m_Header.*key.m_pField = int32_t(value);
        // Scaling is off when the low 16 flag bits are all set, as in 0x1FFFF. The flags are
        // tested as they stand at this moment, so a flags line affects only the size lines after
        // it.
        if (key.m_nScale && m_fScaleToPainting && (m_Header.m_nFeatureFlags & 0xFFFF) != 0xFFFF)
        {
            CProjectInfo* painting = nullptr;
            // A recorded size that is not positive would divide by zero:
            // that direction then plays unscaled.
            if (GetBackboneData(msgGetProjectInfo, static_cast<gCCmdTarget*>(this), AsValue(&painting)) == 0 &&
                painting && value > 0)
            {
                // With a painting 800 wide and a recorded width of 400 the scale is 2, so recorded
                // distances double. Height is worked out separately and may give another factor.
                if (key.m_nScale == 1)
                    CTransformState::rGlobalScaleX = float(painting->m_nWidth) / float(value);
                else
                    CTransformState::rGlobalScaleY = float(painting->m_nHeight) / float(value);
            }
        }
    }
    if (!handled && TakeKey(m_csLine, u"Painting DPI:"))
    {
        handled = true;
        result = ExtractReal(m_Header.m_rPaintingDPI, m_csLine, 0);
    }
    for (size_t k = 0; !handled && k < std::size(kTexts); ++k)
        if (TakeKey(m_csLine, kTexts[k].m_pszKey))
        {
            handled = true;
            result = ExtractString(m_Header.*kTexts[k].m_pField, m_csLine, 0);
        }
    if (!handled && TakeKey(m_csLine, u"Script Feature Flags:"))
    {
        handled = true;
        result = ExtractInt(m_Header.m_nFeatureFlags, m_csLine, 0);
    }
    if (!handled && TakeKey(m_csLine, u"Preview Image:"))
    {
        // The brace must follow on the same line. What comes after it stays in m_csLine, and later
        // calls reach the binary data branch at the end of this method.
        if (m_csLine.IsEmpty() || m_csLine[0] != u'{')
            return 16;
        Drop(m_csLine, 1);
        if (long r = m_FileState.m_CallState.PushBlock(gCString()))
            return r;
        m_FileState.m_CallState.m_CurrentBlock.m_nOpenLine = m_FileState.m_CallState.m_nLineNumber;
        if (long r = PrepareBinaryCommand(gCString(u"Preview Image")))
            return r;
        return 2;
    }
    if (handled)
    {
        if (result)
            return result;
        m_csLine = gCString();
        return 2;
    }
    if (CurrentBlockID() == kBlockBinaryData)
    {
        // The line has at least one character here, because the reader fetches a new one before it
        // calls a handler with an empty line.
        if (m_csLine[0] == u'}')
        {
            Drop(m_csLine, 1);
            const long r = ProcessBinaryCommand();
            // A 0 would make the reader leave the header block, so the successful end of the image
            // is turned into 2 and the remaining header lines are still read.
            return r ? r : 2;
        }
        return ProcessBinaryCommandData();
    }
    m_csLine = gCString();
    return 2;
}
