// The stored form of a text layer: its three records, the fixed-size undo
// property record and the reader.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <malloc.h>

#include "CQK3ProjectIOFace.h"
#include "CTempFolder.h"
#include "CUndoRecorderStub.h"
#include "CUndoTextSideFile.h"
#include "CVTLUndoManager.h"
#include "gCFolderRef.h"
#include "TextLayerTestSupport.h"
#include "gCPersistencyUtils.h"

// The helpers put together a stream of records by hand and pass it to the layer's own reader, so a
// test can choose each payload freely, an empty or a broken one included. A record is a tag, a
// length and that many bytes.
class CTextLayerBlocksTest : public CTextLayerFixture
{
protected:
    // Appends one record.
    static void Record(gCMemFile& stream, uint32_t tag, const std::string& payload)
    {
        ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(tag), payload.data(),
                                                            int64_t(payload.size())),
                  0);
    }
    // Reads every record of the stream into the layer, as the layer reader
    // does with a data block: 0 or the first error.
    static long ReadAll(CTextLayer& into, gCMemFile& stream)
    {
        if (long e = stream.Rewind())
            return e;
        const int64_t end = stream.Length();
        while (stream.GetFilePos() < end)
        {
            int32_t tag = 0;
            int64_t size = 0;
            if (long e = gCPersistencyUtils::ReadPersistencyHeader(&stream, tag, size))
                return e;
            const int64_t at = stream.GetFilePos();
            if (long e = into.ParseLoadLayerDataBlock(&stream, uint32_t(tag), size, nullptr))
                return e;
            // Moves to the end of the record by its stored size, however much of it the layer has
            // read. A record that is skipped or read only in part therefore can't shift the start
            // of the next one.
            if (long e = stream.SetFilePos(at + size))
                return e;
        }
        return 0;
    }
    // The records the undo property record starts with (text, padding,
    // origin, rotation), without the paint layer's part.
    static long ReadTextRecords(CTextLayer& into, gCMemFile& stream, int64_t& length)
    {
        if (long e = stream.Rewind())
            return e;
        // Stops after the rotation record, or after four records at most, so the paint layer's
        // part behind them is never parsed; length is then the stream position where the text
        // records end.
        for (int k = 0; k < 4; ++k)
        {
            int32_t tag = 0;
            int64_t size = 0;
            if (long e = gCPersistencyUtils::ReadPersistencyHeader(&stream, tag, size))
                return e;
            const int64_t at = stream.GetFilePos();
            if (long e = into.ParseLoadLayerDataBlock(&stream, uint32_t(tag), size, nullptr))
                return e;
            if (long e = stream.SetFilePos(at + size))
                return e;
            if (uint32_t(tag) == CTextLayer::kTagRotation)
                break;
        }
        length = stream.GetFilePos();
        return 0;
    }
    static std::string Rtf(const std::string& body)
    {
        // RTF counts \fs in half points, so \fs32 is a font size of 16.
        return "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs32 " + body + "}";
    }
    // The characters, narrowed (the texts here are plain ASCII).
    std::string Plain(CTextLayer& l)
    {
        const gCString& s = l.m_Editor.m_rtText.m_csText;
        std::string out;
        for (long k = 0; k < s.GetLength(); ++k)
            out += char(s.c_str()[k]);
        return out;
    }
    static std::string Floats(float a, float b)
    {
        // Goes through a stream so that the eight bytes have the layout WriteReal gives them, the
        // one the layer's reader expects.
        std::string s(8, '\0');
        gCMemFile f;
        EXPECT_EQ(f.WriteReal(a), 0);
        EXPECT_EQ(f.WriteReal(b), 0);
        EXPECT_EQ(f.Rewind(), 0);
        EXPECT_EQ(f.ReadBlock(s.data(), 8), 0);
        return s;
    }
};

TEST_F(CTextLayerBlocksTest, AZeroLengthTextRecordLoadsAnEmptyTextAndReadingGoesOn)
{
    // The layer holds a text beforehand, so a length of 0 afterwards shows that the empty record
    // replaced it.
    Text("AB");
    gCMemFile stream;
    Record(stream, CTextLayer::kTagRTF, "");
    Record(stream, CTextLayer::kTagOrigin, Floats(5, 6));
    ASSERT_EQ(ReadAll(*layer, stream), 0);
    EXPECT_EQ(layer->m_Editor.CurrentTextLength(), 0);
    EXPECT_EQ(layer->m_Editor.m_ptTextOrigin, gCRPoint(5, 6));
}

TEST_F(CTextLayerBlocksTest, APaddingRecordInAPaintingFileIsSkipped)
{
    gCMemFile stream;
    Record(stream, CTextLayer::kTagRTF, Rtf("Hi"));
    Record(stream, CTextLayer::kTagPadding, std::string(40, '\x7F'));
    Record(stream, CTextLayer::kTagOrigin, Floats(-3, 4));
    ASSERT_EQ(ReadAll(*layer, stream), 0);
    EXPECT_EQ(Plain(*layer), "Hi");
    EXPECT_EQ(layer->m_Editor.m_ptTextOrigin, gCRPoint(-3, 4));
}

