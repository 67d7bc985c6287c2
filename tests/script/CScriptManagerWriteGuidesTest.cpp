#include <gtest/gtest.h>

#include <cstring>

#include "CFakeFrisketWidget.h"
#include "CFakeReferenceManager.h"
#include "CFakeReferencePanel.h"
#include "RecordedCommandTestSupport.h"
#include "gCMemFile.h"

namespace
{
// A stencil of the kind, mode and placement the test gives.
class CTypedStencil : public CFakeFrisketWidget
{
public:
    // The ID goes into the placement as well as the base class, so both agree. The members are
    // public so that a test can alter a stencil between two commands.
    CTypedStencil(uint32_t id, long type) : CFakeFrisketWidget(id), m_nType(type)
    {
        m_Placement.m_nUniqueID = id;
        m_Placement.m_ptOrigin = gCRPoint(-20.5f, 10.0f);
        m_Placement.m_rScale = 1.5f;
        m_Placement.m_rRotation = 0.25f;
        m_Placement.m_ptPin = gCRPoint(3.0f, -4.0f);
    }
    long Type() const override { return m_nType; }
    SFrisketPlacement Placement() const override { return m_Placement; }
    long m_nType;
    SFrisketPlacement m_Placement;
};

// The reference panels the interface holds, in its list's order.
class CListedReferences : public CFakeReferenceManager
{
public:
    // Finds a panel by its address, not its contents. The position in the list is the number a
    // recording uses for it, and -1 stands for a panel that is not listed.
    long ReferenceIndex(const CQK3ReferencePanelFace* panel) const override
    {
        for (size_t k = 0; k < m_aPanels.size(); ++k)
            if (m_aPanels[k] == panel)
                return long(k);
        return -1;
    }
    std::vector<const CQK3ReferencePanelFace*> m_aPanels;
};

// The length comes from strlen, so the terminating zero is not written and the bytes must not
// contain one.
void Fill(gCMemFile& file, const char* bytes)
{
    EXPECT_EQ(file.WriteBlock(bytes, int64_t(std::strlen(bytes))), 0);
}

// The interface belongs to the base class and so outlives m_References. The destructor takes the
// pointer out before that member goes, which leaves the base nothing stale to follow.
class ScriptWriteGuidesTest : public RecordedCommandTest
{
protected:
    ScriptWriteGuidesTest() { m_UI.m_pReferences = &m_References; }
    ~ScriptWriteGuidesTest() override { m_UI.m_pReferences = nullptr; }
    CListedReferences m_References;
};

// Every writer of guide commands as one recording: a change of format
// shows as a difference from the file.
TEST_F(ScriptWriteGuidesTest, TheGuideLinesAreWrittenAsTheFileHoldsThem)
{
    Start();
    gCMemFile tracing;
    Fill(tracing, "PNGDATA");
    EXPECT_EQ(m_Manager.ScriptLoadTracingImage(tracing), 0);
    // Placed at 1.5 with its centre 10.5 right of and 3 above the canvas
    // centre: the tracing manager rounds half away from zero.
    EXPECT_EQ(m_Manager.ScriptTracingXForm(gCPoint(11, -3), 1.5f), 0);
    gCMemFile reference;
    Fill(reference, "REF");
    EXPECT_EQ(m_Manager.ScriptLoadRefImage(2, &reference), 0);
    EXPECT_EQ(m_Manager.ScriptRemoveRefImage(-1), 0);
    EXPECT_EQ(m_Manager.ScriptRemoveRefImage(2), 0);
    EXPECT_EQ(m_Manager.ScriptShowRefImage(-1, 0), 0);
    EXPECT_EQ(m_Manager.ScriptShowRefImage(1, 1), 0);
    EXPECT_EQ(m_Manager.ScriptChangeRefImage(1, gCRPoint(0.25f, 0.75f), gCRPoint(320.0f, 240.0f), 1.5f, 0.125f,
                                             gCRPoint(-12.5f, 4.0f)),
              0);
    CFakeReferencePanel first, second;
    // The second panel has index 1 in this list, so an index other than 0 reaches the recording.
    // Swapping the two would change the text.
    m_References.m_aPanels = {&first, &second};
    // The first call passes this pair and the next a real point, with all else equal, so the
    // recording shows how each is written.
    const gCPoint unset(-1000000, -1000000);
    EXPECT_EQ(m_Manager.ScriptCloneSourceChange(gCPoint(15, 25), unset, &second, 1), 0);
    EXPECT_EQ(m_Manager.ScriptCloneSourceChange(gCPoint(15, 25), gCPoint(100, 200), &second, 1), 0);
    EXPECT_EQ(m_Manager.ScriptCloneSourceChange(gCPoint(15, 25), gCPoint(100, 200), nullptr, 0), 0);

    // Type 1 is added without image data and type 0 with it, which puts both forms of the command
    // into the recording.
    CTypedStencil ruler(7, 1);
    EXPECT_EQ(m_Manager.ScriptFrisketAdded(&ruler, nullptr), 0);
    CTypedStencil mask(8, 0);
    mask.m_Placement.m_nMode = 1;
    gCMemFile maskImage;
    Fill(maskImage, "MASKBYTES");
    EXPECT_EQ(m_Manager.ScriptFrisketAdded(&mask, &maskImage), 0);
    CTypedStencil odd(9, 5); // a kind and a mode outside the tables
    odd.m_Placement.m_nMode = 4;
    EXPECT_EQ(m_Manager.ScriptFrisketAdded(&odd, nullptr), 0);
    EXPECT_EQ(m_Manager.ScriptShowFrisket(8, 0), 0);
    EXPECT_EQ(m_Manager.ScriptRemoveFrisket(7), 0);
    // Changed only after the stencil was added, so these values can appear only in the transform
    // line that follows.
    mask.m_Placement.m_fFlipX = 1;
    mask.m_Placement.m_nMode = 2;
    mask.m_Placement.m_rAspect = 0.5f;
    mask.m_Placement.m_nUnit01 = 2;
    mask.m_Placement.m_nUnit23 = 3;
    EXPECT_EQ(m_Manager.ScriptFrisketXForm(&mask, mask.m_Placement), 0);
    ExpectGolden("recorded-guide-commands.txt");
}

// A stencil of type -1, a null stencil and a null image are refused with 6. Changing reference
// image -1 differs: it returns 0 and yet writes nothing.
TEST_F(ScriptWriteGuidesTest, NothingIsWrittenForWhatWasNotMadeOrIsNotListed)
{
    Start();
    CTypedStencil none(3, -1);
    EXPECT_EQ(m_Manager.ScriptFrisketAdded(&none, nullptr), 6);
    EXPECT_EQ(m_Manager.ScriptFrisketAdded(nullptr, nullptr), 6);
    EXPECT_EQ(m_Manager.ScriptLoadRefImage(0, nullptr), 6);
    EXPECT_EQ(m_Manager.ScriptChangeRefImage(-1, gCRPoint(), gCRPoint(), 1.0f, 0.0f, gCRPoint()), 0);
    EXPECT_TRUE(Events().empty());
    // A panel the list does not hold, or no reference manager: -1.
    CFakeReferencePanel gone;
    // Here the line is still written, in contrast to the cases above. The list is empty, so the
    // search for the panel ends with -1.
    EXPECT_EQ(m_Manager.ScriptCloneSourceChange(gCPoint(1, 2), gCPoint(3, 4), &gone, 1), 0);
    m_UI.m_pReferences = nullptr;
    EXPECT_EQ(m_Manager.ScriptCloneSourceChange(gCPoint(1, 2), gCPoint(3, 4), &gone, 1), 0);
    const std::vector<std::string> lines = Events();
    ASSERT_EQ(lines.size(), 2u);
    // "RefID: -1" is nine characters long, so the last nine of each line must be exactly that.
    for (const std::string& line : lines)
        EXPECT_EQ(line.substr(line.size() - 9), "RefID: -1") << line;
}
} // namespace
