/*
 * Records layer, document and paper commands and checks both the text and the exact bytes written.
 * Events gives the recording as lines, while Bytes gives the raw file, where each character takes
 * two bytes. Writers that take a stream read it from its present position and put it back
 * afterwards, so the position matters before a call. The later tests deal with taking an import
 * back and with streams that cannot be read, where the file must end up exactly as it was.
 */
#include <gtest/gtest.h>

#include "CCanvas.h"
#include "CCanvasInfo.h"
#include "CDynamicTransformInfo.h"
#include "CImage8.h"
#include "CRawImageCodec.h"
#include "RecordedCommandTestSupport.h"
#include "SDocResize.h"
#include "gCMemFile.h"

namespace
{
// Only the mode varies. All other fields hold distinct values that are easy to tell apart, so a
// swapped field or corner shows in the recording.
CDynamicTransformInfo Transform(int32_t mode)
{
    CDynamicTransformInfo t;
    t.m_nMode = mode;
    t.m_rRotation = 0.125f;
    t.m_rScaleX = 1.5f;
    t.m_rScaleY = 0.5f;
    t.m_rOffsetX = 12.0f;
    t.m_rOffsetY = -4.5f;
    t.m_fMirrorH = 1;
    t.m_rcSource = gCRRect(0.0f, 0.0f, 640.0f, 480.0f);
    const gCRPoint corners[4] = {{10.0f, 12.0f}, {600.0f, 0.0f}, {640.0f, 470.0f}, {0.0f, 480.0f}};
    for (int k = 0; k < 4; ++k)
        t.m_aCorners[k] = corners[k];
    return t;
}

// The RTF of a text layer as the rich text writes it: 8-bit, ending with
// CR LF and a zero byte.
void RTF(gCMemFile& file, const std::string& text)
{
    // The zero byte has to be added by length, because a zero inside a plain literal would end the
    // string there. The file is then rewound so that a writer starts at its first byte.
    const std::string whole = text + "\r\n" + std::string(1, '\0');
    EXPECT_EQ(file.WriteBlock(whole.data(), int64_t(whole.size())), 0);
    EXPECT_EQ(file.Rewind(), 0);
}

// A stream whose reading fails after the first bytes.
class CFailingStream : public gCMemFile
{
public:
    // Returns the error code 16 and leaves the buffer untouched. Writing and seeking still come
    // from gCMemFile, so the stream has a normal length and looks readable until it is read.
    long ReadBlock(void*, int64_t) override { return 16; }
};

class ScriptWriteLayerTest : public RecordedCommandTest
{
protected:
    CRawImageCodec m_Codec;
};

// Every writer of layer, document and paper commands as one recording: a
// change of format shows as a difference from the file.
TEST_F(ScriptWriteLayerTest, TheLayerDocumentAndPaperLinesAreWrittenAsTheFileHoldsThem)
{
    Start();
    EXPECT_EQ(m_Manager.ScriptLayerTransform(2, Transform(0)), 0);
    EXPECT_EQ(m_Manager.ScriptLayerTransform(-1, Transform(1)), 0);
    CDynamicTransformInfo perspective = Transform(2);
    // Without an offset or mirroring, this line differs from the two before it in more than its
    // mode.
    perspective.m_rOffsetX = perspective.m_rOffsetY = 0.0f;
    perspective.m_fMirrorH = 0;
    EXPECT_EQ(m_Manager.ScriptLayerTransform(3, perspective), 0);
    // The quotation marks, tab, percent sign and backslash could each be mistaken for part of the
    // line's own syntax, in which tabs separate the fields. The empty name is the opposite
    // extreme.
    EXPECT_EQ(m_Manager.ScriptLayerName(1, gCString(u"Sky \"blue\"\t50%\\")), 0);
    EXPECT_EQ(m_Manager.ScriptLayerName(0, gCString()), 0);

    CCanvasInfo paper(nullptr);
    paper.m_pxPaperColour = CPixel(0xFF102030u);
    // A middle value and both ends of the 8-bit range.
    for (int32_t opacity : {128, 0, 255})
    {
        paper.m_nPaperOpacity = opacity;
        EXPECT_EQ(m_Manager.ScriptCanvasPropChange(-1, &paper, 0), 0);
    }
    EXPECT_EQ(m_Manager.ScriptCanvasPropChange(4, &paper, 1), 0); // no grain image
    CImage8 grain(2, 2);
    paper.m_imPaperTexture = &grain;
    EXPECT_EQ(m_Manager.ScriptCanvasPropChange(-1, &paper, 1), 0);
    // The grain image is declared after the paper and so is destroyed first. Clearing the pointer
    // keeps the paper from holding a dead image.
    paper.m_imPaperTexture = nullptr;

    CCanvas canvas;
    canvas.m_rScale = 2.5f;
    canvas.m_rRotation = 0.25f;
    canvas.m_rcView = gCRect(-30, 40, 100, 200);
    // ScriptCanvasXForm takes no arguments, so the view it writes comes from this canvas. The
    // manager also keeps the pointer, as the check after the call shows.
    m_Recorded.m_pCanvas = &canvas;
    EXPECT_EQ(m_Manager.ScriptCanvasXForm(), 0);
    EXPECT_EQ(m_Manager.m_pCanvas, &canvas);

    gCMemFile rtf;
    RTF(rtf, "{\\rtf1 Hi}");
    EXPECT_EQ(m_Manager.ScriptTextLayer(5, gCRPoint(10.5f, 20.0f), 0.5f, rtf), 0);
    EXPECT_EQ(m_Manager.ScriptTextLayerAutoAdd(6), 0);
    EXPECT_EQ(m_Manager.ScriptExportLayer(2, gCString(u"/tmp/a \"b\"\\"), 1), 0);
    gCMemFile image;
    const unsigned char bytes[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(image.WriteBlock(bytes, 5), 0);
    ASSERT_EQ(image.SetFilePos(1), 0); // the image starts after a byte of something else
    EXPECT_EQ(m_Manager.ScriptImportImageToLayer(1, image, gCString(u"Imported %% layer")), 0);
    EXPECT_EQ(image.GetFilePos(), 1); // the stream is where it was
    EXPECT_EQ(m_Manager.ScriptImportImageToLayer(1, gCString(u"/tmp/picture.png")), 0);
    SDocResize resize;
    resize.m_nWidth = 800;
    resize.m_nHeight = 600;
    resize.m_rDPI = 10.0f;
    resize.m_nUnits = 2;
    resize.m_fStretch = 1;
    resize.m_ptOffset = gCPoint(-5, 7);
    resize.m_nStretchType = 1;
    EXPECT_EQ(m_Manager.ScriptDocumentResize(resize), 0);
    EXPECT_EQ(m_Manager.ScriptDocumentRotate90(1), 0);
    EXPECT_EQ(m_Manager.ScriptDocumentRotate90(0), 0);
    ExpectGolden("recorded-layer-commands.txt");
}

// With no canvas to read from, the call fails with 4 before anything is written and the manager's
// own pointer stays null.
TEST_F(ScriptWriteLayerTest, ViewLinesNeedACanvas)
{
    Start();
    EXPECT_EQ(m_Manager.ScriptCanvasXForm(), 4);
    EXPECT_EQ(m_Manager.m_pCanvas, nullptr);
    EXPECT_TRUE(Events().empty());
}

// Each character of the RTF becomes one unit of the block; its closing zero
// byte stays out, and its last line end is the block's.
TEST_F(ScriptWriteLayerTest, ATextLayerBlockHoldsTheRTFLessItsClosingZero)
{
    Start();
    for (const std::string& text : {std::string("{\\rtf1 A}"), std::string("{\\rtf1 \\par B}")})
    {
        gCMemFile rtf;
        RTF(rtf, text);
        // This length includes the closing zero byte, which is why the block is expected to hold n
        // - 1 characters.
        const int64_t n = rtf.Length();
        const size_t before = Bytes().size();
        ASSERT_EQ(m_Manager.ScriptTextLayer(0, gCRPoint(), 0.0f, rtf), 0);
        EXPECT_EQ(rtf.GetFilePos(), 0); // the stream is where it was
        const std::string bytes = Bytes();
        const std::string opening = "\tText: {";
        const std::string closing = "    }    // End of text layer text.\r\n";
        std::string written;
        // Takes the first byte of each pair, which is the whole character for this plain text.
        // Starting at the old size leaves out everything written before this command.
        for (size_t k = before; k + 1 < bytes.size(); k += 2)
            written += bytes[k];
        const size_t open = written.find(opening + "\r\n");
        ASSERT_NE(open, std::string::npos);
        // Turns a position in characters back into one in bytes, hence the factor of 2. The extra
        // 2 inside the brackets steps over the CR LF after the opening line.
        const size_t dataStart = before + 2 * (open + opening.size() + 2);
        const size_t dataEnd = bytes.size() - 2 * closing.size();
        // For the first text, 9 characters with CR LF and the zero byte make n = 12, so 11
        // characters or 22 bytes must lie between the opening and closing lines.
        EXPECT_EQ(int64_t(dataEnd - dataStart), 2 * (n - 1));
        // The closing line comes last, so the text is the line before it. The RTF holds no line
        // break of its own apart from the one at its end.
        EXPECT_EQ(Events().end()[-2], text);
    }
}

TEST_F(ScriptWriteLayerTest, AWithdrawnPlacementTakesItsImportBackOnlyWhenNothingFollowedIt)
{
    Start();
    const size_t before = Bytes().size();
    gCMemFile image;
    ASSERT_EQ(image.WriteBlock("abc", 3), 0);
    // Importing starts at the stream's position, so the image has to be rewound after writing. The
    // second import below needs no rewind, because the first puts the position back.
    ASSERT_EQ(image.Rewind(), 0);
    ASSERT_EQ(m_Manager.ScriptImportImageToLayer(0, image, gCString(u"L")), 0);
    // The two positions bracket what may be withdrawn: this one is the file's size before the
    // import, and KeepXFormEndPos stores its size after the placement.
    EXPECT_EQ(int64_t(before), m_Manager.m_nImportStartPos);
    ASSERT_EQ(m_Manager.ScriptLayerTransform(1, Transform(0)), 0);
    m_Manager.KeepXFormEndPos();
    EXPECT_EQ(int64_t(Bytes().size()), m_Manager.m_nXFormEndPos);
    EXPECT_EQ(m_Manager.ScriptLayerTransformDiscard(), 0);
    EXPECT_EQ(Bytes().size(), before);
    EXPECT_EQ(m_Manager.m_nImportStartPos, 0);
    EXPECT_EQ(m_Manager.m_nXFormEndPos, 0);

    // Another line after the placement: the file stays as it is.
    ASSERT_EQ(m_Manager.ScriptImportImageToLayer(0, image, gCString(u"L")), 0);
    ASSERT_EQ(m_Manager.ScriptLayerTransform(1, Transform(0)), 0);
    m_Manager.KeepXFormEndPos();
    // This line moves the end of the file past the stored position. Cutting back to the import
    // would now lose a command unrelated to it, so the discard keeps everything but still clears
    // both positions.
    ASSERT_EQ(m_Manager.ScriptLayerName(1, gCString(u"After")), 0);
    const std::string kept = Bytes();
    EXPECT_EQ(m_Manager.ScriptLayerTransformDiscard(), 0);
    EXPECT_EQ(Bytes(), kept);
    EXPECT_EQ(m_Manager.m_nImportStartPos, 0);
    EXPECT_EQ(m_Manager.m_nXFormEndPos, 0);

    // Nothing imported: nothing goes.
    ASSERT_EQ(m_Manager.ScriptLayerTransform(1, Transform(0)), 0);
    // Only the end position is set here. The start is 0 after the last discard, and that must not
    // be taken as a place to cut the file back to.
    m_Manager.KeepXFormEndPos();
    const std::string unchanged = Bytes();
    EXPECT_EQ(m_Manager.ScriptLayerTransformDiscard(), 0);
    EXPECT_EQ(Bytes(), unchanged);
}

// The stream's own error code is passed on. The bytes must equal those from before, so not even
// the opening line of a block may remain when its data fails.
TEST_F(ScriptWriteLayerTest, DataThatCannotBeReadLeavesNoOpenBlock)
{
    Start();
    const std::string before = Bytes();
    CFailingStream broken;
    ASSERT_EQ(broken.WriteBlock("abcdef", 6), 0);
    ASSERT_EQ(broken.Rewind(), 0);
    EXPECT_EQ(m_Manager.ScriptImportImageToLayer(0, broken, gCString(u"L")), 16);
    EXPECT_EQ(m_Manager.ScriptTextLayer(0, gCRPoint(), 0.0f, broken), 16);
    EXPECT_EQ(Bytes(), before);
    // The recording goes on whole.
    EXPECT_EQ(m_Manager.ScriptTextLayerAutoAdd(2), 0);
    EXPECT_EQ(Events(), std::vector<std::string>{"Wait: T\tEvType: Command\tCommandID: TextLayerAutoAdded\tIdx: 2"});
}
} // namespace
