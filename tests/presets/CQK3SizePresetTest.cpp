/*
 * Checks the size preset's file format by comparing what the class writes and reads with files
 * built byte by byte here. The helpers assemble a UTF-16 header line followed by records of tag,
 * length and payload, and the fixture puts such bytes into a temporary folder and supplies the
 * string table and application double that the preset code relies on. The tests cover exact
 * output, round trips, header matching, unknown and broken records, and failed writes. A last pass
 * damages or cuts a whole file at each position and checks the answers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CQK3SizePreset.h"
#include "CTempFolder.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace sizepresettest
{
using Bytes = std::vector<uint8_t>;

void Put(Bytes& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

Bytes Line(const std::u16string& text)
{
    Bytes out;
    // The size is in bytes, two per UTF-16 unit, and no terminating null is stored.
    Put(out, text.data(), text.size() * 2);
    // Four bytes are the two units of the line end; the literal's own null is left out.
    Put(out, u"\r\n", 4);
    return out;
}

// Builds a record as a 4-byte tag, an 8-byte length and the payload. A length other than -1 is
// written as given, even when it disagrees with the payload, which is how the tests make broken
// records; -1 itself therefore cannot be declared.
Bytes Record(uint32_t tag, const Bytes& payload, int64_t length = -1)
{
    Bytes out;
    Put(out, &tag, 4);
    const int64_t declared = length == -1 ? int64_t(payload.size()) : length;
    Put(out, &declared, 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The argument's type sets the payload size, so callers cast integers to int32_t or int64_t to get
// 4 or 8 bytes, stored in the machine's byte order.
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

class CQK3SizePresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table holds the header without its version digit; the written file is expected to
        // carry "PigmoraSizePreset2". A failure here ends the setup, and the test body is then
        // skipped.
        ASSERT_EQ(m_Strings.AddEntry(CQK3SizePreset::kHeaderText, gCString(u"PigmoraSizePreset"), gCString()), 0);
        ASSERT_EQ(m_Strings.AddEntry(CQK3SizePreset::kWriteFailedText, gCString(u"Not written"), gCString()), 0);
        m_App.SetStringTable(&m_Strings);
    }
    // Detaches the table while both members still exist, so the application double never keeps a
    // pointer to a destroyed table.
    void TearDown() override { m_App.SetStringTable(nullptr); }

    gCFRef File(const std::string& name, const Bytes& bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reference is handed out. Opening also truncates, which lets loops reuse one
        // file name.
        std::ofstream(m_Temp.Native(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return gCFRef(m_Temp.Path(name));
    }
    Bytes Read(const std::string& name) const
    {
        // A file that cannot be opened gives an empty vector, not an error.
        std::ifstream in(m_Temp.Native(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CTempFolder m_Temp;
    gCStringTable m_Strings;
    CAppDouble m_App;
};

TEST_F(CQK3SizePresetTest, TheFileIsTheHeaderLineAndFiveRecordsInOrder)
{
    CQK3SizePreset preset;
    preset.m_rWidth = 10.5f;
    preset.m_rHeight = 15.0f;
    preset.m_rResolution = 300.0f;
    preset.m_nUnits = 3;
    preset.m_nSizingType = 0;
    gCFRef file(m_Temp.Path("Postcard.sizepreset"));
    ASSERT_EQ(preset.WritePreset(&file), 0);
    // The header takes (18 + 2) * 2 = 40 bytes and each record 4 + 8 + 4 = 16, so the whole file
    // is 120 bytes.
    const Bytes expected = Join({Line(u"PigmoraSizePreset2"), Record(0xFF003401, Value(10.5f)),
                                 Record(0xFF003402, Value(15.0f)), Record(0xFF003101, Value(300.0f)),
                                 Record(0xFF003400, Value(int32_t(3))), Record(0xFF003404, Value(int32_t(0)))});
    EXPECT_EQ(Read("Postcard.sizepreset"), expected);
    EXPECT_TRUE(m_App.m_aErrors.empty());
}

TEST_F(CQK3SizePresetTest, APresetInEachUnitReadsBackEqualAndTakesItsFilesName)
{
    const struct
    {
        float w, h, dpi;
        int32_t units, type;
    } cases[] = {{1920, 1080, 72, 0, 1}, {8.5f, 11, 300, 1, 0}, {210, 297, 300, 2, 0}, {10, 15, 150.5f, 3, 0}};
    for (const auto& c : cases)
    {
        CQK3SizePreset written;
        written.m_rWidth = c.w;
        written.m_rHeight = c.h;
        written.m_rResolution = c.dpi;
        written.m_nUnits = c.units;
        written.m_nSizingType = c.type;
        const std::string name = "unit" + std::to_string(c.units) + ".sizepreset";
        gCFRef file(m_Temp.Path(name));
        ASSERT_EQ(written.WritePreset(&file), 0);
        // A fresh object, so values that match must have come from the file; only the first case's
        // sizing type equals the default of 1.
        CQK3SizePreset read;
        ASSERT_EQ(read.ReadPreset(&file), 0) << name;
        // Exact comparison is right for these floats, because the file stores their bits
        // unchanged.
        EXPECT_EQ(read.m_rWidth, c.w);
        EXPECT_EQ(read.m_rHeight, c.h);
        EXPECT_EQ(read.m_rResolution, c.dpi);
        EXPECT_EQ(read.m_nUnits, c.units);
        EXPECT_EQ(read.m_nSizingType, c.type);
        // The name comes from the file name without folder or extension: "unit0.sizepreset" gives
        // "unit0".
        EXPECT_EQ(read.m_csName, gCString(u"unit") + gCString(long(c.units)));
        EXPECT_EQ(read.Valid(), 1);
    }
}

TEST_F(CQK3SizePresetTest, HeadersAreComparedExactlyAndOnlyReadingTrims)
{
    const Bytes records = Record(0xFF003401, Value(64.0f));
    const struct
    {
        const char16_t* line;
        long read;     // ReadPreset's answer
        long isPreset; // IsSizePreset's answer
    } cases[] = {
        {u"PigmoraSizePreset2", 0, 1},   {u"PigmoraSizePreset", 0, 1},   {u"PigmoraSizePreset917", 0, 1},
        {u"   PigmoraSizePreset2", 0, 0}, {u"pigmorasizepreset2", 6, 0}, {u"PigmoraSize", 6, 0},
    };
    for (const auto& c : cases)
    {
        gCFRef ref = File("h.sizepreset", Join({Line(c.line), records}));
        CQK3SizePreset preset;
        EXPECT_EQ(preset.ReadPreset(&ref), c.read) << gCString(c.line).Ascii().c_str();
        // A refused header must stop reading before the width record, which leaves the unset value
        // -1.
        EXPECT_EQ(preset.m_rWidth, c.read ? -1.0f : 64.0f);
        gCFile open;
        ASSERT_EQ(open.Open(&ref, 1), 0);
        EXPECT_EQ(CQK3SizePreset::IsSizePreset(&open), c.isPreset) << gCString(c.line).Ascii().c_str();
        // A recognised file is rewound; another stays after its first line.
        EXPECT_EQ(open.GetFilePos(), c.isPreset ? 0 : int64_t((std::u16string(c.line).size() + 2) * 2));
    }
    EXPECT_EQ(CQK3SizePreset::IsSizePreset(nullptr), 0);
    gCFile closed;
    EXPECT_EQ(CQK3SizePreset::IsSizePreset(&closed), 0);
}

TEST_F(CQK3SizePresetTest, AHeaderOnlyFileChangesNothingAndUnknownRecordsAreSteppedOver)
{
    gCFRef bare = File("bare.sizepreset", Line(u"PigmoraSizePreset2"));
    CQK3SizePreset preset;
    EXPECT_EQ(preset.ReadPreset(&bare), 0);
    // A successful read does not make a preset complete: the four values are still unset.
    EXPECT_EQ(preset.Valid(), 0);
    EXPECT_EQ(preset.m_rWidth, -1.0f);
    EXPECT_EQ(preset.m_nSizingType, 1);

    // A later file's record of eight bytes between known ones.
    gCFRef later = File("later.sizepreset",
                        Join({Line(u"PigmoraSizePreset3"), Record(0xFF003400, Value(int32_t(2))),
                              Record(0xFF009999, Value(int64_t(-7))), Record(0xFF003402, Value(297.0f))}));
    // The same object is read into again. The height is found only if the unknown record is
    // skipped by its declared 8 bytes, and the width stays unset because neither file has one.
    EXPECT_EQ(preset.ReadPreset(&later), 0);
    EXPECT_EQ(preset.m_nUnits, 2);
    EXPECT_EQ(preset.m_rHeight, 297.0f);
    EXPECT_EQ(preset.m_rWidth, -1.0f);
}

TEST_F(CQK3SizePresetTest, BadRecordLengthsEndReadingWith17KeepingWhatWasRead)
{
    // The last case's length is shorter than the whole file but longer than
    // what remains after its head.
    const Bytes head = Join({Line(u"PigmoraSizePreset2"), Record(0xFF003401, Value(800.0f))});
    // The head is 40 + 16 = 56 bytes and the bad record adds 16, making 72. A declared 56 is thus
    // below the file size, yet only 4 bytes follow the record's head.
    for (int64_t length : {int64_t(0), int64_t(-4), int64_t(1) << 40, int64_t(head.size())})
    {
        gCFRef ref = File("bad.sizepreset", Join({head, Record(0xFF003402, Value(600.0f), length)}));
        CQK3SizePreset preset;
        EXPECT_EQ(preset.ReadPreset(&ref), 17) << length;
        EXPECT_EQ(preset.m_rWidth, 800.0f);
        EXPECT_EQ(preset.m_rHeight, -1.0f);
    }
    // A record head cut short is a failed read, not a success.
    gCFRef cut = File("cut.sizepreset", Join({head, Bytes{0x02, 0x34, 0x00}}));
    CQK3SizePreset preset;
    // Three bytes cannot fill the 4-byte tag. Only failure is required here, not a particular
    // code.
    EXPECT_NE(preset.ReadPreset(&cut), 0);
    EXPECT_EQ(preset.m_rWidth, 800.0f);
}

TEST_F(CQK3SizePresetTest, ValidOnlyWhenNoneOfTheFourValuesIsUnset)
{
    // The pass with -1 leaves all four values set and is the one expected to be valid; 0 to 3 each
    // unset one value. Units of 0 count as set.
    for (int unset = -1; unset < 4; ++unset)
    {
        CQK3SizePreset preset;
        preset.m_rWidth = unset == 0 ? -1.0f : 1.0f;
        preset.m_rHeight = unset == 1 ? -1.0f : 1.0f;
        preset.m_rResolution = unset == 2 ? -1.0f : 72.0f;
        preset.m_nUnits = unset == 3 ? -1 : 0;
        EXPECT_EQ(preset.Valid(), unset == -1 ? 1 : 0) << unset;
    }
}

TEST_F(CQK3SizePresetTest, AFailedWriteIsReportedAnsweredAndKeepsTheOldFile)
{
    CQK3SizePreset preset;
    preset.m_rWidth = preset.m_rHeight = preset.m_rResolution = 1.0f;
    preset.m_nUnits = 0;
    // The folder "missing" is never created, so the file cannot be opened for writing.
    gCFRef nowhere(m_Temp.Path("missing/x.sizepreset"));
    EXPECT_NE(preset.WritePreset(&nowhere), 0);
    ASSERT_EQ(m_App.m_aErrors.size(), 1u);
    EXPECT_EQ(m_App.m_aErrors[0].second, "Not written");

    // Without a header text nothing is written over the old file.
    const Bytes old = Join({Line(u"PigmoraSizePreset2"), Record(0xFF003401, Value(5.0f))});
    gCFRef kept = File("kept.sizepreset", old);
    ASSERT_EQ(m_Strings.ChangeEntry(CQK3SizePreset::kHeaderText, gCString()), 0);
    (void)preset.WritePreset(&kept);
    // Comparing the bytes shows that the old file was neither truncated nor partly overwritten.
    EXPECT_EQ(Read("kept.sizepreset"), old);

    // No reference and no dialog to ask: reported, nothing written.
    m_App.m_aErrors.clear();
    // The error list was emptied just before, so the single entry expected next belongs to this
    // call.
    EXPECT_NE(preset.WritePreset(nullptr), 0);
    EXPECT_EQ(m_App.m_aErrors.size(), 1u);
}
} // namespace sizepresettest

namespace sizepresettest
{
// Damaged files of every kind are refused or read without harm: each byte
// of a valid file changed in turn, and the file cut at every length.
TEST_F(CQK3SizePresetTest, EveryDamagedOrCutFileReadsWithoutHarm)
{
    CQK3SizePreset written;
    written.m_rWidth = 21.0f;
    written.m_rHeight = 29.7f;
    written.m_rResolution = 300.0f;
    written.m_nUnits = 3;
    gCFRef file(m_Temp.Path("whole.sizepreset"));
    ASSERT_EQ(written.WritePreset(&file), 0);
    const Bytes whole = Read("whole.sizepreset");
    for (size_t at = 0; at < whole.size(); ++at)
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x80), uint8_t(0xFF)})
        {
            // Each pass starts from the undamaged bytes, so exactly one position differs at most.
            Bytes damaged = whole;
            damaged[at] = value;
            gCFRef ref = File("damaged.sizepreset", damaged);
            CQK3SizePreset preset;
            const long r = preset.ReadPreset(&ref);
            // 0 is allowed because a changed payload byte is simply another value; 6 answers a
            // refused header and 17 a bad record length.
            EXPECT_TRUE(r == 0 || r == 6 || r == 16 || r == 17) << at << " " << r;
        }
    for (size_t length = 0; length < whole.size(); ++length)
    {
        gCFRef ref = File("cut.sizepreset", Bytes(whole.begin(), whole.begin() + long(length)));
        CQK3SizePreset preset;
        const long r = preset.ReadPreset(&ref);
        // A cut inside a record fails; one between records reads what is
        // there. The header line is 40 bytes (its text 34 without the
        // version digit, which is optional, and the line end), each record 16.
        const bool between = length >= 34 && (length <= 40 || (length - 40) % 16 == 0);
        // A length of 56 ends after the first record and must succeed, while 57 leaves one stray
        // byte and must fail. Lengths up to 40 are settled before the subtraction, so the unsigned
        // value cannot wrap.
        EXPECT_EQ(r == 0, between) << length << " " << r;
    }
}
} // namespace sizepresettest
