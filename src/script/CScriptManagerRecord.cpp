/*
 * Carries a recording from start to stop: it creates a temporary file under a free name, writes
 * the opening text of the script into it and moves the script state between recording, paused and
 * idle. StartRecording gets the file from InitTempRecordFile, then writes in fixed order the byte
 * order mark, the header lines, the optional startup snapshot and the opening Events tag. An open
 * m_pRecordFile marks a recording that already has this opening text, so a resumed or restored one
 * goes on without a second header. StopRecording closes the open stroke first, then saves if
 * asked, and goes idle last.
 */
#include "CScriptManager.h"

#include "CAppBase.h"
#include "CBackdropFace.h"
#include "CCanvas.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFileIO.h"
#include "gCStringTable.h"

namespace
{

// A text of the application's string table, or none without one.
gCString AppText(uint32_t id, long field)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

gCString Rule()
{
    return gCString(u"//") + gCString::GetRepeatChar(u'=', 75);
}

gCString Quoted(const gCString& text)
{
    // RemoveEscapes changes its argument in place, so it gets a copy, and the outer quotes are
    // added afterwards to stay out of its reach.
    gCString escaped = text;
    CScriptManager::RemoveEscapes(escaped);
    return gCString(u"\"") + escaped + u"\"";
}
} // namespace

// Each of the six letters takes five bits of the counter, lowest first, as an index into the 32
// characters. Counter 0 gives QKmx_AAAAAA.tmp and 33 gives QKmx_BBAAAA.tmp. The top two bits are
// not used, so names repeat after 2^30 counts.
gCString CScriptManager::TempRecordName(uint32_t counter)
{
    // No I, O, 0 or 1: nothing a reader could mistake.
    static constexpr char16_t kAlphabet[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    gCString name(u"QKmx_");
    for (int k = 0; k < 6; ++k)
        name += kAlphabet[(counter >> (5 * k)) & 31];
    name += u".tmp";
    return name;
}

// Does nothing when the record file is already open, so both StartRecording and RestoreScriptFile
// can call it without checking first.
long CScriptManager::InitTempRecordFile()
{
    if (m_pRecordFile && m_pRecordFile->IsOpen())
        return 0;
    if (!m_pTempFolder)
        if (long r = Initialise())
            return r;
    if (!m_pRecordFileRef)
    {
        // A name another recording (of this or another instance) holds is
        // never taken over: the file is made only where none stood.
        std::unique_ptr<gCFRef> ref;
        for (int attempt = 0; attempt < kTempNameAttempts && !ref; ++attempt)
        {
            // The seed moves on with each attempt, even a successful one, so a later search starts
            // at the next name. Result 18 leads to another try, while other failures end the
            // search at once.
            std::unique_ptr<gCFRef> candidate(m_pTempFolder->GetFileRef(TempRecordName(m_nTempNameSeed++)));
            if (!candidate)
                return 5;
            const long made = gCFileIO::FileCreateNew(candidate->FileReference());
            if (made == 0)
                ref = std::move(candidate);
            else if (made != 18)
                return made;
        }
        if (!ref)
            return 14;
        m_pRecordFileRef = std::move(ref);
    }
    auto file = std::make_unique<gCFile>();
    // Read and write: a painting saved meanwhile copies the recording out
    // of it.
    if (long r = file->Open(m_pRecordFileRef.get(), 0))
        return r;
    // Handed over only once open: a failed Open leaves m_pRecordFile as it was, and the next call
    // tries the same m_pRecordFileRef without making a new name.
    m_pRecordFile = std::move(file);
    return 0;
}

// Leaves the Header block open on return. StartRecording notes the position there before it writes
// the closing tag.
long CScriptManager::WriteHeaderLines()
{
    const gCString rule = Rule(), none, indent(u"    ");
    const gCString version = AppText(200, 0) + u" " + AppText(100, 0);
    const gCString lines[] = {
        rule,
        rule,
        gCString(u"//") + gCString::GetRepeatChar(u' ', 28) + u"Pigmora Script File.",
        rule,
        rule,
        none,
        none,
        rule,
        gCString(u"// Version Block - Script version and Pigmora version:"),
        rule,
        none,
        BlockName(kBlockVersion, 1),
        indent + u"Pigmora Version: " + version,
        indent + u"Pigmora Build: " + AppText(100, 1),
        indent + u"Script Version: " + gCString(1.0f),
        BlockName(kBlockVersion, 0),
        none,
        none,
        rule,
        gCString(u"// Header block - Info about the painting/person who generated this script:"),
        rule,
        none,
        BlockName(kBlockHeader, 1),
    };
    for (const gCString& line : lines)
        if (long r = WriteLine(line))
            return r;
    CProjectInfo* project = nullptr;
    // Without a project the painting's lines are left out and the header goes on.
    if (GetBackboneData(msgGetProjectInfo, static_cast<gCCmdTarget*>(this), AsValue(&project)) == 0 && project)
    {
        const gCString data[] = {
            indent + u"// === Project data",
            indent + u"Painting Name: " + Quoted(project->m_csName),
            indent + u"Painting Width: " + gCString(long(project->m_nWidth)),
            indent + u"Painting Height: " + gCString(long(project->m_nHeight)),
            indent + u"Painting DPI: " + gCString(project->m_rResolution),
        };
        for (const gCString& line : data)
            if (long r = WriteLine(line))
                return r;
    }
    // The edge map is as large as the main window's root widget.
    long width = m_Header.m_nMaskEdgeMapWidth, height = m_Header.m_nMaskEdgeMapHeight;
    // With no window or backdrop, the sizes already held in m_Header are written.
    if (CWindowBase* window = CWindowBase::AppWindow())
        if (const CBackdropFace* backdrop = window->GetBackdrop())
        {
            width = backdrop->Width();
            height = backdrop->Height();
        }
    if (long r = WriteLine(indent + u"Mask Edge Map Width: " + gCString(width)))
        return r;
    return WriteLine(indent + u"Mask Edge Map Height: " + gCString(height));
}

long CScriptManager::WriteStartupFeatures(uint32_t flags)
{
    CCanvas* canvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&canvas)); // unanswered: none
    if (!canvas)
        return 4;
    CProjectInfo* project = nullptr;
    (void)GetBackboneData(msgGetProjectInfo, static_cast<gCCmdTarget*>(this), AsValue(&project)); // none: none
    gCMemFile snapshot;
    // The snapshot is built in memory before the first line is written, so a missing canvas or a
    // failed save leaves no half-written block in the record file.
    if (long r = CQK3ProjectIO::SaveProject(canvas, project, 0, snapshot, flags))
        return r;
    const gCString rule = Rule(), none;
    const gCString opening[] = {
        rule,
        gCString(u"// Pigmora project features. Sets the startup state of the script:"),
        rule,
        none,
        BlockName(kBlockStartupFeatures, 1),
        gCString(u"    Script Startup Features: {"),
    };
    for (const gCString& line : opening)
        if (long r = WriteLine(line))
            return r;
    const long written = ScriptAddBinaryData(snapshot);
    // The data block is closed even when its data failed, so that what
    // follows does not read as data.
    const gCString closing[] = {
        gCString(u"    }    // End of Script startup feature binary data."),
        BlockName(kBlockStartupFeatures, 0),
        none,
        none,
    };
    for (const gCString& line : closing)
        if (long r = WriteLine(line))
            return r;
    // A failure of the data is returned only after the closing lines; if one of those fails too,
    // its error is returned instead.
    return written;
}

