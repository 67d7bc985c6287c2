/*
 * Keeps numbered interface states as files in the preferences folder and hands out temporary files
 * with reserved names. The state methods all build the file name through StateFileName, so one
 * number leads to one file. SaveState creates the folder, while HasSavedState and WipeState go
 * through StateFolder, which only reports whether it is there. Temporary names come from a seed
 * that the application object keeps between calls.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "CNativePath.h"
#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "CTimer.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFileIO.h"

namespace
{
constexpr long kLastState = 99;
constexpr int kTempNameTries = 100;

long ClampState(long number)
{
    return number < 0 ? 0 : number > kLastState ? kLastState : number;
}
} // namespace

gCString CVTLApp::StateFileName(long number) const
{
    gCString name;
    // A number outside 0 to 99 is pulled to the nearer end: 7 gives "Pigmora007" and 150 gives
    // "Pigmora099".
    name.Format(u"Pigmora%03ld", ClampState(number));
    const gCString suffix = AppString(206);
    if (!IsMissingText(suffix))
        name += suffix;
    return name;
}

long CVTLApp::SaveState(long number)
{
    if (!UIManager())
        return 8;
    gCFolderRef folder;
    if (long r = CQK3FileLocationManager::GetPigmoraPrefsFolder(folder))
        return r;
    if (long r = folder.Create())
        return r;
    gCFRef ref;
    if (long r = folder.GetFileRef(StateFileName(number), ref))
        return r;
    return UIManager()->WritePersistency(ref, 0);
}

long CVTLApp::RestoreState(long number)
{
    if (!UIManager())
        return 8;
    if (long r = UIManager()->ReadPersistency(StateFileName(number)))
        return r;
    // The tool is announced only after the state file has been read, so a failed read sends the
    // backbone nothing.
    const int64_t tool = UIManager()->CurrentToolType();
    if (long r = SetBackboneData(msgSelectTool, this, tool))
        return r;
    return SetBackboneData(msgToolSettingsChanged, nullptr, 0);
}

long CVTLApp::StateFolder(gCFolderRef& folder)
{
    if (long r = CQK3FileLocationManager::GetPigmoraPrefsFolder(folder))
        return r;
    return folder.Exists() ? 0 : 9;
}

long CVTLApp::HasSavedState(long number)
{
    gCFolderRef folder;
    // Numbers out of range are refused here, not clamped; otherwise asking for 150 would answer
    // for state 99.
    if (number < 0 || number > kLastState || StateFolder(folder))
        return 0;
    gCFRef ref;
    return !folder.GetFileRef(StateFileName(number), ref) && ref.Exists() ? 1 : 0;
}

void CVTLApp::WipeState(long number)
{
    gCFolderRef folder;
    if (StateFolder(folder))
        return;
    // A negative number wipes all states from 0 to 99; one above 99 wipes state 99 alone.
    const long first = number < 0 ? 0 : ClampState(number);
    const long last = number < 0 ? kLastState : first;
    for (long n = first; n <= last; ++n)
    {
        gCFRef ref;
        if (!folder.GetFileRef(StateFileName(n), ref) && ref.Exists())
            (void)gCFileIO::FileDelete(folder, StateFileName(n));
    }
}

gCString CVTLApp::TempNameLetters(uint32_t seed)
{
    // Each of the 32 symbols takes five bits, lowest bits first, so seed 33 gives "BBAAAA". The
    // mask keeps the index off the terminating zero.
    static constexpr char16_t kAlphabet[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    gCString letters;
    for (int k = 0; k < 6; ++k)
        letters += kAlphabet[(seed >> (5 * k)) & 31];
    return letters;
}

long CVTLApp::CreateTempFileRef(gCFRef& ref, const gCString& base)
{
    if (m_frTempFolder.Reference().IsEmpty() || !m_frTempFolder.Exists())
        return 8;
    if (!m_fSeeded)
    {
        m_nFilePrefixSeed = uint32_t(CTimer::MilliSeconds()) * 97u;
        m_fSeeded = true;
    }
    // The seed advances with each try, so a name already taken is followed by a different one.
    // Other errors end the loop at once, and ref is set only on success.
    for (int attempt = 0; attempt < kTempNameTries; ++attempt)
    {
        gCString name = base;
        name += u'_';
        name += TempNameLetters(m_nFilePrefixSeed++);
        name += u".tmp";
        gCFRef candidate;
        if (m_frTempFolder.GetFileRef(name, candidate))
            return 6;
        // Creating the file exclusively reserves the name: nobody else can
        // take it between this call and the caller's opening.
        const int fd = ::open(CNativePath::FromString(candidate.Reference()).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            ref = candidate;
            return 0;
        }
        if (errno != EEXIST)
            return 14;
    }
    return 18;
}

void CVTLApp::DeleteTempFileReference(gCFRef& ref)
{
    gCFolderRef parent;
    // A file is deleted only when its parent's reference equals the temporary folder's; one lying
    // elsewhere is left alone.
    if (m_frTempFolder.Reference().IsEmpty() || ref.GetParentDirectory(parent) ||
        parent.Reference() != m_frTempFolder.Reference())
        return;
    (void)gCFileIO::FileDelete(m_frTempFolder, ref.FullName());
}
