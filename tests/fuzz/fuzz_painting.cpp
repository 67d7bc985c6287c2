// Painting files from outside, opened as the open command opens them (the
// header, the current block reader and the first generation's importer) and
// read from a memory stream as scrap references read theirs, into a document
// held by the tests' doubles. Documents wider or taller than 512 cells are
// refused, so that a tiny input cannot ask for gigabytes of paint; the open
// command reads a painting into a document of its own before the doubles
// see it, and there the process answers as a machine with room for no more
// than a 512 x 512 document.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "CAlertService.h"
#include "CHeadlessAlertService.h"
#include "CLayerManager.h"
#include "CPaintingWorld.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CRawImageCodec.h"
#include "CScopedService.h"
#include "FuzzTempFolder.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCMemory.h"
#include "gCMemFile.h"

namespace
{
constexpr int32_t kLargestSide = 512;

// Refuses large documents, hands every other request to the canvas.
class CSizeGate : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCreateProject)
            if (const auto* project = reinterpret_cast<const CProjectInfo*>(value))
                if (project->m_nWidth > kLargestSide || project->m_nHeight > kLargestSide)
                    return 5;
        return m_pCanvas->ProcessData(id, data, value, flag);
    }
    gCCmdTarget* m_pCanvas = nullptr;
};

int64_t RoomForTheLargestDocument()
{
    return int64_t(CLayerManager::DocumentBytes(kLargestSide, kLargestSide, 1));
}

struct SWorld : CPaintingDoubles
{
    SWorld()
    {
        m_Gate.m_pCanvas = &m_Canvas;
        m_Backbone.m_pForward = &m_Gate;
    }
    CSizeGate m_Gate;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CRawImageCodec codec;
    static const bool budget = (gCMemory::m_pAvailableBytesProc = &RoomForTheLargestDocument, true);
    (void)budget;
    // The reader reports what it refuses. The alerts of each input are
    // dropped with it: kept, every refusal would be memory the fuzzer
    // counts as not freed, and it scans the whole heap for leaks after
    // each such input.
    static CHeadlessAlertService alerts;
    static CScopedService<CAlertService> installAlerts{&alerts};
    struct SClearAlerts
    {
        ~SClearAlerts() { alerts.Clear(); }
    } clearAlerts;
    // The file the importer opens, removed at exit: the folder may be the
    // machine's memory.
    static const struct SInputFile
    {
        ~SInputFile() { std::remove(path.c_str()); }
        const std::string path = FuzzTempFolder() + "/fuzz-painting-" + std::to_string(getpid()) + ".ptg";
    } input;
    const std::string& path = input.path;
    {
        SWorld world;
        gCMemFile file;
        if (size && file.WriteBlock(data, int64_t(size)) != 0)
            return 0;
        (void)file.Rewind();
        (void)CQK3ProjectIO::LoadProject(file, file.Length(), 0.5f, &world.m_Project, &world.m_Canvas); // refusals are fine
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (written)
    {
        SWorld world;
        CProjectInfo request;
        request.m_refFile = gCFRef(gCString(path.c_str()));
        (void)CQK3ProjectIO::ImportV1Project(&request); // refusals are fine
    }
    return 0;
}
