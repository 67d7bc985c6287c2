/*
 * Checks the Photoshop document writer by taking its output apart byte by byte and by reading it
 * back. The fixture writes an image into a memory file, and a small big-endian parser splits the
 * bytes into header fields, resources, layer section and image data for the tests to compare. The
 * row packer, the resource writer and the string writers are also called directly, with no
 * document around them. A headless codec service supplies the thumbnail's encoded bytes. The last
 * test pins whole outputs by digest, so a changed byte shows even when the document still reads
 * back.
 */
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CMemBlock.h"
#include "FormatsTestSupport.h"
#include "ImagePixels.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"

namespace
{
// A written document taken apart by its section lengths.
struct SParsed
{
    uint16_t nChannels = 0, nDepth = 0, nMode = 0;
    uint32_t nHeight = 0, nWidth = 0;
    // Kept beside the map because the map sorts by id: a document's 1005, 1037, 1034, 1036 would
    // come out of it as 1005, 1034, 1036, 1037.
    std::vector<uint16_t> resourceOrder;
    std::map<uint16_t, std::vector<uint8_t>> resources;
    std::vector<uint8_t> layerSection;
    uint16_t nCompression = 0xFFFF;
    std::vector<uint8_t> imageData;
};

// Reads big-endian numbers and byte runs from one moving position. It keeps a reference, so the
// vector given to it must outlive the reader.
class CReader
{
public:
    explicit CReader(const std::vector<uint8_t>& bytes) : m_aBytes(bytes) {}
    // Each byte pushes the earlier ones up by 8 bits, so 01 2C gives 0x012C, which is 300. Past
    // the end a byte counts as 0 and the position stays, so a short document fails a comparison
    // instead of reading outside the vector.
    uint32_t U(int n)
    {
        uint32_t v = 0;
        for (int k = 0; k < n; ++k)
            v = v << 8 | (m_nAt < m_aBytes.size() ? m_aBytes[m_nAt++] : 0);
        return v;
    }
    std::vector<uint8_t> Take(size_t n)
    {
        // The position never passes the vector's size, so the subtraction cannot wrap; asking for
        // too much gives what is left.
        n = std::min(n, m_aBytes.size() - m_nAt);
        std::vector<uint8_t> out(m_aBytes.begin() + long(m_nAt), m_aBytes.begin() + long(m_nAt + n));
        m_nAt += n;
        return out;
    }
    size_t At() const { return m_nAt; }

private:
    const std::vector<uint8_t>& m_aBytes;
    size_t m_nAt = 0;
};

// The reads must follow the order of the fields in the document, as each one moves the position.
// The checks are EXPECT because ASSERT returns without a value and cannot be used in a function
// that returns one.
SParsed Parse(const std::vector<uint8_t>& bytes)
{
    SParsed p;
    CReader r(bytes);
    EXPECT_EQ(r.U(4), gCPsdIO::FourCC("8BPS"));
    EXPECT_EQ(r.U(2), 1u);
    EXPECT_EQ(r.U(4), 0u);
    EXPECT_EQ(r.U(2), 0u);
    p.nChannels = uint16_t(r.U(2));
    p.nHeight = r.U(4);
    p.nWidth = r.U(4);
    p.nDepth = uint16_t(r.U(2));
    p.nMode = uint16_t(r.U(2));
    EXPECT_EQ(r.U(4), 0u); // colour mode data
    const uint32_t resources = r.U(4);
    // Taken after the length itself has been read, since the length counts only the bytes that
    // follow it.
    const size_t end = r.At() + resources;
    while (r.At() < end)
    {
        EXPECT_EQ(r.U(4), gCPsdIO::FourCC("8BIM"));
        const uint16_t id = uint16_t(r.U(2));
        EXPECT_EQ(r.U(2), 0u); // empty name
        const uint32_t length = r.U(4);
        EXPECT_EQ(length % 2, 0u) << id;
        p.resourceOrder.push_back(id);
        p.resources[id] = r.Take(length);
    }
    p.layerSection = r.Take(r.U(4));
    p.nCompression = uint16_t(r.U(2));
    // The whole document's size is more than can be left here, so this takes everything up to the
    // end.
    p.imageData = r.Take(bytes.size());
    return p;
}

class PsdWriter : public testing::Test
{
protected:
    // Gives back the file's bytes even when a refusal is expected, so that a test can also check
    // that nothing was written.
    std::vector<uint8_t> Write(CImageBase& image, long expected = 0)
    {
        gCMemFile file;
        gCPsdIO psd;
        EXPECT_EQ(psd.WriteImage(file, &image, m_Resolution), expected);
        return Contents(file);
    }

