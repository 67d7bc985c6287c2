#pragma once
#include <atomic>
#include <string>

#include <unistd.h>

#include "CUndoRecorder.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

// Names scratch files as the undo manager does, simply: a new empty file
// made exclusively in the private temporary folder, named from Prefix() (the
// process id in it, as tests of one program run as parallel processes
// sharing that folder). Counts how often it was asked; with m_fFail set it
// answers an empty name. Stroke protection calls and the records it is
// asked for are counted, not written.
class CUndoRecorderStub : public CUndoRecorder
{
public:
    gCString CreateUniqueUndoFileName() override
    {
        ++m_nCalls;
        if (m_fFail)
            return gCString();
        gCFolderRef folder;
        if (gCFileIO::GetOSTemporaryFolder(&folder) != 0)
            return gCString();
        gCString base = folder.Reference();
        if (base.IsEmpty() || base[base.GetLength() - 1] != u'/')
            base += u'/';
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            gCString path = base;
            path += gCString((Prefix() + std::to_string(m_nCounter++) + ".tmp").c_str());
            const long made = gCFileIO::FileCreateNew(path);
            if (made == 0)
                return path;
            if (made != 18)
                break;
        }
        return gCString();
    }

    // --- Stroke-area protection: counted, nothing saved ---
    void StartProtect(long, long, long) override { ++m_nProtectCalls; }
    long ProtectArea(const gCRect&, CLayerNavs*) override { return ++m_nProtectCalls, 0; }
    long ProtectAreaSafe(const gCRect&, CLayerNavs*) override { return ++m_nProtectCalls, 0; }
    long EndProtect() override { return ++m_nProtectCalls, 0; }

    // --- Sticker and coloured-paper records: counted, nothing written ---
    long ProtectStickerDeleted(long, long, const CStickerInstance*) override
    {
        ++m_nStickerDeleted;
        return 0;
    }
    long ProtectColouredPaperChange(const CColouredPaperInfo*, long) override
    {
        ++m_nColouredPaperChanges;
        return 0;
    }
    std::atomic<long> m_nStickerDeleted{0};
    std::atomic<long> m_nColouredPaperChanges{0};

    static std::string Prefix() { return "stub-" + std::to_string(getpid()) + "-"; }

    std::atomic<long> m_nCalls{0};
    std::atomic<bool> m_fFail{false};
    std::atomic<long> m_nProtectCalls{0};

private:
    static inline std::atomic<unsigned> m_nCounter{0};
};
