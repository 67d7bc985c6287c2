/*
 * Checks what saving, importing, exporting and the keeping of older generations do to the files on
 * disk and to the project record. PaintingSave holds a small world and a save request, and drives
 * SaveProject through success, cancel, the PSD route, failing writes and a killed process,
 * comparing file bytes before and after. PaintingGenerations uses short text files in place of
 * paintings, because its tests look at how files move and are counted. The last test exports
 * through the canvas double. The calls under test are static and take no world, so the world a
 * test has made must exist before them.
 */
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CFakeReferencePanel.h"
#include "CFileSizeLimit.h"
#include "CRandom.h"
#include "ProjectIOTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"

namespace
{
using P = CQK3ProjectIO;

// A file that cannot be opened gives an empty string, so a test that compares contents should
// first make sure that it read something.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text)
{
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file when the function returns. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Noise over half of a layer's area, so that the stored cells are large.
void PaintNoise(CLayerBase* layer, uint32_t seed)
{
    auto* paint = dynamic_cast<CLayer*>(layer);
    CPaintCellMap& map = paint->PaintCellMap();
    CPaintCellNav nav(&map, nullptr);
    uint32_t state = seed;
    for (int32_t y = 0; y < map.Height(); ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < map.Width(); ++x)
        {
            // The unsigned arithmetic wraps at 32 bits, so a seed gives the same noise on each
            // run. The state also advances for cells left unpainted, which ties the noise to the
            // position.
            state = state * 1664525u + 1013904223u;
            const bool painted = x < map.Width() / 2;
            // Called for unpainted cells as well, because the navigator has to keep step with x
            // along the row. The result can be null and is tested before use.
            CPaintCell* cell = nav.GetNext(painted ? 0 : 1);
            if (cell && painted)
            {
                // Sets the lowest alpha bit, so that no painted cell comes out with an alpha of
                // zero.
                cell->m_pxColour = CPixel(state | 0x01000000u);
                cell->m_nHeight = uint16_t(state >> 7);
                cell->m_nShine = uint8_t(state >> 3);
                cell->m_nMetal = uint8_t(state >> 11);
            }
        }
    }
}

class PaintingSave : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_World.MakeDocument(64, 64), 0);
        // The process id keeps test processes that run side by side from working on the same file.
        m_sPath = TestFolder() + "/save-" + std::to_string(getpid()) + ".ptg";
        std::remove(m_sPath.c_str());
        m_Request.m_csName = gCString(u"Saved");
        m_Request.m_refFile = gCFRef(gCString(m_sPath.c_str()));
    }
    void TearDown() override { std::remove(m_sPath.c_str()); }

    // The file holds a painting that opens, into a world of its own.
    static bool Opens(const std::string& path)
    {
        CPaintingWorld world;
        CProjectInfo request;
        request.m_refFile = gCFRef(gCString(path.c_str()));
        const long r = CQK3ProjectIO::ImportV1Project(&request);
        // A zero result is not enough: an import that reports success but leaves the project
        // without a width does not count as opened.
        return r == 0 && world.m_Project.m_nWidth > 0;
    }

    CPaintingWorld m_World;
    CProjectInfo m_Request;
    std::string m_sPath;
};

TEST_F(PaintingSave, AnEmptyNameSavesAsUntitled)
{
    m_Request.m_csName = gCString();
    ASSERT_EQ(CQK3ProjectIO::SaveProject(&m_Request), 0);
    EXPECT_TRUE(m_World.m_Project.m_csName == gCString(u"Untitled"));
    EXPECT_TRUE(Opens(m_sPath));
    EXPECT_EQ(m_World.m_Backbone.CountOf(msgAddRecentFile), 1);
}

TEST_F(PaintingSave, ACancelledDialogIsACancelAndChangesNothing)
{
    m_World.m_Project.m_csName = gCString(u"Before");
    m_World.m_Project.m_refFile = gCFRef(gCString(u"/paintings/before.ptg"));
    // Has a name but no file, so SaveProject must ask where to save, and here the question ends in
    // a cancel. The name and file set on the project above have to survive it.
    CProjectInfo request;
    request.m_csName = gCString(u"After");
    EXPECT_EQ(CQK3ProjectIO::SaveProject(&request), P::kSaveCancelled);
    EXPECT_TRUE(m_World.m_Project.m_csName == gCString(u"Before"));
    EXPECT_TRUE(m_World.m_Project.m_refFile == gCFRef(gCString(u"/paintings/before.ptg")));
}