    CHeadlessImageCodecService m_Codecs;
    // The service is declared before the two members that refer to it, so it is constructed before
    // them and destroyed after them.
    CScopedService<CImageCodecService> m_Install{&m_Codecs};
    CScopedImageTypes m_Types{m_Codecs};
    gCPsdIO::CPSDResolutionInfo m_Resolution{0x012C0000, 1, 5, 0x012C0000, 1, 5};
};

std::vector<uint8_t> Packed(const std::vector<uint8_t>& row)
{
    // Room for twice the row and 2 more, so the limit does not cut the packing short. The result
    // is then cut to the counted length, which makes each comparison check the counting and the
    // writing function together.
    std::vector<uint8_t> out(row.size() * 2 + 2);
    gCPsdIO::WriteCompressedRowToBuffer(row.data(), int32_t(row.size()), out.data(), int32_t(out.size()));
    out.resize(gCPsdIO::CalcRLERowLength(row.data(), int32_t(row.size())));
    return out;
}

TEST(PsdPacking, RowsPackAsTheFormatAsks)
{
    const uint8_t A = 10, B = 20, C = 30, D = 40;
    // A negative count n repeats the next byte 1 - n times, and a run is cut at 127: -126 gives
    // 127 bytes, twice, and -45 gives the last 46, together 300.
    std::vector<uint8_t> run300(300, A), packed300 = {uint8_t(-126), A, uint8_t(-126), A, uint8_t(-45), A};
    const struct
    {
        // A count n of 0 or more is followed by n + 1 literal bytes. In "A B B C" the pair does
        // not become a run: two literals of two bytes meet in its middle.
        const char* name;
        std::vector<uint8_t> row, packed;
    } cases[] = {
        {"A A A B", {A, A, A, B}, {uint8_t(-2), A, 0, B}},
        {"A B C D", {A, B, C, D}, {3, A, B, C, D}},
        {"A B B C", {A, B, B, C}, {1, A, B, 1, B, C}},
        {"300 equal", run300, packed300},
        {"one byte", {B}, {0, B}},
        {"A A", {A, A}, {uint8_t(-1), A}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Packed(c.row), c.packed);
        // The pixel form packs one byte plane the same way.
        for (int32_t shift : {0, 8, 16, 24})
        {
            std::vector<uint32_t> pixels;
            // Clears the plane under test and puts the row's byte there, while the other planes
            // keep 0x5A. With shift 8 and byte 10 the pixel is 0x5A5A0A5A, so reading a wrong
            // plane would give 0x5A.
            for (uint8_t b : c.row)
                pixels.push_back(0x5A5A5A5Au ^ (0x5Au << shift) ^ (uint32_t(b) << shift));
            std::vector<uint8_t> out(c.packed.size());
            EXPECT_EQ(gCPsdIO::CalcRLERowLength(pixels.data(), int32_t(pixels.size()), shift), c.packed.size());
            gCPsdIO::WriteCompressedRowToBuffer(pixels.data(), int32_t(pixels.size()), shift, out.data(),
                                                int32_t(out.size()));
            EXPECT_EQ(out, c.packed) << shift;
        }
    }
    // A buffer too short is filled only as far as whole pieces fit.
    std::vector<uint8_t> out(7, 0xEE);
    // The literal takes A, B, C and the first D in 5 bytes. The two Ds left need 2 more, but the
    // limit is 6, so the sixth byte stays untouched rather than holding half a piece.
    const std::vector<uint8_t> row = {A, B, C, D, D, D};
    gCPsdIO::WriteCompressedRowToBuffer(row.data(), int32_t(row.size()), out.data(), 6);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, A, B, C, D, 0xEE, 0xEE}));
}

