// The canvas preset file: writing and reading back every value with both
// images, the records a reader meets in other orders, cut short or damaged,
// the header line, grains named by record 2, and copies that own their
// images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "gCCmdTarget.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace qk3canvaspresettest
{
using Bytes = std::vector<uint8_t>;
// SetUp puts this text in the string table for the preset code to use, while HeaderLine builds the
// expected bytes from it directly, so the two sides can be compared.
const char16_t* const kHeader = u"Pigmora Canvas Preset";

// Appends the bytes as they lie in memory, so numbers go out in the machine's own byte order.
void Put(Bytes& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// A record is a 4-byte tag, an 8-byte length and the payload. A length of -1 stands for the
// payload's real size, and any other value is written as given, even if it is false. So -1 itself
// cannot be declared, and the negative case uses -4.
Bytes Record(int32_t tag, const Bytes& payload, int64_t length = -1)
{
    Bytes out;
    Put(out, &tag, 4);
    const int64_t declared = length == -1 ? int64_t(payload.size()) : length;
    Put(out, &declared, 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Two bytes for each UTF-16 unit, with neither a byte order mark nor a closing zero.
Bytes Text(const std::u16string& text)
{
    Bytes out;
    Put(out, text.data(), text.size() * 2);
    return out;
}

// The payload is as wide as the argument's type, so callers name the type, as in
// Value(int32_t(99)), to get the four bytes a record holds.
template <class T> Bytes Value(T value)
{
    Bytes out;
    Put(out, &value, sizeof value);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The default line is 21 characters and the two of the line end, 23 units or 46 bytes. Tests use
// this size to find the first record in a written file.
Bytes HeaderLine(const std::u16string& text = kHeader)
{
    return Text(text + u"\r\n");
}

// An 8-bit grain whose pixels tell their place.
std::unique_ptr<CImage8> Grain(int32_t width, int32_t height, uint8_t seed)
{
    // Neighbouring pixels differ by 17 across and 31 down, so swapped or shifted rows show. With
    // seed 7, the pixel at x 4, y 2 is 7 + 68 + 62 = 137. Larger sums would wrap at 256.
    auto image = std::make_unique<CImage8>(width, height);
    CImNav8 nav(image.get());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            nav.Row(y)[x] = uint8_t(seed + 17 * x + 31 * y);
    return image;
}

std::unique_ptr<CImage> Pattern(int32_t width, int32_t height, uint32_t seed)
{
    // The top byte is always FF, so the pixels are opaque. With seed 0x112233, the pixel at x 1, y
    // 1 is 0x112233 + 0x010203 + 0x302010, stored as 0xFF424446.
    auto image = std::make_unique<CImage>(width, height);
    CImNav nav(image.get());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            nav.Row(y)[x] = 0xFF000000u | (seed + 0x010203u * uint32_t(x) + 0x302010u * uint32_t(y));
    return image;
}

// Lists the pixels row by row, so pictures are compared by content and not by address. A null
// image gives an empty list, which lets a table row expect "no grain" by writing {}.
template <class Image, class Nav> std::vector<uint32_t> PixelsOf(Image* image)
{
    std::vector<uint32_t> out;
    if (!image)
        return out;
    Nav nav(image);
    for (int32_t y = 0; y < image->GetHeight(); ++y)
        for (int32_t x = 0; x < image->GetWidth(); ++x)
            out.push_back(uint32_t(nav.Row(y)[x]));
    return out;
}

std::vector<uint32_t> GrainPixels(CImage8* image)
{
    return PixelsOf<CImage8, CImNav8>(image);
}

std::vector<uint32_t> PatternPixels(CImage* image)
{
    return PixelsOf<CImage, CImNav>(image);
}

// Encodes in memory with the same image writer the program has. It needs the fixture's codec
// service and image type list, so it can be called only inside a test. The bytes are copied out
// because the stream ends with the function.
Bytes PngOf(CImageBase& image)
{
    gCMemFile png;
    EXPECT_EQ(gCImageIO::WriteImage(png, &image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    Bytes out(png.GetBlock()->m_pData, png.GetBlock()->m_pData + png.Length());
    return out;
}

// The PNG's chunk check value (CRC-32 as the format defines it).
uint32_t Crc32(const uint8_t* bytes, size_t n)
{
    // The register starts with all bits set and is inverted at the end, as the format asks. In the
    // loop, 0 - (crc & 1) is either zero or all ones, so the polynomial is applied only when the
    // bit shifted out was 1.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t k = 0; k < n; ++k)
    {
        crc ^= bytes[k];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The records of a file written in file form, after its header line.
struct SRecord
{
    int32_t tag;
    Bytes payload;
};

// Splits a file by its record heads alone, without the preset reader, so the writer is checked on
// its own. A negative length, or one past the end, stops the split, and the records found so far
// are returned.
std::vector<SRecord> RecordsOf(const Bytes& file, size_t headerBytes)
{
    std::vector<SRecord> out;
    size_t at = headerBytes;
    // Twelve bytes are the smallest head. A record holding a 4-byte value takes 16, so with the
    // 46-byte header the first payload is at 58 and the second record starts at 62.
    while (at + 12 <= file.size())
    {
        SRecord record{};
        int64_t length = 0;
        // Copied with memcpy because an image payload may have any length, so the next head can
        // start at an unaligned place.
        std::memcpy(&record.tag, &file[at], 4);
        std::memcpy(&length, &file[at + 4], 8);
        if (length < 0 || at + 12 + size_t(length) > file.size())
            break;
        record.payload.assign(file.begin() + long(at + 12), file.begin() + long(at + 12 + size_t(length)));
        out.push_back(record);
        at += 12 + size_t(length);
    }
    return out;
}

// A manager that knows one grain file by name, and keeps the names asked.
class CGrainFinder : public gCCmdTarget, public CQK3CanvasPresetManagerFace
{
public:
    long AddPreset(long) override { return 0; }
    long LoadCanvasGrain(gCStream*) override { return 0; }
    const CQK3CanvasPreset* CurrentPreset() const override { return nullptr; }
    long DoCanvasPresetPopupMenu(long, gCCmdTarget*) override { return 0; }
    long ReadPresetFile(const gCFRef*, CQK3CanvasPreset*) override { return 6; }
    // The name is noted before it is compared, so a refused name is on the list too, and an empty
    // list proves that the collection was not asked at all. The 2 for an unknown name is this
    // double's own answer; the preset's result for it is 24.
    long FindGrainFile(const gCString& name, gCFRef& file) override
    {
        m_aAsked.push_back(std::string(name.Ascii()));
        if (name != gCString(u"Rough.png"))
            return 2;
        file = m_File;
        return 0;
    }
    gCFRef m_File;
    std::vector<std::string> m_aAsked;
};

// Fills in the interface's remaining methods with empty answers. The tests need it only to hold
// the grain finder under its manager key.
class CInterface : public CQK3UIManagerFace
{
public:
    long EndToolTip(long, long) override { return 0; }
    CWidget* ControlRoot() override { return nullptr; }
    CQK3ReferenceManagerFace* ReferenceManager() override { return nullptr; }
    long ExecuteCommand(long, int64_t, gCCmdTarget*, long) override { return 0; }
};

class CanvasPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The header text has to be in the table before a preset is written or read, since a table
        // without it makes writing fail with 24.
        ASSERT_EQ(m_Strings.AddEntry(CQK3CanvasPreset::kHeaderTextID, gCString(kHeader), gCString()), 0);
        m_App.SetStringTable(&m_Strings);
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        auto finder = std::make_unique<CGrainFinder>();
        // The interface takes ownership in the next line, so the plain pointer is kept first. It
        // stays valid as long as m_UI holds the manager.
        m_pFinder = finder.get();
        m_UI.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(finder));
        m_App.m_pUIManager = &m_UI;
    }
    void TearDown() override
    {
        // m_UI is declared after m_App and so is destroyed before it. Clearing the pointer keeps
        // the application double from holding a dead interface.
        m_App.m_pUIManager = nullptr;
        gCFTypeList::ClearOSImageTypeList();
    }

    // The stream closes as the function returns, so the bytes are on disk before anyone opens the
    // path. Writing the same name again replaces the earlier contents.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_Temp.Native(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // A file that cannot be opened gives an empty list, so a test that must know the file exists
    // checks for that.
    static Bytes Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static gCFRef Ref(const std::string& path) { return gCFRef(gCString(path.c_str())); }

    // Reads the bytes as a file with ReadPersistencyData.
    long ReadBytes(CQK3CanvasPreset& preset, const Bytes& bytes)
    {
        // The file stays in the folder after the call, and the test of damaged records reads the
        // same one again through the file form.
        gCFRef ref = Ref(Write("read.canvaspreset", bytes));
        gCFile file;
        EXPECT_EQ(file.Open(&ref, 1), 0);
        return preset.ReadPersistencyData(&file);
    }

    // The codec service comes before its installer, so it is still alive when the installer is
    // taken down.
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    gCStringTable m_Strings;
    CAppDouble m_App;
    CInterface m_UI;
    CGrainFinder* m_pFinder = nullptr;
    CTempFolder m_Temp;
};

TEST_F(CanvasPresetTest, EveryValueAndBothImagesComeBackFromTheFile)
{
    std::unique_ptr<CImage8> grain = Grain(5, 3, 7);
    std::unique_ptr<CImage> pattern = Pattern(4, 2, 0x112233);
    CColouredPaperInfo paper;
    paper.m_imImage = pattern.get();
    paper.m_rScale = 0.75f;
    paper.m_rOpacity = 0.25f;
    CCanvasInfo info;
    // The scales and opacities here are sums of powers of two, such as 0.625, which a float holds
    // exactly. That is why the values read back can be compared for equality.
    info.m_pxPaperColour = CPixel(0x80C0B0A0u);
    info.m_nPaperOpacity = 200;
    info.m_rPaperTextureScale = 0.125f;
    info.m_rPaperTextureDepth = 0.875f;
    info.m_rPaperShine = 0.625f;
    info.m_rPaperReflect = 0.375f;
    info.m_fRenderRelief = 0;
    info.m_csPresetName = gCString(u"/somewhere/Old.canvaspreset");
    info.m_imPaperTexture = grain.get();

    CQK3CanvasPreset written;
    ASSERT_EQ(written.InitialiseFromCanvasInfo(&info, &paper), 0);
    const std::string path = m_Temp.Native("Every.canvaspreset");
    ASSERT_EQ(written.CreatePreset(Ref(path)), 0);

    // The records in their order, each image a PNG pngcheck accepts.
    const Bytes file = Read(path);
    const Bytes header = HeaderLine();
    ASSERT_GT(file.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    const std::vector<SRecord> records = RecordsOf(file, header.size());
    std::vector<int32_t> tags;
    for (const SRecord& r : records)
        tags.push_back(r.tag);
    // Tags 1 and 2 are not written: the grain goes out as an image in record 10, while a name in
    // record 2 is only read.
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    for (const SRecord& r : records)
        if (r.tag == 10 || r.tag == 11)
        {
            const std::string png = Write("record" + std::to_string(r.tag) + ".png", r.payload);
            // Runs the pngcheck tool from the shell, which must be installed for this test to
            // pass. It exits with 0 only for a sound PNG, an opinion independent of the program's
            // own decoder.
            EXPECT_EQ(std::system(("pngcheck -q '" + png + "' > /dev/null").c_str()), 0) << r.tag;
        }
        else if (r.tag == 15)
        {
            EXPECT_EQ(r.payload, Text(u"/somewhere/Old.canvaspreset\r\n"));
        }
        else
        {
            // Every other record holds a single 4-byte number or flag.
            EXPECT_EQ(r.payload.size(), 4u) << r.tag;
        }

    CQK3CanvasPreset read;
    const gCFRef ref = Ref(path);
    ASSERT_EQ(read.InitialiseFromPresetFile(&ref), 0);
    EXPECT_EQ(read.Version(), 2);
    const CCanvasInfo& back = read.CanvasInfo();
    EXPECT_EQ(uint32_t(back.m_pxPaperColour), 0x80C0B0A0u);
    EXPECT_EQ(back.m_nPaperOpacity, 200);
    EXPECT_EQ(back.m_rPaperTextureScale, 0.125f);
    EXPECT_EQ(back.m_rPaperTextureDepth, 0.875f);
    EXPECT_EQ(back.m_rPaperShine, 0.625f);
    EXPECT_EQ(back.m_rPaperReflect, 0.375f);
    EXPECT_EQ(back.m_fRenderRelief, 0);
    // The file it came from, not the one it was made from.
    EXPECT_EQ(std::string(back.m_csPresetName.Ascii()), path);
    EXPECT_EQ(read.ColouredPaperInfo().m_rScale, 0.75f);
    EXPECT_EQ(read.ColouredPaperInfo().m_rOpacity, 0.25f);
    ASSERT_NE(read.GrainImage(), nullptr);
    // The infos must point at the images the preset itself holds. The pixel comparisons below then
    // show that these carry the same content as the originals.
    EXPECT_EQ(back.m_imPaperTexture, read.GrainImage());
    EXPECT_EQ(read.ColouredPaperInfo().m_imImage, read.PatternImage());
    EXPECT_EQ(GrainPixels(read.GrainImage()), GrainPixels(grain.get()));
    EXPECT_EQ(PatternPixels(read.PatternImage()), PatternPixels(pattern.get()));
}

TEST_F(CanvasPresetTest, APaperWithoutGrainHasNoGrainRecordAndReadsBackWithoutOne)
{
    CCanvasInfo info;
    info.m_pxPaperColour = CPixel(0xFF102030u);
    CQK3CanvasPreset written;
    // A null paper is accepted as well, so a canvas without a coloured paper can be made into a
    // preset.
    ASSERT_EQ(written.InitialiseFromCanvasInfo(&info, nullptr), 0);
    const std::string path = m_Temp.Native("Plain.canvaspreset");
    ASSERT_EQ(written.CreatePreset(Ref(path)), 0);
    for (const SRecord& r : RecordsOf(Read(path), HeaderLine().size()))
        EXPECT_NE(r.tag, 10);

    CQK3CanvasPreset read;
    EXPECT_EQ(ReadBytes(read, Read(path)), 0);
    EXPECT_EQ(read.GrainImage(), nullptr);
    EXPECT_EQ(uint32_t(read.CanvasInfo().m_pxPaperColour), 0xFF102030u);
    CQK3CanvasPreset fromFile;
    const gCFRef ref = Ref(path);
    EXPECT_EQ(fromFile.InitialiseFromPresetFile(&ref), 0);
    EXPECT_EQ(fromFile.GrainImage(), nullptr);
}

TEST_F(CanvasPresetTest, RecordsAreReadInAnyOrderAndWhatTheyDoNotNameIsSteppedOver)
{
    std::unique_ptr<CImage8> grain = Grain(3, 2, 40);
    // All rows carry the same four facts: the colour, opacity 99, the pattern's opacity 0.5 and
    // the grain. One set of checks therefore serves every order. The unknown tag 40 has nine
    // bytes, so the record after it is found only if its length is respected.
    const struct
    {
        const char* name;
        Bytes records;
    } cases[] = {
        {"backwards, with a tag above 15",
         Join({Record(13, Value(0.5f)), Record(40, Bytes(9, 0xEE)), Record(10, PngOf(*grain)), Record(4, Value(int32_t(99))),
               Record(3, Value(uint32_t(0xFF0A0B0C)))})},
        // Record 3 says 8 bytes and holds the colour and four more: the
        // reader takes the colour and finds record 4 where it starts.
        {"a payload longer than its value",
         Join({Record(3, Join({Value(uint32_t(0xFF0A0B0C)), Value(uint32_t(0xDEADBEEF))})), Record(10, PngOf(*grain)),
               Record(4, Value(int32_t(99))), Record(13, Value(0.5f))})},
        // Record 6 holds 1.0; it is read as a real and goes nowhere.
        {"record 6 is ignored",
         Join({Record(6, Value(1.0f)), Record(3, Value(uint32_t(0xFF0A0B0C))), Record(4, Value(int32_t(99))),
               Record(13, Value(0.5f)), Record(10, PngOf(*grain))})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CQK3CanvasPreset read;
        EXPECT_EQ(ReadBytes(read, Join({HeaderLine(), c.records})), 0);
        // A fresh info supplies the defaults for values that no record names, so the test does not
        // repeat those numbers.
        CCanvasInfo expected;
        expected.m_pxPaperColour = CPixel(0xFF0A0B0Cu);
        expected.m_nPaperOpacity = 99;
        const CCanvasInfo& got = read.CanvasInfo();
        EXPECT_EQ(uint32_t(got.m_pxPaperColour), uint32_t(expected.m_pxPaperColour));
        EXPECT_EQ(got.m_nPaperOpacity, 99);
        EXPECT_EQ(got.m_rPaperTextureScale, expected.m_rPaperTextureScale);
        EXPECT_EQ(got.m_rPaperTextureDepth, expected.m_rPaperTextureDepth);
        EXPECT_EQ(got.m_rPaperShine, expected.m_rPaperShine);
        EXPECT_EQ(got.m_rPaperReflect, expected.m_rPaperReflect);
        EXPECT_EQ(read.ColouredPaperInfo().m_rOpacity, 0.5f);
        EXPECT_EQ(GrainPixels(read.GrainImage()), GrainPixels(grain.get()));
    }
}

TEST_F(CanvasPresetTest, TheHeaderLineMustMatchAfterTrimmingWithItsLetterCase)
{
    const struct
    {
        const char* name;
        std::u16string line;
        bool accepted;
    } cases[] = {
        {"exact", std::u16string(kHeader) + u"\r\n", true},
        {"blanks around it", std::u16string(u" \t") + kHeader + u"  \t\r\n", true},
        {"another letter case", u"pigmora canvas preset\r\n", false},
        {"another text", u"Pigmora Size Preset\r\n", false},
        {"empty", u"\r\n", false},
    };
    const Bytes records = Record(3, Value(uint32_t(0xFF445566)));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Join({Text(c.line), records});
        gCFRef ref = Ref(Write("header.canvaspreset", bytes));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        // The check reads the header line and must put the position back to 0, because the same
        // open file is read from its start just below.
        EXPECT_EQ(CQK3CanvasPreset::FileIsCanvasPreset(&file), c.accepted);
        EXPECT_EQ(file.GetFilePos(), 0);
        CQK3CanvasPreset read;
        // The same refusal has two codes: 6 from the stream reader and 16 from the form that opens
        // the file itself.
        EXPECT_EQ(read.ReadPersistencyData(&file), c.accepted ? 0 : 6);
        CQK3CanvasPreset fromFile;
        EXPECT_EQ(fromFile.InitialiseFromPresetFile(&ref), c.accepted ? 0 : 16);
        if (c.accepted)
        {
            EXPECT_EQ(uint32_t(fromFile.CanvasInfo().m_pxPaperColour), 0xFF445566u);
        }
    }
    // A string table without the header text writes nothing and reads
    // nothing.
    ASSERT_EQ(m_Strings.RemoveEntry(CQK3CanvasPreset::kHeaderTextID), 0);
    gCMemFile out;
    EXPECT_EQ(CQK3CanvasPreset::WritePersistencyData(&out, &CCanvasInfo::m_ciDefaultCanvasInfo,
                                                     &CColouredPaperInfo::m_cpDefaultColouredPaper),
              24);
    EXPECT_EQ(out.Length(), 0);
}

TEST_F(CanvasPresetTest, DamagedRecordsAreRefusedWithTheirCodes)
{
    std::unique_ptr<CImage8> grain = Grain(3, 2, 40);
    Bytes damagedPng = PngOf(*grain);
    // The first 40 bytes, which include the signature and the whole IHDR chunk, stay intact, and
    // so do the last 12, the closing IEND chunk. The file still looks like a PNG and fails only
    // when its contents are decoded.
    for (size_t k = 40; k < damagedPng.size() - 12; ++k)
        damagedPng[k] ^= 0x5A;
    // A PNG whose header declares a picture too big to take.
    Bytes hugePng = PngOf(*grain);
    const uint32_t side = 0x00009C40; // 40000, big-endian in the header
    const uint8_t big[4] = {uint8_t(side >> 24), uint8_t(side >> 16), uint8_t(side >> 8), uint8_t(side)};
    // The width is at 16, after the 8-byte signature and the chunk's length and type, and the
    // height follows at 20.
    std::memcpy(&hugePng[16], big, 4);
    std::memcpy(&hugePng[20], big, 4);
    // The check value covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is
    // stored right behind them at 29. It has to be worked out again, or the decoder could refuse
    // the picture for the wrong reason.
    const uint32_t crc = Crc32(&hugePng[12], 17); // "IHDR" and its 13 bytes
    const uint8_t crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    std::memcpy(&hugePng[29], crcBytes, 4);
    {
        const std::string path = Write("huge.png", hugePng);
        // The command succeeds only when pngcheck's output mentions CRC, so here success of the
        // command is the failure being looked for.
        ASSERT_EQ(std::system(("pngcheck -q '" + path + "' 2>&1 | grep -q CRC").c_str()) == 0, false)
            << "the header's check value is right, so only its size refuses it";
    }
    // Code 17 is for a length that is zero, negative or past the end, 16 for a head that ends too
    // early, and 24 for an image that cannot be taken.
    const struct
    {
        const char* name;
        Bytes records;
        long result;
    } cases[] = {
        {"a zero length", Record(3, Bytes(), 0), 17},
        {"a negative length", Record(3, Value(uint32_t(1)), -4), 17},
        {"a length past the end", Record(3, Value(uint32_t(1)), 400), 17},
        {"a record head cut short", Bytes{1, 0, 0}, 16},
        {"a grain that does not decode", Record(10, damagedPng), 24},
        {"a grain too big to take", Record(10, hugePng), 24},
        {"a pattern too big to take", Record(11, hugePng), 24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CQK3CanvasPreset read;
        // A good record 4 goes first, so the damage is met in the middle of reading and not at the
        // first record.
        EXPECT_EQ(ReadBytes(read, Join({HeaderLine(), Record(4, Value(int32_t(12))), c.records})), c.result);
        EXPECT_EQ(read.GrainImage(), nullptr);
        EXPECT_EQ(read.PatternImage(), nullptr);
        // The file form hands the code on.
        CQK3CanvasPreset fromFile;
        // This is the file that ReadBytes has just written for the same row.
        const gCFRef ref = Ref(m_Temp.Native("read.canvaspreset"));
        EXPECT_EQ(fromFile.InitialiseFromPresetFile(&ref), c.result);
    }
    // An image payload past the stream's end, met by the payload reader
    // itself.
    gCMemFile stream;
    ASSERT_EQ(stream.WriteBlock("abcd", 4), 0);
    // Writing leaves the position at the end, so without this the four bytes would not be there to
    // read. Asking for five of them then gives 16.
    ASSERT_EQ(stream.Rewind(), 0);
    CQK3CanvasPreset preset;
    EXPECT_EQ(preset.ParseBlock(&stream, 10, 5), 16);
    EXPECT_EQ(preset.ParseBlock(nullptr, 3, 4), 6);
}

TEST_F(CanvasPresetTest, AGrainIsFoundByNameOnlyInTheGrainCollection)
{
    // Both grains have four pixels but different values, so the pixel list tells which of the two
    // ended up in the preset.
    std::unique_ptr<CImage8> named = Grain(2, 2, 90);
    std::unique_ptr<CImage8> carried = Grain(4, 1, 3);
    m_pFinder->m_File = Ref(Write("Rough.png", PngOf(*named)));
    // A real, readable grain outside the collection, so the path is refused for where it points
    // and not because the file is missing.
    const std::string outside = Write("Outside.png", PngOf(*named));
    const struct
    {
        const char* name;
        Bytes records;
        long result;
        std::vector<uint32_t> grain;
        std::vector<std::string> asked;
    } cases[] = {
        {"a name the collection holds", Record(2, Text(u" Rough.png\r\n")), 0, GrainPixels(named.get()), {"Rough.png"}},
        {"record 2 after record 10 is ignored", Join({Record(10, PngOf(*carried)), Record(2, Text(u"Rough.png"))}), 0,
         GrainPixels(carried.get()), {}},
        {"record 10 after record 2 replaces the grain", Join({Record(2, Text(u"Rough.png")), Record(10, PngOf(*carried))}),
         0, GrainPixels(carried.get()), {"Rough.png"}},
        {"a name the collection lacks", Record(2, Text(u"Smooth.png")), 24, {}, {"Smooth.png"}},
        {"a path outside", Record(2, Text(std::u16string(outside.begin(), outside.end()))), 24, {}, {}},
        {"a name climbing out", Record(2, Text(u"../Rough.png")), 24, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The finder lasts through all rows, so names asked in the row before would otherwise be
        // counted here.
        m_pFinder->m_aAsked.clear();
        CQK3CanvasPreset read;
        EXPECT_EQ(ReadBytes(read, Join({HeaderLine(), c.records})), c.result);
        EXPECT_EQ(GrainPixels(read.GrainImage()), c.grain);
        // For a path and for a name with "../" the list must be empty: such names are turned down
        // before the collection is asked. A grain already taken from record 10 likewise keeps
        // record 2 from asking.
        EXPECT_EQ(m_pFinder->m_aAsked, c.asked);
    }
}

TEST_F(CanvasPresetTest, ReadingAFileDropsWhatThePresetHeldBefore)
{
    std::unique_ptr<CImage> pattern = Pattern(2, 2, 0x445566);
    std::unique_ptr<CImage8> grain = Grain(2, 2, 1);
    CQK3CanvasPreset preset;
    // SetPatternImage also takes an 8-bit picture, so the cast names the overload that is meant.
    ASSERT_EQ(preset.SetPatternImage(static_cast<const CImage*>(pattern.get())), 0);
    ASSERT_EQ(preset.SetGrainImage(static_cast<const CImage8*>(grain.get())), 0);
    preset.ColouredPaperInfo().m_rScale = 0.9f;
    const Bytes file = Join({HeaderLine(), Record(3, Value(uint32_t(0xFF010101)))});
    gCFRef ref = Ref(Write("plain.canvaspreset", file));
    ASSERT_EQ(preset.InitialiseFromPresetFile(&ref), 0);
    EXPECT_EQ(preset.PatternImage(), nullptr);
    EXPECT_EQ(preset.ColouredPaperInfo().m_imImage, nullptr);
    EXPECT_EQ(preset.GrainImage(), nullptr);
    // The file holds only the colour record, so the 0.9 set above must give way to the default 0.5
    // and not survive the reading.
    EXPECT_EQ(preset.ColouredPaperInfo().m_rScale, 0.5f);
    // The stream form likewise, with the memory stream's form of the
    // records as the settings keep them.
    ASSERT_EQ(preset.SetPatternImage(static_cast<const CImage*>(pattern.get())), 0);
    gCMemFile saved;
    CCanvasInfo info;
    ASSERT_EQ(CQK3CanvasPreset::WritePersistencyData(&saved, &info, &CColouredPaperInfo::m_cpDefaultColouredPaper), 0);
    // The stream is handed over just as the writer left it, with no Rewind here.
    EXPECT_EQ(preset.InitialiseFromPresetFile(&saved, gCString()), 0);
    EXPECT_EQ(preset.PatternImage(), nullptr);
}

TEST_F(CanvasPresetTest, NoImageGivenChangesNothingAndCopiesOwnTheirImages)
{
    std::unique_ptr<CImage8> grain = Grain(3, 3, 5);
    std::unique_ptr<CImage> pattern = Pattern(2, 3, 0x102030);
    CQK3CanvasPreset preset;
    ASSERT_EQ(preset.SetGrainImage(static_cast<const CImage8*>(grain.get())), 0);
    ASSERT_EQ(preset.SetPatternImage(static_cast<const CImage*>(pattern.get())), 0);
    // The addresses are kept so that the next calls can show more than equal pixels: a null image
    // returns 0 and leaves the very same objects in place.
    CImage8* heldGrain = preset.GrainImage();
    CImage* heldPattern = preset.PatternImage();
    EXPECT_EQ(preset.SetGrainImage(static_cast<const CImage8*>(nullptr)), 0);
    EXPECT_EQ(preset.SetPatternImage(static_cast<const CImage8*>(nullptr)), 0);
    EXPECT_EQ(preset.GrainImage(), heldGrain);
    EXPECT_EQ(preset.PatternImage(), heldPattern);
    // An 8-bit picture given as the pattern becomes grey pixels.
    ASSERT_EQ(preset.SetPatternImage(static_cast<const CImage8*>(grain.get())), 0);
    // The grain's first pixel is its seed, 5, which becomes the grey 0x050505 under a full top
    // byte.
    EXPECT_EQ(PatternPixels(preset.PatternImage())[0], 0xFF050505u);

    std::unique_ptr<CQK3CanvasPreset> original = std::make_unique<CQK3CanvasPreset>(preset);
    CQK3CanvasPreset copy;
    ASSERT_EQ(copy.InitialiseFromPreset(original.get()), 0);
    ASSERT_NE(copy.GrainImage(), nullptr);
    EXPECT_NE(copy.GrainImage(), original->GrainImage());
    // The original is destroyed before the copy's pixels are read, so an image shared between the
    // two would no longer be there.
    original.reset();
    EXPECT_EQ(GrainPixels(copy.GrainImage()), GrainPixels(grain.get()));
    // The pointers inside the copied infos have to lead to the copy's own image and paper. Copied
    // as they stood, they would still lead into the original.
    EXPECT_EQ(copy.CanvasInfo().m_imPaperTexture, copy.GrainImage());
    EXPECT_EQ(copy.AttachedCanvasInfo().m_pColouredPaper, &copy.ColouredPaperInfo());
    EXPECT_EQ(copy.InitialiseFromPreset(nullptr), 6);
}

TEST_F(CanvasPresetTest, AFailedWriteKeepsTheOldFile)
{
    const std::string path = m_Temp.Native("Kept.canvaspreset");
    CQK3CanvasPreset preset;
    ASSERT_EQ(preset.CreatePreset(Ref(path)), 0);
    const Bytes before = Read(path);
    ASSERT_FALSE(before.empty());
    // Taking the header text away is a simple way to make the writer fail with 24 while the path
    // itself stays writable.
    ASSERT_EQ(m_Strings.RemoveEntry(CQK3CanvasPreset::kHeaderTextID), 0);
    // The colour is changed so that a file written again after all would differ from the bytes
    // kept in "before".
    preset.CanvasInfo().m_pxPaperColour = CPixel(0xFF000000u);
    EXPECT_EQ(preset.CreatePreset(Ref(path)), 24);
    EXPECT_EQ(Read(path), before);
}
} // namespace qk3canvaspresettest