TEST_F(PaintingSave, PsdGoesToTheRegisteredExporterAndLeavesTheProjectAlone)
{
    const std::string psd = TestFolder() + "/save.psd";
    std::remove(psd.c_str());
    CProjectInfo request;
    request.m_csName = gCString(u"Layered");
    request.m_refFile = gCFRef(gCString(psd.c_str()));
    // With no exporter registered the .psd path is answered with 10, and no empty file is left
    // behind.
    EXPECT_EQ(CQK3ProjectIO::SaveProject(&request), 10);
    EXPECT_FALSE(Exists(psd));
    // Captures nothing, so it can be stored as a plain function pointer. The value goes out low
    // byte first: 0x38, 0x42, 0x50, 0x53 spell the 8BPS that is read back below.
    P::m_pfnPsdExporter = [](gCStream& stream, CCanvasFace&, CProjectInfo&) -> long {
        return stream.WriteUint32(0x53504238);
    };
    EXPECT_EQ(CQK3ProjectIO::SaveProject(&request), P::kSavedAsPSD);
    // The pointer is static and would otherwise stay registered for tests that run later in this
    // process.
    P::m_pfnPsdExporter = nullptr;
    EXPECT_EQ(Read(psd), std::string("8BPS"));
    // The test never sets a name on this world, so finding Layered here would mean that the export
    // had been taken for a save of the project.
    EXPECT_TRUE(m_World.m_Project.m_csName == gCString(u"%%%"));
    EXPECT_FALSE(m_World.m_Project.m_refFile.IsValid());
    std::remove(psd.c_str());
}

TEST_F(PaintingSave, AFailedSaveLeavesThePreviousFileAsItWas)
{
    ASSERT_EQ(CQK3ProjectIO::SaveProject(&m_Request), 0);
    const std::string before = Read(m_sPath);
    ASSERT_FALSE(before.empty());
    // Makes the painting differ from the saved one and take more room, so that an overwritten file
    // would show and the size limit below is reached.
    PaintNoise(m_World.m_Layers.Layer(0), 7);

    // An owner that fails part way.
    CFakeReferencePanel failing;
    failing.m_nSaveResult = 5;
    m_World.m_UI.m_aReferencePanels = {&failing};
    m_Request.m_csName = gCString(u"Renamed");
    EXPECT_EQ(CQK3ProjectIO::SaveProject(&m_Request), 5);
    EXPECT_EQ(Read(m_sPath), before);
    EXPECT_TRUE(m_World.m_Project.m_csName == gCString(u"Saved"));
    // Takes the failing panel out so that the next failure can come from the disk alone, and drops
    // the pointer before the local panel is destroyed.
    m_World.m_UI.m_aReferencePanels.clear();

    // A disk whose writes start failing.
    {
        // Leaves room for the old size and 512 bytes more, so the write starts well and breaks off
        // part way. The block lifts the limit again before the checks.
        CFileSizeLimit limit(rlim_t(before.size() + 512));
        EXPECT_NE(CQK3ProjectIO::SaveProject(&m_Request), 0);
    }
    EXPECT_EQ(Read(m_sPath), before);
    EXPECT_TRUE(Opens(m_sPath));
}

TEST_F(PaintingSave, AProcessKilledWhileSavingLeavesThePreviousFile)
{
    ASSERT_EQ(CQK3ProjectIO::SaveProject(&m_Request), 0);
    const std::string before = Read(m_sPath);
    const pid_t child = fork();
    // Must hold before the kill below: a failed fork gives -1, and kill with -1 signals every
    // process this one is allowed to signal.
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // A large painting saved over the file again and again until the
        // parent kills this process.
        CPaintingWorld world;
        // Leaves by _exit so that the child runs none of the fixture's cleanup, which would delete
        // the file the parent is watching. The parent sees a normal exit and fails the test.
        if (world.MakeDocument(1024, 1024) != 0)
            _exit(2);
        // The first round paints the layer the document came with, the other two add one, which
        // makes three noisy layers with different seeds.
        for (int k = 0; k < 3; ++k)
            PaintNoise(k ? world.AddLayer(CLayerBase::kLayerPaint) : world.m_Layers.Layer(0), uint32_t(k));
        CProjectInfo request;
        request.m_csName = gCString(u"Large");
        request.m_refFile = gCFRef(gCString(m_sPath.c_str()));
        for (;;)
            (void)CQK3ProjectIO::SaveProject(&request);
    }
    // Gives the child time to get into its saves. Nothing ties the kill to a certain moment, so
    // the checks below accept more than one outcome.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that the file can no longer change while it is
    // read.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
    // Either the old file, or a later save the child completed whole.
    const std::string after = Read(m_sPath);
    if (after != before)
    {
        // The child's painting is far larger than the 64 by 64 one, so a changed file that is no
        // bigger cannot be a complete save.
        EXPECT_GT(after.size(), before.size());
    }
    EXPECT_TRUE(Opens(m_sPath));
}

class PaintingGenerations : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sBase = TestFolder() + "/gen" + std::to_string(getpid());
        Clean();
    }
    void TearDown() override { Clean(); }
    // Runs before and after each test and covers the letters A to E, one more than the tests here
    // write, since advancing can create files of its own.
    void Clean()
    {
        std::remove((m_sBase + ".ptg").c_str());
        for (char c = 'A'; c <= 'E'; ++c)
            std::remove(Generation(c).c_str());
    }
    std::string Generation(char letter) const { return m_sBase + "_Gen" + letter + ".ptg"; }
    // The record of a painting in the file at the path; records are never
    // copied whole.
    static void Aim(CProjectInfo& project, const std::string& path)
    {
        project.m_refFile = gCFRef(gCString(path.c_str()));
    }

    std::string m_sBase;
};