TEST(PsdPacking, RandomRowsUnpackToThemselves)
{
    // A fixed seed gives the same rows on every run, so a failing trial number can be reproduced.
    std::mt19937 random(1234);
    for (int trial = 0; trial < 400; ++trial)
    {
        // Lengths go from 1 to 300, past the longest run. Odd trials draw from at most 3 values
        // and even ones from up to 200.
        const int32_t length = 1 + int32_t(random() % 300);
        // Few values, so that runs and literals both come.
        const uint32_t values = 1 + random() % (trial % 2 ? 3 : 200);
        std::vector<uint8_t> row(size_t(length), 0);
        for (uint8_t& b : row)
            b = uint8_t(random() % values);
        const uint16_t expected = gCPsdIO::CalcRLERowLength(row.data(), length);
        // The 8 spare bytes let the packer write past the count if the two functions disagree, and
        // the marker shows it.
        std::vector<uint8_t> packed(size_t(expected) + 8, 0xEE);
        gCPsdIO::WriteCompressedRowToBuffer(row.data(), length, packed.data(), int32_t(packed.size()));
        // Exactly the counted bytes are written.
        EXPECT_EQ(packed[expected], 0xEE);
        gCMemFile file;
        Fill(file, std::vector<uint8_t>(packed.begin(), packed.begin() + expected));
        CMemBlock back;
        ASSERT_TRUE(back.Resize(unsigned(length), 0));
        ASSERT_EQ(gCPsdIO::DeRLE(file, back, 1, expected), 0) << trial;
        ASSERT_EQ(std::vector<uint8_t>(back.m_pData, back.m_pData + length), row) << trial;
    }
}

TEST_F(PsdWriter, OpaqueAndTransparentDocuments)
{
    CImage image(5, 3);
    // The products reach at most 160 and 140, so no colour spills into its neighbour's byte.
    Paint(image, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 70) << 8 | 7u; });
    SParsed opaque = Parse(Write(image));
    EXPECT_EQ(opaque.nChannels, 3);
    EXPECT_EQ(opaque.nWidth, 5u);
    EXPECT_EQ(opaque.nHeight, 3u);
    EXPECT_EQ(opaque.nDepth, 8);
    EXPECT_EQ(opaque.nMode, 3);
    EXPECT_TRUE(opaque.layerSection.empty());
    EXPECT_EQ(opaque.resourceOrder, (std::vector<uint16_t>{1005, 1037, 1034, 1036}));
    EXPECT_EQ(opaque.resources[1005], CBytes().Be32(0x012C0000).Be16(1).Be16(5).Be32(0x012C0000).Be16(1).Be16(5).Get());
    EXPECT_EQ(opaque.resources[1037], CBytes().Be32(30).Get());
    // One byte, padded to two.
    EXPECT_EQ(opaque.resources[1034], (std::vector<uint8_t>{0, 0}));

    {
        // The block ends the navigator's life before the image is written again.
        CImNav nav(&image);
        nav.Row(2)[4] = CPixel(0x00000000);
        // Half transparent, darker than white could have left it: our
        // documents' merged colours are straight and read back as such.
        nav.Row(1)[1] = CPixel(0x80102030);
    }
    SParsed transparent = Parse(Write(image));
    EXPECT_EQ(transparent.nChannels, 4);
    CReader layers(transparent.layerSection);
    const uint32_t infoLength = layers.U(4);
    // The 8 are the info length field itself and the 4-byte length of the empty mask.
    EXPECT_EQ(infoLength + 8, transparent.layerSection.size()); // and the empty global mask
    EXPECT_EQ(layers.U(2), 0xFFFFu);                            // -1: merged transparency
    EXPECT_EQ(layers.U(4), 0u);
    EXPECT_EQ(layers.U(4), 0u);
    EXPECT_EQ(layers.U(4), 3u);
    EXPECT_EQ(layers.U(4), 5u);
    EXPECT_EQ(layers.U(2), 4u);
    uint32_t channelBytes = 0;
    for (int c = 0; c < 4; ++c)
    {
        // The ids run from -1 for transparency to 2, each followed by its length.
        EXPECT_EQ(int16_t(layers.U(2)), c - 1);
        channelBytes += layers.U(4);
    }
    EXPECT_EQ(layers.U(4), gCPsdIO::FourCC("8BIM"));
    EXPECT_EQ(layers.U(4), gCPsdIO::FourCC("norm"));
    EXPECT_EQ(layers.U(4), 0xFF000800u);
    // The 20 bytes are the 8 zero bytes and the 12-byte name read next.
    EXPECT_EQ(layers.U(4), 20u);
    EXPECT_EQ(layers.U(8), 0u);
    // A length byte of 11 and 11 characters, the trailing space included, make 12 bytes. The
    // length is a string of its own because the B and a after \x0b would be read as further hex
    // digits.
    std::vector<uint8_t> name = layers.Take(12);
    EXPECT_EQ(std::string(name.begin(), name.end()), std::string("\x0b") + "Background ");
    // The channels' lengths cover exactly the data up to the section's end.
    EXPECT_EQ(layers.At() + channelBytes + 4, transparent.layerSection.size());

    // Read back by the reader: the same pixels.
    gCMemFile file;
    Fill(file, Write(image));
    CImage back;
    gCPsdIO psd;
    ASSERT_EQ(psd.ReadImage(file, &back), 0);
    EXPECT_EQ(Pixels(back), Pixels(image));
}