TEST_F(CTextLayerBlocksTest, TheThreeRecordsComeBackThroughACopy)
{
    Text("Hello");
    layer->m_Editor.m_ptTextOrigin = gCRPoint(12.5f, -7);
    layer->m_Editor.m_rTextRotation = 0.125f;
    CTextLayer copy;
    ASSERT_EQ(copy.Copy(layer.get()), 0);
    EXPECT_EQ(Plain(copy), "Hello");
    EXPECT_EQ(copy.m_Editor.m_ptTextOrigin, gCRPoint(12.5f, -7));
    EXPECT_FLOAT_EQ(copy.m_Editor.m_rTextRotation, 0.125f);
    EXPECT_EQ(copy.Size(), gCPoint(200, 100));
    // Only text layers copy text layers.
    CLayer paint;
    EXPECT_EQ(copy.Copy(&paint), 6);
}

TEST_F(CTextLayerBlocksTest, UndoPropertyRecordsHaveOneLengthWhateverTheText)
{
    std::vector<int64_t> lengths;
    for (size_t n : {size_t(10), size_t(5000), size_t(20000)})
    {
        SCOPED_TRACE(n);
        CTextLayer l;
        ASSERT_EQ(l.SetSize(200, 100), 0);
        // The qualified name calls the CRichTextWidget version of SetText directly, even if the
        // editor's class overrides it.
        ASSERT_EQ(l.m_Editor.CRichTextWidget::SetText(gCString(std::string(n, 'x').c_str()), 0), 0);
        gCMemFile stream;
        ASSERT_EQ(l.PersistLayerPropertyUndoData(&stream), 0);
        lengths.push_back(stream.Length());
    }
    EXPECT_EQ(lengths[0], lengths[1]);
    EXPECT_EQ(lengths[0], lengths[2]);
}

TEST_F(CTextLayerBlocksTest, AnUndoPropertyRecordKeepsATextTooLongForItWhole)
{
    // Words on many rows, well past what the record holds.
    std::string text;
    while (text.size() < 12000)
        text += "yyyy ";
    {
        CRichText rich;
        ASSERT_EQ(rich.Insert(std::u16string(text.begin(), text.end()).c_str(), 0), 0);
        ASSERT_EQ(layer->SetText(rich), 0);
    }
    ASSERT_EQ(Plain(*layer).size(), text.size());
    layer->m_Editor.m_ptTextOrigin = gCRPoint(3, 4);
    // The undo manager's side file takes the text while it writes and
    // replays the record.
    CUndoRecorderStub names;
    CUndoTextSideFile side(names);
    // The scope has to stay open over both the writing and the reading back: the record has no
    // room for the whole text, and the reader needs the side file to find it.
    CUndoTextSideFile::CScope scope(&side);
    gCMemFile stream;
    ASSERT_EQ(layer->PersistLayerPropertyUndoData(&stream), 0);
    EXPECT_EQ(side.TextCount(), 1);
    CTextLayer back;
    ASSERT_EQ(back.SetSize(200, 100), 0);
    int64_t read = 0;
    ASSERT_EQ(ReadTextRecords(back, stream, read), 0);
    // A header is 12 bytes, a tag of 4 and a size of 8. After the text and its padding, which fill
    // kUndoTextSpace together, come the origin with 12 + 8 bytes and the rotation with 12 + 4, so
    // the length of the text doesn't matter.
    EXPECT_EQ(read, CTextLayer::kUndoTextSpace + 12 + 8 + 12 + 4);
    const std::string got = Plain(back);
    EXPECT_EQ(got.size(), text.size());
    // Compared inside EXPECT_TRUE so that a failure doesn't print both texts of 12000 characters.
    EXPECT_TRUE(got == text);
    EXPECT_EQ(back.m_Editor.m_ptTextOrigin, gCRPoint(3, 4));
}

namespace
{
// The bytes the program holds on its heap, as the allocator counts them.
int64_t HeapInUse()
{
    // The allocator counts large blocks that it maps separately in hblkhd and not in uordblks, so
    // both are needed to see long texts as well as small objects.
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks + m.hblkhd);
}

// A text whose RTF is well past what a property record holds.
std::u16string LongText(int edit)
{
    // The number at the start makes each edit's text different, so a step through the history can
    // be told from its neighbours.
    std::string text = "Edit " + std::to_string(edit) + ":";
    while (text.size() < 16000)
        text += " yyyy";
    return std::u16string(text.begin(), text.end());
}
} // namespace