TEST_F(PaintingGenerations, AdvancingShiftsEveryGenerationAndDropsTheOldest)
{
    // Each file's text names the place it started from, so a look at the contents afterwards shows
    // where it went.
    Write(m_sBase + ".ptg", "now");
    Write(Generation('A'), "a");
    Write(Generation('B'), "b");
    Write(Generation('C'), "c");
    CProjectInfo project;
    Aim(project, m_sBase + ".ptg");
    // Keeping three generations moves now to A, a to B and b to C; the old c is dropped and no D
    // appears. The painting's own file is moved, not copied, so its path is free afterwards.
    EXPECT_EQ(CQK3ProjectIO::GenerationalAdvance(&project, 3), 0);
    EXPECT_FALSE(Exists(m_sBase + ".ptg"));
    EXPECT_EQ(Read(Generation('A')), "now");
    EXPECT_EQ(Read(Generation('B')), "a");
    EXPECT_EQ(Read(Generation('C')), "b");
    EXPECT_FALSE(Exists(Generation('D')));

    Write(m_sBase + ".ptg", "later");
    // With a single generation to keep, the new file replaces A and the chain beyond it is left
    // alone: B still holds a.
    EXPECT_EQ(CQK3ProjectIO::GenerationalAdvance(&project, 1), 0);
    EXPECT_EQ(Read(Generation('A')), "later");
    EXPECT_EQ(Read(Generation('B')), "a");
    // Nothing to keep, or no file yet: nothing done.
    EXPECT_EQ(CQK3ProjectIO::GenerationalAdvance(&project, 0), 0);
    // The advance before last moved the painting's file away, so there is nothing to shift and A
    // must keep its text.
    EXPECT_EQ(CQK3ProjectIO::GenerationalAdvance(&project, 2), 0);
    EXPECT_EQ(Read(Generation('A')), "later");
    EXPECT_EQ(CQK3ProjectIO::GenerationalLoadGeneration(&project), 10);
}

TEST_F(PaintingGenerations, CountingFromAGenerationCountsItsBasesUnbrokenRun)
{
    Write(m_sBase + ".ptg", "now");
    Write(Generation('A'), "a");
    Write(Generation('B'), "b");
    // C is missing, so the run from A ends at B and D is not counted: the expected result is 2.
    Write(Generation('D'), "d");
    // The same count must come from the base file, from a generation in the middle, and from a
    // name with the suffix in lower case that was not written under that spelling.
    for (const std::string& path : {m_sBase + ".ptg", Generation('B'), m_sBase + "_gena.ptg"})
    {
        CProjectInfo project;
        Aim(project, path);
        // Differs from the expected count of 2, so a count stored in the wrong field would be
        // noticed.
        project.m_nUnits = 3;
        EXPECT_EQ(CQK3ProjectIO::GenerationalGetAvailableCount(&project), 0);
        EXPECT_EQ(project.m_nGenerationCount, 2) << path;
        // The unit keeps its own field.
        EXPECT_EQ(project.m_nUnits, 3);
    }
}
} // namespace

namespace
{
TEST(PaintingExport, TheCompositeGoesToTheTargetAndAFailureLeavesNoFile)
{
    CPaintingWorld world;
    const std::string path = TestFolder() + "/export-" + std::to_string(getpid()) + ".png";
    std::remove(path.c_str());
    gCFRef target(gCString(path.c_str()));
    // Makes the canvas double fail; ExportImage has to pass the 16 on and leave nothing at the
    // target path.
    world.m_Canvas.m_nExportResult = 16;
    EXPECT_EQ(CQK3ProjectIO::ExportImage(&world.m_Canvas, &target), 16);
    EXPECT_FALSE(Exists(path));
    world.m_Canvas.m_nExportResult = 0;
    EXPECT_EQ(CQK3ProjectIO::ExportImage(&world.m_Canvas, &target), 0);
    EXPECT_TRUE(Exists(path));
    // The failed attempt is recorded too, so index 1 below is the successful export, whose type
    // must be the one the target file reports.
    ASSERT_EQ(world.m_Canvas.m_aExports.size(), 2u);
    EXPECT_EQ(world.m_Canvas.m_aExports[1], target.FenwixWriteType());
    // Without a target the user is asked; a cancel is no failure.
    EXPECT_EQ(CQK3ProjectIO::ExportImage(&world.m_Canvas, nullptr), 0);
    // Still two, so the cancelled request never reached the canvas. Unlike SaveProject, which has
    // a code for a cancel, ExportImage answers it with 0.
    EXPECT_EQ(world.m_Canvas.m_aExports.size(), 2u);
    std::remove(path.c_str());
}
} // namespace