long CScriptManager::StartRecording(uint32_t flags)
{
    // A running or paused recording must not go through Reset, since it is to be continued.
    const bool resuming = m_nScriptState == kStateRecording || m_nScriptState == kStateRecordingPaused;
    if (!resuming)
        (void)Reset(); // always 0
    if (!(m_pRecordFile && m_pRecordFile->IsOpen()))
    {
        if (long r = InitTempRecordFile())
            return r;
        // The mark has to come before any text. Its error is also kept in m_nWriteError, which
        // StopRecording reports.
        if (long r = m_pRecordFile->WriteUnicodeEndianID())
            return m_nWriteError = r;
        if (long r = WriteHeaderLines())
            return r;
        // Points just before the closing Header tag. It is stored with the painting, and
        // ParseLoadBlock refuses a zero here.
        m_nAuthorBlockPos = m_pRecordFile->GetFilePos();
        const gCString none;
        for (const gCString& line : {BlockName(kBlockHeader, 0), none, none})
            if (long r = WriteLine(line))
                return r;
        // Kept for the whole recording: DescribeStrokeTool tests these flags before describing a
        // tool, and PersistScriptFile stores them.
        m_Header.m_nFeatureFlags = flags;
        if (flags)
        {
            if (long r = WriteStartupFeatures(flags))
                return r;
            // Marking the texture as recorded keeps DescribeStrokeTool from writing it again at
            // the first texture fill.
            if (flags & kFillTextureRecorded)
                m_fFillTextureRecorded = 1;
        }
        const gCString rule = Rule();
        // The Events tag stays open here; on playback EndOfFile accepts a script that ends inside
        // this block.
        for (const gCString& line : {rule, gCString(u"// Script data follows:"), rule, none, BlockName(kBlockEvents, 1)})
            if (long r = WriteLine(line))
                return r;
        m_fSavePending = 1;
        m_fRecorderStarted = 1;
    }
    // The first event's delay is its own: time before it is not recorded.
    m_nRecordedTime = 0;
    m_fRecordTimerRunning = 0;
    SetScriptState(kStateRecording);
    return 0;
}

long CScriptManager::StopRecording(long save)
{
    if (m_nScriptState != kStateRecording && m_nScriptState != kStateRecordingPaused)
        return 0;
    // A stroke still open ends here, with what waited on it.
    (void)CloseStrokeBlock(); // a failure is kept and told below
    if (save && m_pRecordFile && m_pRecordFileRef && m_fSavePending)
    {
        // Sent before the state changes, and only from a running recording; a paused one gets no
        // notice.
        if (m_nScriptState == kStateRecording)
            (void)SetBackboneData(msgStopTextEditing, static_cast<gCCmdTarget*>(this), 0); // a notice
        // Paused before saving, so when SaveScript fails the early return leaves the recording
        // paused, not idle. PrepareForUnpersistency relies on that error to keep the painting from
        // being opened over it.
        SetScriptState(kStateRecordingPaused);
        if (long r = SaveScript(nullptr))
            return r;
        // SaveScript may already have brought the state to idle, and then nothing is left to end.
        if (m_nScriptState == kStateIdle)
            return 0;
    }
    // Lines lost to a failed write are told before the recording is left
    // behind (its file stays until the next recording).
    if (m_nWriteError && !save && m_pRecordFileRef)
        ReportError(m_nWriteError, m_pRecordFileRef->FileReference());
    SetScriptState(kStateIdle);
    return 0;
}