TEST_F(CTextLayerBlocksTest, EditingLongTextsKeepsMemoryBoundedAndTheHistoryWhole)
{
    CTempFolder scratch;
    gCFolderRef folder;
    ASSERT_EQ(folder.SetReference(CTempFolder::Text(scratch.Root())), 0);
    backbone.m_ScratchDirectory = folder;
    CVTLUndoManager history;
    ASSERT_EQ(history.Initialise(200, 100, &canvas), 0);
    // The fixture gives up its pointer before the layer goes into the canvas's list; from here on
    // the test reaches the layer through text.
    CTextLayer* text = layer.release();
    ASSERT_EQ(canvas.m_LayerManager.m_aLayers.Add(text), 0);
    const long index = canvas.m_LayerManager.m_aLayers.GetSize() - 1;
    // Each edit records the layer's properties, then changes its text.
    const auto edit = [&](int n)
    {
        // The order matters: the properties are recorded before the change, so undoing edit n
        // brings back the text of edit n - 1.
        ASSERT_EQ(history.ProtectLayerData(index, canvas.m_LayerManager.m_aLayers), 0);
        ASSERT_EQ(text->m_Editor.CRichTextWidget::SetText(gCString(LongText(n).c_str()), 0), 0);
    };
    for (int n = 0; n < 3; ++n)
        edit(n); // buffers and caches settle first
    const int64_t start = HeapInUse();
    // 200 edits of at least 16000 characters come to 3.2 million bytes or more even at one byte a
    // character. A history that kept the texts on the heap would go well past the limit of 1048576
    // bytes checked below.
    for (int n = 3; n < 203; ++n)
        edit(n);
    EXPECT_LT(std::abs(HeapInUse() - start), int64_t(1) << 20);

    // The history still brings every long text back, both ways.
    const auto plain = [&] { return std::u16string(text->m_Editor.m_rtText.m_csText.c_str()); };
    // The last edit was number 202, so one step back gives the text of 201 and one step forward
    // gives 202 again.
    ASSERT_EQ(history.DoUndoRedo(1), 0);
    EXPECT_TRUE(plain() == LongText(201));
    ASSERT_EQ(history.DoUndoRedo(0), 0);
    EXPECT_TRUE(plain() == LongText(202));

    // Cleared, it leaves neither memory nor files behind.
    history.ResetManager();
    EXPECT_LT(std::abs(HeapInUse() - start), int64_t(1) << 20);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Root()));
}

TEST_F(CTextLayerBlocksTest, LoadingAtScaleTwoDoublesTheOriginAndEveryFontSize)
{
    gCMemFile stream;
    Record(stream, CTextLayer::kTagRTF, Rtf("A{\\fs48 B}"));
    Record(stream, CTextLayer::kTagOrigin, Floats(10, -5));
    CQK3ProjectIOFace::m_rScriptLoadScale = 2.0f;
    const long e = ReadAll(*layer, stream);
    // The scale is static, so it is set back to 1 before the result is checked; an ASSERT placed
    // earlier would return and leave 2 to the tests that follow.
    CQK3ProjectIOFace::m_rScriptLoadScale = 1.0f;
    ASSERT_EQ(e, 0);
    EXPECT_EQ(layer->m_Editor.m_ptTextOrigin, gCRPoint(20, -10));
    const auto& runs = layer->m_Editor.m_rtText.m_aCharProps;
    ASSERT_GE(runs.GetSize(), 2);
    // \fs32 is 16 points and doubles to 32; \fs48 is 24 points and doubles to 48. The size check
    // above comes first because runs[1] must exist.
    EXPECT_FLOAT_EQ(runs[0].m_rSize, 32.0f);
    EXPECT_FLOAT_EQ(runs[1].m_rSize, 48.0f);
}

TEST_F(CTextLayerBlocksTest, RtfWrittenByAnotherProgramLoads)
{
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/text-layer-pandoc.rtf", std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that can't be opened reads as an empty string, so this stops the test before an empty
    // text record could load without an error.
    ASSERT_FALSE(rtf.empty());
    gCMemFile stream;
    Record(stream, CTextLayer::kTagRTF, rtf);
    ASSERT_EQ(ReadAll(*layer, stream), 0);
    const std::string plain = Plain(*layer);
    EXPECT_NE(plain.find("Hello bold world"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Second line"), std::string::npos) << plain;
    EXPECT_GE(layer->m_Editor.RowCount(), 2);
}

TEST_F(CTextLayerBlocksTest, TheStreamsTextModeComesBackWhenTheRtfFailsToParse)
{
    gCMemFile stream;
    Record(stream, CTextLayer::kTagRTF, "{\\rtf1 {unclosed");
    ASSERT_EQ(stream.Rewind(), 0);
    // Set to 0 before the record is parsed, so the check after the failure shows that the mode is
    // put back on the error path too. The layer is left with no text and not with half of one.
    stream.m_fTextAsAscii = 0;
    int32_t tag = 0;
    int64_t size = 0;
    ASSERT_EQ(gCPersistencyUtils::ReadPersistencyHeader(&stream, tag, size), 0);
    EXPECT_NE(layer->ParseLoadLayerDataBlock(&stream, uint32_t(tag), size, nullptr), 0);
    EXPECT_EQ(stream.m_fTextAsAscii, 0);
    EXPECT_EQ(layer->m_Editor.CurrentTextLength(), 0);
}