TEST_F(PsdWriter, UniformImagesPackAndNoiseStaysRaw)
{
    CImage uniform(64, 16);
    Paint(uniform, [](int32_t, int32_t) { return 0xFF336699u; });
    SParsed packed = Parse(Write(uniform));
    // Raw data would take 3 * 64 * 16 = 3072 bytes and the packed form takes 192, so packing is
    // chosen.
    EXPECT_EQ(packed.nCompression, 1);
    // Per row a table entry of 2 bytes and a row of 2: one run of 64.
    EXPECT_EQ(packed.imageData.size(), size_t(3 * 16 * 2 + 3 * 16 * 2));
    {
        CImNav nav(&uniform);
        for (int32_t channel = 0; channel < 4; ++channel)
            EXPECT_EQ(gCPsdIO::CalcCompressedSize(nav, channel), 16u * 2 + 16u * 2);
    }
    // The first entry of the row table, big-endian: the first row packs into 2 bytes.
    EXPECT_EQ(packed.imageData[0], 0);
    EXPECT_EQ(packed.imageData[1], 2);

    CImage8 noise(300, 200);
    std::mt19937 random(7);
    {
        CImNav8 nav(&noise);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x)
                nav.Row(y)[x] = uint8_t(random());
    }
    SParsed raw = Parse(Write(noise));
    EXPECT_EQ(raw.nChannels, 1);
    EXPECT_EQ(raw.nMode, 1);
    EXPECT_EQ(raw.nCompression, 0);
    ASSERT_EQ(raw.imageData.size(), size_t(200 * 300));
    // Index 2399 is the last pixel of row 7, which a wrong row length would move. The size has to
    // be asserted first, or the index could lie outside.
    EXPECT_EQ(raw.imageData[299 + 300 * 7], GreyLevels(noise)[299 + 300 * 7]);
    EXPECT_EQ(raw.imageData, GreyLevels(noise));
}

