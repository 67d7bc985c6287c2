/*
 * Stands in for the undo manager by creating real empty scratch files and by turning protection
 * calls into counts or log entries. A scratch name is built from the temporary folder, the process
 * prefix and a counter shared by every instance, and the file is created before its name is handed
 * out. Stroke, sticker and paper calls touch atomic counters at most, while layer and document
 * events pass through one private helper that appends to a list in call order. A derived recorder
 * that overrides an event without calling the base leaves no entry in that list.
 */
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include <unistd.h>

#include "CUndoRecorder.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

// Names scratch files as the undo manager does, simply: a new empty file
// made exclusively in the private temporary folder, named from Prefix() (the
// process id in it, as tests of one program run as parallel processes
// sharing that folder). Counts how often it was asked; with m_fFail set it
// answers an empty name. Stroke protection calls, deleted stickers and
// coloured-paper records are counted, the other sticker records ignored; the
// event recorders list the calls made (name and index) in m_aEvents. Nothing
// is written; all answer 0.
class CUndoRecorderStub : public CUndoRecorder
{
public:
    // An empty name is the one sign of failure, whether asked for by the test, from the folder
    // lookup or from file creation. The stub keeps no list of the files it made and removes none
    // of them.
    gCString CreateUniqueUndoFileName() override
    {
        // Counted before the failure switch is read, so refused requests are included.
        ++m_nCalls;
        if (m_fFail)
            return gCString();
        gCFolderRef folder;
        if (gCFileIO::GetOSTemporaryFolder(&folder) != 0)
            return gCString();
        gCString base = folder.Reference();
        // The emptiness test must come first, as it keeps the index from becoming -1. A folder
        // /tmp becomes /tmp/, and one already ending in a slash stays as it is.
        if (base.IsEmpty() || base[base.GetLength() - 1] != u'/')
            base += u'/';
        // Answer 18 alone leads to another try with the next number, at most 100 in all; another
        // nonzero answer ends the loop at once.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            gCString path = base;
            // The counter is read and advanced in one atomic step, so two threads never get the
            // same number. With process id 4321 and the counter at 7 the file is stub-4321-7.tmp,
            // and the next try uses 8.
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
    // The comma operator counts first and then yields 0. All four stroke calls share one total: a
    // start, two areas and an end add 4.
    long ProtectArea(const gCRect&, CLayerNavs*) override { return ++m_nProtectCalls, 0; }
    long ProtectAreaSafe(const gCRect&, CLayerNavs*) override { return ++m_nProtectCalls, 0; }
    long EndProtect() override { return ++m_nProtectCalls, 0; }

    // --- Sticker and coloured-paper records: counted, nothing written ---
    long ProtectStickerDeleted(long, long, const CStickerInstanceVariationParam*) override
    {
        ++m_nStickerDeleted;
        return 0;
    }
    long ProtectStickerAdded(long, long, const CStickerInstanceVariationParam*) override { return 0; }
    long ProtectStickerChanged(long, long, const CStickerInstanceVariationParam*) override { return 0; }
    long ProtectStickerZOrderChanged(long, long, long, const CStickerInstanceVariationParam*) override { return 0; }
    long ProtectColouredPaperChange(const CColouredPaperInfo*, long) override
    {
        ++m_nColouredPaperChanges;
        return 0;
    }
    std::atomic<long> m_nStickerDeleted{0};
    std::atomic<long> m_nColouredPaperChanges{0};

    // --- Layer and document events ---
    struct CEvent
    {
        std::string m_sName;
        long m_nIndex = 0;
    };
    long LayerAdded(long index, long) override { return Log("LayerAdded", index); }
    long LayerAutoAdded(long index, long) override { return Log("LayerAutoAdded", index); }
    long LayerAddedComplex(CLayerBase*, long index) override
    {
        return Log("LayerAddedComplex", index);
    }
    long ProtectLayer(long index, CLayerBase*, gCProgress*) override
    {
        return Log("ProtectLayer", index);
    }
    // Only the first number is logged; the second is dropped.
    long ProtectDeletedGroup(long first, long, const gCArray<CLayerBase*>&, gCProgress*) override
    {
        return Log("ProtectDeletedGroup", first);
    }
    // The layer properties are not looked at, so the logged 0 is a filler and not an index.
    long ProtectMovedLayer(const SLayerProp&, CLayerBase*, gCProgress*) override
    {
        return Log("ProtectMovedLayer", 0);
    }
    long ProtectMergedLayer(const SLayerProp&, CLayerBase*, CLayerBase*, gCProgress*) override
    {
        return Log("ProtectMergedLayer", 0);
    }
    long ProtectCopiedLayer(const SLayerProp&, CLayerBase*, gCProgress*) override
    {
        return Log("ProtectCopiedLayer", 0);
    }
    long ProtectMergedDocument(const gCArray<CLayerBase*>&, gCProgress*) override
    {
        return Log("ProtectMergedDocument", 0);
    }
    long ProtectMergedGroup(const SLayerProp&, const gCArray<CLayerBase*>&, gCProgress*) override
    {
        return Log("ProtectMergedGroup", 0);
    }
    long ProtectTransformedLayer(long index, const CDynamicTransformInfo&, gCProgress*) override
    {
        return Log("ProtectTransformedLayer", index);
    }
    long ProtectTransformedGroup(const gCArray<CLayerBase*>&, long index,
                                 const CDynamicTransformInfo&, gCProgress*) override
    {
        return Log("ProtectTransformedGroup", index);
    }
    // Logged with -1, unlike the merged document's 0.
    long ProtectTransformedDocument(const gCArray<CLayerBase*>&, const CDynamicTransformInfo&,
                                    gCProgress*) override
    {
        return Log("ProtectTransformedDocument", -1);
    }
    long ProtectLayerExUndefined(long index, long) override
    {
        return Log("ProtectLayerExUndefined", index);
    }
    long ProtectLayerNextOpIndeterminate(long index, long) override
    {
        return Log("ProtectLayerNextOpIndeterminate", index);
    }
    long ProtectLayerData(long index, const gCArray<CLayerBase*>&) override
    {
        return Log("ProtectLayerData", index);
    }
    long ProtectHideLayer(long index, const gCArray<CLayerBase*>&) override
    {
        return Log("ProtectHideLayer", index);
    }
    long ProtectConvertLayerToPaint(long index) override
    {
        return Log("ProtectConvertLayerToPaint", index);
    }
    // The number logged here is the count of layers, not an index.
    long ProtectResizedDocument(const gCArray<CLayerBase*>& layers, const SDocResize&, gCProgress*) override
    {
        return Log("ProtectResizedDocument", layers.GetSize());
    }
    long ProtectRotatedDocument(long direction) override { return Log("ProtectRotatedDocument", direction); }

    std::vector<CEvent> m_aEvents;

    // The process id is asked for at each call, so a forked child, which inherits the counter's
    // value, still gets names of its own.
    static std::string Prefix() { return "stub-" + std::to_string(getpid()) + "-"; }

    std::atomic<long> m_nCalls{0};
    std::atomic<bool> m_fFail{false};
    std::atomic<long> m_nProtectCalls{0};

private:
    // The list is a plain vector and no lock is taken, so events must not arrive from several
    // threads at once, unlike the atomic counts.
    long Log(const char* name, long index)
    {
        m_aEvents.push_back({name, index});
        return 0;
    }

    static inline std::atomic<unsigned> m_nCounter{0};
};
