// Replaying the tracing image, reference panels, stencils and selections:
// the fields each command reads, how they are mapped into the painting
// played on, and what reaches the guide, the stencil or the selection tool.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "CCanvas.h"
#include "CHeadlessImageCodecService.h"
#include "CProjectInfo.h"
#include "CScopedService.h"
#include "ReplayTargetsTestSupport.h"

namespace
{
// The canvas draws nothing on screen in tests.
class CGuidesCanvas : public CCanvas
{
public:
    using CCanvas::Render;
    // The using-declaration above keeps the base's other Render overloads visible, since this
    // override alone would hide them by name. Returning 0 reports success without touching a
    // surface.
    long Render(gCRect&, long) override { return 0; }
};

// The start of a PNG declaring the size: its signature and header chunk,
// all that the size is read from. The replay hands the bytes on undecoded.
std::vector<unsigned char> GuidesPng(uint32_t width, uint32_t height)
{
    // The eight signature bytes, the chunk length 13 as a big-endian number, then the chunk type.
    // That makes 16 bytes, so the width starts at offset 16 and the height at 20, where
    // CPngSizeCodec reads them.
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers are big-endian, so the highest byte goes first: a width of 3 becomes 0, 0, 0, 3.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back((unsigned char)(v >> shift));
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods 0. With
    // the two 4-byte sizes these five bytes fill the 13 that the chunk length promises.
    for (unsigned char b : {8, 6, 0, 0, 0})
        bytes.push_back(b);
    // A chunk's CRC-32 starts from all ones and is inverted at the end.
    uint32_t crc = 0xFFFFFFFFu;
    // The checksum covers the chunk type and its data but not the length field, so it starts at
    // offset 12. With 29 bytes written so far it runs over 17 of them.
    for (size_t k = 12; k < bytes.size(); ++k)
    {
        crc ^= bytes[k];
        // The bitwise, low-bit-first form of the CRC: a set low bit shifts out and folds the
        // reflected polynomial in. No table is needed for so few bytes.
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back((unsigned char)(crc >> shift));
    // 33 bytes in all: 8 of signature, 8 of length and type, 13 of data and 4 of checksum. There
    // is no image data chunk, so a real decoder would find no picture here.
    return bytes;
}

// A codec service that reads the size a PNG header declares, as the
// platform's does.
class CPngSizeCodec : public CHeadlessImageCodecService
{
public:
    // Reads the two big-endian sizes at offsets 16 and 20. On a refusal the outputs are left
    // unwritten, so a caller may use them only after true.
    bool DeclaredSize(const void* data, uint64_t size, int32_t* width, int32_t* height) override
    {
        const auto* b = static_cast<const unsigned char*>(data);
        // The size is tested first, so the short-circuit keeps b[0] and b[1] from being read out
        // of a buffer that is too short. 24 is the end of the height field; only the first two
        // signature bytes are compared.
        if (size < 24 || b[0] != 0x89 || b[1] != 'P')
            return false;
        *width = int32_t(uint32_t(b[16]) << 24 | uint32_t(b[17]) << 16 | uint32_t(b[18]) << 8 | b[19]);
        *height = int32_t(uint32_t(b[20]) << 24 | uint32_t(b[21]) << 16 | uint32_t(b[22]) << 8 | b[23]);
        return true;
    }
};

// Adds to the shared replay fixture a way to feed raw bytes through the manager's own file reader.
// BlockFile writes them as script text, and WithBlock runs a command and then its block in the
// order a replay would.
class ReplayGuidesTest : public ReplayTargetsTest
{
protected:
    // A data block's lines for the bytes: one line of units, then "}".
    std::filesystem::path BlockFile(const std::vector<unsigned char>& bytes)
    {
        // One fixed name in the test's folder: a second call overwrites the first file, so a block
        // has to be read before the next one is written.
        const std::filesystem::path path = m_Folder / "block.txt";
        std::ofstream out(path, std::ios::binary);
        // The byte order mark of little-endian UTF-16, which the low-byte-first loop below has to
        // match.
        out.write("\xFF\xFE", 2);
        // This line only stands where a command would be. The real command text is passed straight
        // to the handler, so WithBlock reads this line and ignores it.
        std::u16string line = u"Opening {\r\n";
        for (unsigned char b : bytes)
            line += char16_t(0x2500 + b);
        line += u"\r\n}\r\n";
        for (char16_t unit : line)
        {
            // Each data byte travels as one UTF-16 unit, 0x2500 plus its value: 0x89 becomes
            // 0x2589 and is stored as 0x89, 0x25.
            out.put(char(unit & 0xFF));
            out.put(char(unit >> 8));
        }
        return path;
    }
    // The command, its block read to its end: the result of the closing.
    long WithBlock(const std::vector<unsigned char>& bytes, const std::function<long()>& command)
    {
        // The steps depend on their order: open the file, pass its opening line, let the command
        // open the block, then read the units. Running the command before the first ReadLine would
        // make the opening line the block's data.
        OpenForReading(m_Manager, BlockFile(bytes));
        EXPECT_EQ(m_Manager.ReadLine(), 0);
        const long opened = command();
        // A command that fails has opened no block to read, so its own result is returned and the
        // closing is never reached.
        if (opened)
            return opened;
        EXPECT_EQ(m_Manager.CurrentBlockID(), CScriptManager::kBlockBinaryData);
        EXPECT_EQ(m_Manager.ReadLine(), 0);
        // 2 is the handler's answer for a data line it has taken in. The closing is then called
        // directly, without reading the "}" line first.
        EXPECT_EQ(m_Manager.ProcessBinaryCommandData(), 2);
        return m_Manager.ProcessBinaryCommand();
    }
};

// Three forms of one command: without the field it succeeds and opens nothing, with "(" in place
// of "{" it fails with 6, and with blanks before the brace it opens the block.
TEST_F(ReplayGuidesTest, ATracingImageNeedsItsBlock)
{
    EXPECT_EQ(m_Manager.ProcessTracingImageLoaded(T(u"LoadTraceImage")), 0);
    EXPECT_EQ(m_Manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
    EXPECT_EQ(m_Manager.ProcessTracingImageLoaded(T(u"LoadTraceImage Tracing Image: (1)")), 6);
    // The failed command must not leave a half-opened block on the stack, or the following script
    // lines would be taken for its data.
    EXPECT_TRUE(m_Manager.m_FileState.m_CallState.m_aBlocks.empty());
    EXPECT_EQ(m_Manager.ProcessTracingImageLoaded(T(u"LoadTraceImage Tracing Image: \t {")), 0);
    EXPECT_EQ(m_Manager.CurrentBlockID(), CScriptManager::kBlockBinaryData);
    EXPECT_EQ(Text(m_Manager.m_csBinaryCommand), "Tracing Image");
}

TEST_F(ReplayGuidesTest, TracingTransformScalesCentresAndRounds)
{
    CGuidesCanvas canvas;
    ASSERT_EQ(canvas.Initialise(), 0);
    CProjectInfo project(64, 48, nullptr);
    ASSERT_EQ(canvas.CreateProject(&project), 0);
    m_Answers.m_pCanvas = &canvas;
    struct SRow
    {
        const char16_t* m_pszText;
        // Two separate scales: this one belongs to the manager's own transform, while the global
        // one below is static and shared by all managers.
        float m_rTransformScale;
        float m_rGlobalScale;
        float m_rScale;
        gCPoint m_ptOffset;
    };
    // The two scale numbers are averaged, (3 + 1) / 2 = 2, and 0.0001 is raised to the floor of
    // 0.001. Both replay scales multiply a given scale: 1 * 2 * 1.5 = 3. Offsets round halves away
    // from zero: 2.5 gives 3 and -2.5 gives -3, as does 1.25 * 2.
    const SRow rows[] = {
        {u"TracingXForm Scale: (3, 1)", 1.0f, 1.0f, 2.0f, {0, 0}},
        {u"TracingXForm Scale: (0.0001, 0.0001)", 1.0f, 1.0f, 0.001f, {0, 0}},
        // No scale is 1 whatever the replay scale; no offset centres.
        {u"TracingXForm", 2.0f, 0.5f, 1.0f, {0, 0}},
        {u"TracingXForm Scale: (1, 1)", 2.0f, 1.5f, 3.0f, {0, 0}},
        {u"TracingXForm Off: (2.5, -2.5)", 1.0f, 1.0f, 1.0f, {3, -3}},
        {u"TracingXForm Off: (1.25, -1.25)", 2.0f, 1.0f, 1.0f, {3, -3}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(Text(T(row.m_pszText)));
        m_Manager.m_Transform.m_rScaleX = m_Manager.m_Transform.m_rScaleY = row.m_rTransformScale;
        // The static scale outlives a row, so it is put back first. Left at 1.5 by the fourth row,
        // it would turn the next offset of 2.5 into 3.75, which rounds to 4 and not 3.
        CScriptManager::CTransformState::rGlobalScaleX = CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
        // A value no row expects, so that the rows without an offset show it being reset to (0, 0)
        // and not merely left alone.
        canvas.m_TracingManager.m_TracingDef.m_ptOffset = gCPoint(9, 9);
        // The global scale is applied to the offset as well; keep it at 1
        // for the offsets and use it for the scale alone.
        if (row.m_ptOffset.x == 0)
            CScriptManager::CTransformState::rGlobalScaleX = CScriptManager::CTransformState::rGlobalScaleY =
                row.m_rGlobalScale;
        // Emptied per row, so that front() below is the first request of this command and not of
        // an earlier one.
        m_Backbone.m_aRequests.clear();
        ASSERT_EQ(m_Manager.ProcessTracingImageXForm(T(row.m_pszText)), 0);
        EXPECT_FLOAT_EQ(canvas.m_TracingManager.m_TracingDef.m_rScale, row.m_rScale);
        EXPECT_EQ(canvas.m_TracingManager.m_TracingDef.m_ptOffset.x, row.m_ptOffset.x);
        EXPECT_EQ(canvas.m_TracingManager.m_TracingDef.m_ptOffset.y, row.m_ptOffset.y);
        // A live transform ends before the tracing image changes.
        ASSERT_FALSE(m_Backbone.m_aRequests.empty());
        EXPECT_EQ(m_Backbone.m_aRequests.front().m_nId, msgWorkbenchPopupShowing);
    }
    m_Answers.m_pCanvas = nullptr;
    // Without a canvas a well-formed command gives 4, but a malformed one still gives 6: the text
    // is parsed before the canvas is looked for.
    EXPECT_EQ(m_Manager.ProcessTracingImageXForm(T(u"TracingXForm Scale: (2, 2)")), 4);
    EXPECT_EQ(m_Manager.ProcessTracingImageXForm(T(u"TracingXForm Scale: (2, )")), 6);
}

TEST_F(ReplayGuidesTest, AReferenceImageIsAppendedWhateverIndexItCarries)
{
    const std::vector<unsigned char> png = GuidesPng(3, 2);
    // The recorded 5 is the index exactly as the script wrote it; it is not checked against the
    // number of panels open. The stream has to hold all 33 bytes of the image.
    EXPECT_EQ(WithBlock(png, [&] { return m_Manager.ProcessRefImageLoad(T(u"LoadReferenceImage Idx: 5 Reference Image: {")); }), 0);
    ASSERT_EQ(m_Answers.m_aRefIndexes.size(), 1u);
    EXPECT_EQ(m_Answers.m_aRefIndexes[0], 5);
    EXPECT_EQ(m_Answers.m_aRefStreamLengths[0], int64_t(png.size()));
    EXPECT_EQ(m_Manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
    // Without its block nothing is asked.
    EXPECT_EQ(m_Manager.ProcessRefImageLoad(T(u"LoadReferenceImage Idx: 1")), 0);
    EXPECT_EQ(m_Manager.ProcessRefImageLoad(T(u"LoadReferenceImage Reference Image: x")), 6);
    // Still the one entry from the first command: neither the command without a block nor the
    // malformed one added another.
    EXPECT_EQ(m_Answers.m_aRefIndexes.size(), 1u);
}

TEST_F(ReplayGuidesTest, InlineImagesBeyondThePaintingLimitsAreRefused)
{
    CPngSizeCodec codec;
    // Declared after the codec, so it is destroyed first and the service is no longer installed
    // when the codec goes.
    CScopedService<CImageCodecService> installed(&codec);
    // One pixel over the limit in width and only 1 high, so the side length alone causes the
    // refusal, not the area.
    const std::vector<unsigned char> wide = GuidesPng(CScriptManager::kMaxReplayImageSide + 1, 1);
    EXPECT_EQ(WithBlock(wide, [&] { return m_Manager.ProcessRefImageLoad(T(u"LoadReferenceImage Reference Image: {")); }), 17);
    EXPECT_TRUE(m_Answers.m_aRefIndexes.empty());
    // The refused command has used up the open file and its block. Both the reader and the call
    // state start afresh, so that the next block is judged on its own.
    m_Manager.m_FileState.Reset();
    m_Manager.m_FileState.m_CallState = CScriptManager::CCallState();
    EXPECT_EQ(WithBlock(wide, [&] { return m_Manager.ProcessFrisketLoaded(T(u"FrisketLoaded Idx: 4 Frisket Image: {")); }), 17);
    EXPECT_TRUE(m_Manager.m_aLoaded.empty());
    // At the limit the image goes on.
    m_Manager.m_FileState.Reset();
    m_Manager.m_FileState.m_CallState = CScriptManager::CCallState();
    // This time the height carries the limit. Exactly kMaxReplayImageSide passes, so the limit
    // itself is an allowed size.
    const std::vector<unsigned char> tall = GuidesPng(1, CScriptManager::kMaxReplayImageSide);
    EXPECT_EQ(WithBlock(tall, [&] { return m_Manager.ProcessFrisketLoaded(T(u"FrisketLoaded Idx: 4 Frisket Image: {")); }), 0);
    EXPECT_EQ(m_Manager.m_aLoaded.size(), 1u);
}

TEST_F(ReplayGuidesTest, ReferencePanelsAreRemovedShownAndMovedByIndex)
{
    CFakeReferencePanel first, second;
    // A panel's index in the script is its position in this list.
    m_UI.m_aReferencePanels = {&first, &second};
    struct SDelete
    {
        const char16_t* m_pszText;
        long m_nSent;
        CQK3ReferencePanelFace* m_pPanel;
    };
    // Index -1 sends a request with a null panel, meaning all of them. A missing index is not
    // treated as -1: it sends nothing, and the command still returns 0.
    const SDelete deletes[] = {
        {u"DeleteReferenceImage Idx: -1", 1, nullptr},
        {u"DeleteReferenceImage Idx: 0", 1, &first},
        {u"DeleteReferenceImage Idx: 1", 1, &second},
        // Past the end names no panel, which would remove them all.
        {u"DeleteReferenceImage Idx: 2", 0, nullptr},
        {u"DeleteReferenceImage", 0, nullptr},
    };
    for (const SDelete& row : deletes)
    {
        SCOPED_TRACE(Text(T(row.m_pszText)));
        m_Backbone.m_aRequests.clear();
        EXPECT_EQ(m_Manager.ProcessRefImageDelete(T(row.m_pszText)), 0);
        const auto sent = m_Backbone.RequestsOf(msgDeleteReference);
        ASSERT_EQ(long(sent.size()), row.m_nSent);
        // sent is empty in the rows that expect no request, so its first element may be read only
        // here.
        if (row.m_nSent)
        {
            // The panel travels as its address in the request's integer value; for index -1 the
            // value is 0.
            EXPECT_EQ(sent[0].m_nValue, int64_t(reinterpret_cast<intptr_t>(row.m_pPanel)));
        }
    }

    EXPECT_EQ(m_Manager.ProcessRefImageVisible(T(u"ShowReferenceImage Idx: 2 Visible: YES")), 0);
    EXPECT_EQ(m_Manager.ProcessRefImageVisible(T(u"ShowReferenceImage Idx: -1 Visible: NO")), 0);
    EXPECT_EQ(m_Manager.ProcessRefImageVisible(T(u"ShowReferenceImage Idx: 1")), 0);
    // Pairs of visibility and index. Index 2 is passed on although only two panels exist, and so
    // is -1; the command without a Visible field asks for nothing.
    EXPECT_EQ(m_References.m_aVisibility, (std::vector<std::pair<long, long>>{{1, 2}, {0, -1}}));

    // Unlike visibility, a move needs an existing panel: an index past the end and a missing index
    // both return 0 and move nothing.
    EXPECT_EQ(m_Manager.ProcessRefImageXForm(T(u"ReferenceImageXForm Idx: 5 Loc: (1, 2)")), 0);
    EXPECT_EQ(m_Manager.ProcessRefImageXForm(T(u"ReferenceImageXForm Loc: (1, 2)")), 0);
    EXPECT_TRUE(m_Manager.m_aPanelMoves.empty());
    // Panels live in the window: nothing is transformed.
    m_Manager.m_Transform.m_rScaleX = m_Manager.m_Transform.m_rScaleY = 2.0f;
    m_Manager.m_Transform.m_rOffsetX = 50.0f;
    EXPECT_EQ(m_Manager.ProcessRefImageXForm(
                  T(u"ReferenceImageXForm Idx: 1 Loc: (10, 20) Size: (300, 200) Scale: 1.5 Rot: 0.25 Off: (4, -4)")),
              0);
    ASSERT_EQ(m_Manager.m_aPanelMoves.size(), 1u);
    // The points come in the order location, size, offset, and the values in the order scale,
    // rotation. The doubled scale and the offset of 50 set above must show in none of them.
    const auto& move = m_Manager.m_aPanelMoves[0];
    EXPECT_EQ(move.m_pPanel, &second);
    EXPECT_EQ(move.m_aPoints[0].x, 10.0f);
    EXPECT_EQ(move.m_aPoints[1].y, 200.0f);
    EXPECT_EQ(move.m_aPoints[2].y, -4.0f);
    EXPECT_EQ(move.m_aValues, (std::vector<float>{1.5f, 0.25f}));

    // Without a reference manager nothing is asked.
    m_UI.m_pReferences = nullptr;
    m_Backbone.m_aRequests.clear();
    // Index -1 sent a request earlier in this test, so the silence here comes from the missing
    // reference manager and not from the index.
    EXPECT_EQ(m_Manager.ProcessRefImageDelete(T(u"DeleteReferenceImage Idx: -1")), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgDeleteReference), 0);
}

TEST_F(ReplayGuidesTest, StencilsLoadWithOrWithoutData)
{
    struct SRow
    {
        const char16_t* m_pszText;
        bool m_fWithBlock;
        long m_nResult;
    };
    // Type 0 needs image data and type 1 must come without it. A type 1 command with a block is
    // not refused when the block opens but when it closes, so the 6 of the third row comes from
    // ProcessBinaryCommand.
    const SRow rows[] = {
        {u"FrisketLoaded Idx: 3 Type: 0", false, 6},
        {u"FrisketLoaded Idx: 3 Type: 1", false, 0},
        {u"FrisketLoaded Idx: 3 Type: 1 Frisket Image: {", true, 6},
        {u"FrisketLoaded Idx: 3 Type: 0 Frisket Image: {", true, 0},
        {u"FrisketLoaded Idx: 3 Type: 0 Frisket Image: (", false, 6},
    };
    const std::vector<unsigned char> png = GuidesPng(2, 2);
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(Text(T(row.m_pszText)));
        // A new manager per row keeps an open block or file of one row out of the next. WithBlock
        // cannot be used here, as it works on the fixture's own manager.
        CTargetsManager manager;
        if (row.m_fWithBlock)
        {
            OpenForReading(manager, BlockFile(png));
            ASSERT_EQ(manager.ReadLine(), 0);
            ASSERT_EQ(manager.ProcessFrisketLoaded(T(row.m_pszText)), 0);
            ASSERT_EQ(manager.ReadLine(), 0);
            ASSERT_EQ(manager.ProcessBinaryCommandData(), 2);
            EXPECT_EQ(manager.ProcessBinaryCommand(), row.m_nResult);
        }
        else
            EXPECT_EQ(manager.ProcessFrisketLoaded(T(row.m_pszText)), row.m_nResult);
    }
}

TEST_F(ReplayGuidesTest, StencilPlacementsAreMappedAsEachFieldSays)
{
    // Rotation, offset and scale all differ from their neutral values, so each expected number
    // below shows which of them was applied to that field.
    m_Manager.m_Transform.m_rRotation = 0.25f;
    m_Manager.m_Transform.m_rOffsetX = 100.0f;
    m_Manager.m_Transform.m_rOffsetY = 50.0f;
    m_Manager.m_Transform.m_rScaleX = m_Manager.m_Transform.m_rScaleY = 2.0f;
    ASSERT_EQ(m_Manager.ProcessFrisketLoaded(
                  T(u"FrisketLoaded Idx: 7 Type: 1 Mode: 0 Rot: 0.5 Pin: (10, 20) Scale: 1.5 Loc: (0, 0)")),
              0);
    ASSERT_EQ(m_Manager.m_aLoaded.size(), 1u);
    const CScriptManager::SPendingFrisket& loaded = m_Manager.m_aLoaded[0];
    EXPECT_EQ(loaded.m_nUniqueID, 7u);
    // The angles add up, 0.5 + 0.25. The pin is only scaled, (10, 20) to (20, 40), while the
    // location also takes the offset, so (0, 0) lands on (100, 50). The scale is 1.5 * 2 = 3.
    EXPECT_FLOAT_EQ(loaded.m_rRotation, 0.75f);
    EXPECT_EQ(loaded.m_ptPin.x, 20.0f);
    EXPECT_EQ(loaded.m_ptPin.y, 40.0f);
    EXPECT_EQ(loaded.m_rScale, 3.0f);
    EXPECT_EQ(loaded.m_ptOrigin.x, 100.0f);
    EXPECT_EQ(loaded.m_ptOrigin.y, 50.0f);
    EXPECT_FALSE(m_Manager.m_aLoadedWithData[0]);
    // Mode 0 sizes no edge map.
    EXPECT_TRUE(m_Manager.m_aEdgeMaps.empty());

    CFakeFrisketWidget stencil(7);
    // Transform commands find their stencil by the unique id, here 7, and not by its position in
    // this list.
    m_Answers.m_aStencils = {&stencil};
    m_Backbone.m_aRequests.clear();
    ASSERT_EQ(m_Manager.ProcessFrisketXForm(T(u"FrisketXForm Idx: 7 Rot: 0.5 Pin: (10, 20) MirV: YES UnitB: 3")), 0);
    ASSERT_EQ(m_Manager.m_aPlaced.size(), 1u);
    const SFrisketPlacement& placed = m_Manager.m_aPlaced[0].second;
    EXPECT_EQ(m_Manager.m_aPlaced[0].first, &stencil);
    // Unlike on loading, the rotation is taken as written: 0.5, not 0.75. The pin is still scaled
    // as before.
    EXPECT_EQ(placed.m_rRotation, 0.5f);
    EXPECT_EQ(placed.m_ptPin.x, 20.0f);
    EXPECT_EQ(placed.m_ptPin.y, 40.0f);
    // The command names no length or aspect, yet the placement carries values for both: 200 at
    // this scale of 2, and an aspect of 1.
    EXPECT_EQ(placed.m_rRulerLength, 200.0f);
    EXPECT_EQ(placed.m_fFlipY, 1);
    EXPECT_EQ(placed.m_fFlipX, 0);
    EXPECT_EQ(placed.m_nUnit23, 3);
    EXPECT_EQ(placed.m_rAspect, 1.0f);
    EXPECT_EQ(m_Backbone.CountOf(msgWorkbenchPopupShowing), 1);

    // An id is required; an unknown one does nothing.
    EXPECT_EQ(m_Manager.ProcessFrisketXForm(T(u"FrisketXForm Rot: 0.5")), 6);
    // The count stays at 1, from the placement above: a missing id is an error, an unknown one is
    // passed over with 0.
    EXPECT_EQ(m_Manager.ProcessFrisketXForm(T(u"FrisketXForm Idx: 8 Len: 50")), 0);
    EXPECT_EQ(m_Manager.m_aPlaced.size(), 1u);
}

TEST_F(ReplayGuidesTest, EdgeFollowingModesSizeTheEdgeMapFirst)
{
    m_Manager.m_Header.m_nMaskEdgeMapWidth = 1024;
    m_Manager.m_Header.m_nMaskEdgeMapHeight = 768;
    struct SRow
    {
        const char16_t* m_pszText;
        float m_rGlobal;
        std::vector<std::pair<long, long>> m_aAsked;
    };
    // The header's size is scaled by the global scale and one is added to each side: 1024 * 0.5 +
    // 1 = 513 and 768 * 0.5 + 1 = 385. Mode 0 asks for no map. A transform asks for it even though
    // this test sets up no stencil 1, but without an id it fails before asking.
    const SRow rows[] = {
        {u"FrisketLoaded Type: 1 Mode: 2", 1.0f, {{1025, 769}}},
        {u"FrisketLoaded Type: 1 Mode: 1", 0.5f, {{513, 385}}},
        {u"FrisketLoaded Type: 1 Mode: 0", 1.0f, {}},
        {u"FrisketXForm Idx: 1 Mode: 2", 1.0f, {{1025, 769}}},
        {u"FrisketXForm Mode: 3", 1.0f, {}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(Text(T(row.m_pszText)));
        m_Manager.m_aEdgeMaps.clear();
        CScriptManager::CTransformState::rGlobalScaleX = CScriptManager::CTransformState::rGlobalScaleY = row.m_rGlobal;
        // The command's name picks the handler. The results are dropped on purpose, since some
        // rows fail or find no stencil and only the requested map sizes matter here.
        const gCString text = T(row.m_pszText);
        (void)(text.Find(gCString(u"Loaded")) >= 0 ? m_Manager.ProcessFrisketLoaded(text)
                                                    : m_Manager.ProcessFrisketXForm(text));
        EXPECT_EQ(m_Manager.m_aEdgeMaps, row.m_aAsked);
    }
}

TEST_F(ReplayGuidesTest, StencilsAreShownAndDeletedByIdAndUnknownIdsSendNothing)
{
    CFakeFrisketWidget a(11), b(12);
    m_Answers.m_aStencils = {&a, &b};
    EXPECT_EQ(m_Manager.ProcessFrisketVisible(T(u"ShowFrisket Idx: 99 Visible: YES")), 0);
    // The stencil is looked up before anything is sent, so an unknown id causes neither the
    // request nor the change of visibility.
    EXPECT_EQ(m_Backbone.CountOf(msgProtectStencilTransform0), 0);
    EXPECT_TRUE(m_Manager.m_aShown.empty());
    EXPECT_EQ(m_Manager.ProcessFrisketVisible(T(u"ShowFrisket Idx: 12 Visible: NO")), 0);
    ASSERT_EQ(m_Backbone.CountOf(msgProtectStencilTransform0), 1);
    // The request carries the address of the stencil about to be hidden, so it must be b, whose id
    // is 12, and not the first in the list.
    EXPECT_EQ(m_Backbone.RequestsOf(msgProtectStencilTransform0)[0].m_nValue, int64_t(reinterpret_cast<intptr_t>(&b)));
    EXPECT_EQ(m_Manager.m_aShown, (std::vector<std::pair<CFrisketWidgetFace*, long>>{{&b, 0}}));

    struct SRow
    {
        const char16_t* m_pszText;
        long m_nSent;
        CFrisketWidgetFace* m_pStencil;
    };
    // As with reference panels, -1 sends a null pointer for all stencils. The unknown id 13 must
    // send nothing, because a null pointer in its place would delete them all.
    const SRow rows[] = {
        {u"DeleteFrisket Idx: -1", 1, nullptr},
        {u"DeleteFrisket Idx: 11", 1, &a},
        {u"DeleteFrisket Idx: 13", 0, nullptr},
        {u"DeleteFrisket", 0, nullptr},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(Text(T(row.m_pszText)));
        m_Backbone.m_aRequests.clear();
        EXPECT_EQ(m_Manager.ProcessFrisketDelete(T(row.m_pszText)), 0);
        const auto sent = m_Backbone.RequestsOf(msgRemoveFrisket);
        ASSERT_EQ(long(sent.size()), row.m_nSent);
        if (row.m_nSent)
        {
            EXPECT_EQ(sent[0].m_nValue, int64_t(reinterpret_cast<intptr_t>(row.m_pStencil)));
        }
    }
}

// --- Selections ---

TEST_F(ReplayGuidesTest, SelectionShapesAreMappedIntoThePainting)
{
    m_Manager.m_Transform.m_rOffsetX = 10.0f;
    m_Manager.m_Transform.m_rOffsetY = 20.0f;
    m_Manager.m_Transform.m_rScaleX = m_Manager.m_Transform.m_rScaleY = 2.0f;
    m_Manager.m_Transform.m_rRotation = 0.5f;
    // The mode is handed on unchecked, here 77 and below -3. PtD is left out to show what a
    // missing corner becomes.
    ASSERT_EQ(m_Manager.ProcessSelectionQuad(T(u"SelectionQuad Mode: 77 PtA: (0, 0) PtB: (5, 0) PtC: (5, 5)")), 0);
    ASSERT_EQ(m_Manager.ProcessSelectionEllipse(T(u"SelectionEllipse Mode: -3 LongRad: 4 ShortRad: 2 Rot: 0.25")), 0);
    ASSERT_EQ(m_Manager.ProcessSelectionWand(T(u"SelectionMagicWand Mode: 1")), 0);
    ASSERT_EQ(m_Manager.m_aShapes.size(), 3u);
    const auto& quad = m_Manager.m_aShapes[0];
    EXPECT_EQ(quad.m_nMode, 77);
    // The missing fourth corner lies at the transformed origin.
    EXPECT_EQ(quad.m_aPoints[3].x, 10.0f);
    EXPECT_EQ(quad.m_aPoints[3].y, 20.0f);
    // The corner given as (0, 0) and the missing one land on the same point, so a missing corner
    // is mapped like a written zero.
    EXPECT_EQ(quad.m_aPoints[0].x, quad.m_aPoints[3].x);
    const auto& ellipse = m_Manager.m_aShapes[1];
    EXPECT_EQ(ellipse.m_nMode, -3);
    // No centre: (0, 0) untransformed; the radii and the angle still mapped.
    EXPECT_EQ(ellipse.m_aPoints[0].x, 0.0f);
    EXPECT_EQ(ellipse.m_aPoints[0].y, 0.0f);
    // Radii are scaled, 4 * 2 = 8 and 2 * 2 = 4, and the angle gains the transform's rotation,
    // 0.25 + 0.5 = 0.75.
    EXPECT_EQ(ellipse.m_aValues, (std::vector<float>{8.0f, 4.0f, 0.75f}));
    // The wand without a point is not moved either.
    EXPECT_EQ(m_Manager.m_aShapes[2].m_aPoints[0].x, 0.0f);
    EXPECT_EQ(m_Manager.m_aShapes[2].m_nMode, 1);
}

TEST_F(ReplayGuidesTest, PolygonsAreClosedAndCheckedAgainstTheirCount)
{
    struct SRow
    {
        const char16_t* m_pszCommand;
        std::vector<std::u16string> m_aLines;
        long m_nResult;
        size_t m_nPoints;
    };
    // PointCount is compared with the points read, before closing. Three open points become four
    // by repeating the first; four that already end on the first stay four; five against a count
    // of 4 fail with 6 and select nothing.
    const SRow rows[] = {
        {u"SelectionPolygon Mode: 5 PointCount: 3 Points: {", {u"(0, 0) (4, 0)", u"(4, 4)"}, 0, 4},
        {u"SelectionPolygon Mode: 5 PointCount: 4 Points: {", {u"(0, 0) (4, 0) (4, 4) (0, 0)"}, 0, 4},
        {u"SelectionPolygon Mode: 5 PointCount: 4 Points: {", {u"(0, 0) (4, 0) (4, 4) (0, 4) (0, 0)"}, 6, 0},
    };
    for (const SRow& row : rows)
    {
        // The last two rows share the same command text, so the length of the first data line
        // tells them apart in a failure message.
        SCOPED_TRACE(Text(T(row.m_pszCommand)) + std::to_string(row.m_aLines[0].size()));
        CTargetsManager manager;
        ASSERT_EQ(manager.ProcessSelectionPolygon(T(row.m_pszCommand)), 0);
        EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockPointsArray);
        for (const std::u16string& line : row.m_aLines)
        {
            // The data line is set by hand, as no file is open. Points gather over several lines
            // until the closing call uses them.
            manager.m_csLine = gCString(line.c_str());
            EXPECT_EQ(manager.ProcessPointsArrayData(), 2);
        }
        EXPECT_EQ(manager.ProcessPointsArrayCommand(), row.m_nResult);
        ASSERT_EQ(manager.m_aShapes.size(), row.m_nPoints ? 1u : 0u);
        if (!row.m_nPoints)
            continue;
        const auto& polygon = manager.m_aShapes[0];
        EXPECT_EQ(polygon.m_nMode, 5);
        ASSERT_EQ(polygon.m_aPoints.size(), row.m_nPoints);
        // Index 3 is the closing point in both accepted rows, added in the first and written in
        // the second, so it equals the starting (0, 0).
        EXPECT_EQ(polygon.m_aPoints[3].x, 0.0f);
        EXPECT_EQ(polygon.m_aPoints[3].y, 0.0f);
        EXPECT_EQ(polygon.m_aPoints[2].x, 4.0f);
    }
    CTargetsManager manager;
    EXPECT_EQ(manager.ProcessSelectionPolygon(T(u"SelectionPolygon PointCount: 3")), 0);
    EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
    EXPECT_EQ(manager.ProcessSelectionPolygon(T(u"SelectionPolygon PointCount: 3 Points: (0, 0)")), 6);
    // A failed opening leaves the neutral block in force, so the next script line is read as a
    // command and not as points.
    EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
}

TEST_F(ReplayGuidesTest, APanIsScaledNotMovedAndNeedsACanvas)
{
    // Without a canvas the pan fails with 4 and reaches no selection tool, unlike the shape
    // commands, which are tested without one.
    EXPECT_EQ(m_Manager.ProcessSelectionPan(T(u"SelectionPan Off: (10, -4)")), 4);
    EXPECT_TRUE(m_Manager.m_aShapes.empty());
    CGuidesCanvas canvas;
    m_Answers.m_pCanvas = &canvas;
    m_Manager.m_Transform.m_rOffsetX = 30.0f;
    CScriptManager::CTransformState::rGlobalScaleX = CScriptManager::CTransformState::rGlobalScaleY = 0.5f;
    EXPECT_EQ(m_Manager.ProcessSelectionPan(T(u"SelectionPan Off: (10, -4)")), 0);
    ASSERT_EQ(m_Manager.m_aShapes.size(), 1u);
    // The offset is a distance, so only the scale applies: 10 * 0.5 = 5 and -4 * 0.5 = -2. The
    // transform's offset of 30 must not be added.
    EXPECT_EQ(m_Manager.m_aShapes[0].m_aPoints[0].x, 5.0f);
    EXPECT_EQ(m_Manager.m_aShapes[0].m_aPoints[0].y, -2.0f);
}

TEST_F(ReplayGuidesTest, WithoutASelectionToolNothingIsSelected)
{
    // The manager's own targets: the backbone names no selection tool.
    CScriptManager manager;
    // Having no tool is not an error: each command returns 0, so a replay would go on past it.
    EXPECT_EQ(manager.ProcessSelectionQuad(T(u"SelectionQuad PtB: (5, 5)")), 0);
    EXPECT_EQ(manager.ProcessSelectionWand(T(u"SelectionMagicWand Loc: (5, 5)")), 0);
    EXPECT_EQ(manager.ProcessSelectionEllipse(T(u"SelectionEllipse LongRad: 3")), 0);
    // One request for the tool from each of the three commands shows that they looked for it and
    // did not stop earlier, while parsing.
    EXPECT_EQ(m_Backbone.CountOf(msgGetTool), 3);
}
} // namespace