TEST_F(PsdWriter, ThumbnailsAreAtMost112)
{
    // The longer side becomes 112, also when that enlarges the image, and the other keeps the
    // proportion but not less than 1: 1 * 112 / 3000 would be 0.
    const struct
    {
        int32_t nWidth, nHeight;
        uint32_t nThumbWidth, nThumbHeight;
    } cases[] = {{50, 100, 56, 112}, {1000, 500, 112, 56}, {3000, 1, 112, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nWidth);
        CImage image(c.nWidth, c.nHeight);
        Paint(image, [](int32_t, int32_t) { return 0xFF808080u; });
        // Forgets the encodings of earlier cases, so that the single one found below belongs to
        // this document.
        m_Codecs.Clear();
        SParsed p = Parse(Write(image));
        CReader r(p.resources[1036]);
        EXPECT_EQ(r.U(4), 1u);
        EXPECT_EQ(r.U(4), c.nThumbWidth);
        EXPECT_EQ(r.U(4), c.nThumbHeight);
        // Rows of 24-bit pixels are rounded up to whole 32-bit words: 56 pixels are 1344 bits, 42
        // words, 168 bytes.
        const uint32_t rowBytes = (c.nThumbWidth * 24 + 31) / 32 * 4;
        EXPECT_EQ(r.U(4), rowBytes);
        EXPECT_EQ(r.U(4), rowBytes * c.nThumbHeight);
        EXPECT_EQ(r.U(4), 4u);
        EXPECT_EQ(r.U(2), 24u);
        EXPECT_EQ(r.U(2), 1u);
        EXPECT_EQ(r.Take(4), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}));
        // Encoded as JPEG with the default quality.
        ASSERT_EQ(m_Codecs.Encodes().size(), 1u);
        EXPECT_EQ(m_Codecs.Encodes()[0].sMimeType, "image/jpeg");
        EXPECT_EQ(m_Codecs.Encodes()[0].nQuality, 85);
        EXPECT_EQ(uint32_t(m_Codecs.Encodes()[0].nWidth), c.nThumbWidth);
    }
}

TEST_F(PsdWriter, RefusalsWriteNothing)
{
    // An image without pixels is no error: the result is 0 and the file stays empty.
    CImage none;
    EXPECT_TRUE(Write(none).empty());
    // Larger than the reader takes.
    CImage8 wide(30001, 1);
    EXPECT_TRUE(Write(wide, 6).empty());
    // The greatest width accepted; one pixel more was refused above with code 6.
    CImage8 widest(30000, 1);
    EXPECT_FALSE(Write(widest).empty());
    CImage16 deep(4, 4);
    EXPECT_TRUE(Write(deep, 6).empty());
    // A thumbnail that cannot be encoded fails the document.
    CImage image(4, 4);
    gCMemFile file;
    gCPsdIO psd;
    CHeadlessImageCodecService silent;
    CScopedService<CImageCodecService> install(&silent);
    CScopedImageTypes types(silent, false);
    EXPECT_EQ(psd.WriteImage(file, &image, m_Resolution), 16);
}

TEST(PsdWriterResources, EachIdWritesItsData)
{
    // The two axes differ in every field, so a swapped or repeated one shows in the expected
    // bytes.
    const gCPsdIO::CPSDResolutionInfo resolution{0x00480000, 1, 5, 0x00600000, 2, 3};
    const struct
    {
        uint16_t nId;
        std::vector<uint8_t> data;
    } cases[] = {
        {1005, CBytes().Be32(0x00480000).Be16(1).Be16(5).Be32(0x00600000).Be16(2).Be16(3).Get()},
        {1011, std::vector<uint8_t>(8, 0)},
        {1034, {0, 0}},
        {1036, {}}, // no image, no thumbnail
        {1037, CBytes().Be32(30).Get()},
        {1044, CBytes().Be32(0).Get()},
        {10000, CBytes().Be16(1).U8(0).U8(0).Be32(0).Be16(2).Get()},
        {1234, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nId);
        gCMemFile file;
        // No image is passed: only the thumbnail needs one, and 1036 then has length 0. The
        // unknown id 1234 likewise still gets its header, so the resource list stays readable.
        ASSERT_EQ(gCPsdIO::WriteImageResource(file, c.nId, nullptr, resolution), 0);
        EXPECT_EQ(Contents(file),
                  CBytes().Text("8BIM").Be16(c.nId).Be16(0).Be32(uint32_t(c.data.size())).Append(c.data).Get());
    }
}

TEST(PsdWriterStrings, UnicodeStringsAndDescriptorKeys)
{
    gCMemFile file;
    // The count includes the closing zero: two characters give 3, followed by three units.
    ASSERT_EQ(gCPsdIO::WriteUniString(file, gCString(u"A\u00e9")), 0);
    // A length of 0 is written before a four-character code; any other length, as in the next
    // call, is followed by that many characters of the text.
    ASSERT_EQ(gCPsdIO::WriteDescriptorKey(file, gCPsdIO::FourCC("Txt "), 0, nullptr), 0);
    ASSERT_EQ(gCPsdIO::WriteDescriptorKey(file, 0, 8, "warpRota"), 0);
    EXPECT_EQ(Contents(file), CBytes()
                                  .Be32(3)
                                  .Be16(u'A')
                                  .Be16(0xE9)
                                  .Be16(0)
                                  .Be32(0)
                                  .Text("Txt ")
                                  .Be32(8)
                                  .Text("warpRota")
                                  .Get());
}
} // namespace

namespace
{
uint64_t Digest(const std::vector<uint8_t>& bytes)
{
    // 64-bit FNV-1a: each byte is mixed in before the multiplication, which wraps, so the order of
    // the bytes counts as well as their values.
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Rows of every kind the packer meets: long runs, runs cut at 127, short
// runs between literals, literals of 127 and more, noise that stays raw,
// and soft transparency at the right.
uint32_t Mixed(int32_t x, int32_t y)
{
    // Unsigned arithmetic wraps the same way everywhere, so the picture is identical on each
    // platform. A change to any formula here changes all the digests below.
    uint32_t n = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    n = (n ^ (n >> 13)) * 0x5bd1e995u;
    const uint32_t noise = n ^ (n >> 15);
    // Red comes in runs of three. Green is 200 along every fifth row, a run of 300. Blue is 9 from
    // x = 2 to 129, which is 128 equal bytes, one more than a run holds.
    uint32_t r = uint32_t(x / 3) & 0xFF, g = y % 5 == 0 ? 200 : uint32_t(x * y) & 0x0F, b = uint32_t(x % 130 < 2 ? x : 9);
    if (y >= 20 && y < 28)
        r = noise & 0xFF, g = (noise >> 8) & 0xFF, b = (noise >> 16) & 0xFF;
    // Alpha drops from 245 at x = 250 to 0 at x = 299, the last column of the 300-wide pictures.
    const uint32_t a = x < 250 ? 255 : uint32_t(299 - x) * 5;
    return a << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}
} // namespace

// The documents of a fixed picture keep exactly the bytes they were first
// written with: faster packing must not change a byte of them.
TEST_F(PsdWriter, DocumentsKeepTheirBytes)
{
    CImage colour(300, 41);
    Paint(colour, Mixed);
    CImage opaque(300, 41);
    Paint(opaque, [](int32_t x, int32_t y) { return Mixed(x, y) | 0xFF000000u; });
    CImage8 grey(300, 41);
    Paint(grey, [](int32_t x, int32_t y) { return uint8_t(Mixed(x, y) >> 8); });

    // A layer written as the layered export writes each of its layers.
    gCMemFile layer;
    // Both calls get the same record, the info first and the pixel data after it, so the digest
    // covers the two parts in that order.
    gCPsdIO::CLayerRecord record;
    ASSERT_EQ(gCPsdIO::WriteLayerInfo(layer, &colour, record), 0);
    ASSERT_EQ(gCPsdIO::WriteLayerPixelData(layer, &colour, record), 0);
    gCMemFile channels;
    CImNav nav(&colour);
    // Each channel goes into the file twice, first with 0 and then with 1 as the packing argument,
    // so one digest covers both forms.
    for (int32_t c = 0; c < 4; ++c)
        for (long packed : {0L, 1L})
            ASSERT_EQ(gCPsdIO::WriteChannel(channels, nav, c, packed), 0);
    // Ends the access to the picture before it is written again for the first case.
    nav.Unlock();

    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t digest;
    } cases[] = {
        // Taken from the writer as it packed before it was made faster.
        {"transparent", Write(colour), 5329201914340386900ull},
        {"opaque", Write(opaque), 15167170207781490942ull},
        {"grey", Write(grey), 7962695861434082594ull},
        {"layer", Contents(layer), 14493035876684077891ull},
        {"channels", Contents(channels), 11408410401007523004ull},
    };
    // The size is printed too, to tell a changed length from changed contents.
    for (const auto& c : cases)
        EXPECT_EQ(Digest(c.bytes), c.digest) << c.name << " " << c.bytes.size();
}
