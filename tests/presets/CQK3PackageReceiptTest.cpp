// Install receipts: finding a package's receipt or a free name for a new
// one, the lines of a receipt, what a name-only read survives, and the
// records a receipt is written with.
#include <fstream>

#include "PackageTestSupport.h"
#include "gCFile.h"

namespace packagetest
{
// The receipt tests share one package object with a fixed id. Two helpers open a file and read it
// through the package class: one hands back the fields asked for, the other fills the package's
// own name lists.
class CQK3PackageReceiptTest : public CPackageFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only leaves that function, so it is checked here to
        // stop this one as well.
        ASSERT_NO_FATAL_FAILURE(CPackageFixture::SetUp());
        for (uint8_t k = 0; k < 16; ++k)
            m_Package.m_aID[k] = uint8_t(k + 1); // the fixtures' id
    }

    // Any output may be null, meaning the caller doesn't want that field. What is asked for also
    // decides how far the read goes and which records are looked into.
    long Contents(const std::string& path, gCString* name, gCString* author, gCString* comment,
                  CImage* preview, gCArray<gCString>* lines)
    {
        gCFRef ref = File(path);
        gCFile file;
        EXPECT_EQ(file.Open(&ref, 1), 0) << path;
        // The result is held until the file is closed, so failing reads close it too.
        const long r =
            CQK3PackageFile::GetReceiptFileContents(&file, name, author, comment, preview, lines);
        (void)file.Close();
        return r;
    }

    // Works on the shared package, so its two name lists keep the outcome for the test to look at.
    long Parse(const std::string& path)
    {
        gCFRef ref = File(path);
        gCFile file;
        EXPECT_EQ(file.Open(&ref, 1), 0) << path;
        const long r = m_Package.ParseReceiptFile(&file);
        (void)file.Close();
        return r;
    }

    // Makes an empty file. It holds no id, so it can't be taken for a receipt of the package and
    // merely occupies its name.
    static void Touch(const std::string& path) { std::ofstream(path).close(); }

    CQK3PackageFile m_Package;
};

// The id has to be the first record, with something after it.
TEST_F(CQK3PackageReceiptTest, OnlyAReceiptBeginningWithTheIDAndMoreIsThePackages)
{
    PlaceReceipt("id-only.receipt", "a");
    PlaceReceipt("id-second.receipt", "b");
    gCFRef receipt;
    // Result 2 means no receipt was found; the reference then holds a free path for a new one.
    // Neither file placed so far qualifies, one having nothing after the id and the other not
    // starting with it.
    EXPECT_EQ(m_Package.GetReceiptForPackageFile(&receipt, G("Garden")), 2);
    EXPECT_EQ(Utf8(receipt.FileReference()), Receipts() + "Garden");
    EXPECT_EQ(m_Package.GetReceiptForPackageFile(&receipt, gCString()), 2);

    const std::string full = PlaceReceipt("full.receipt", "c");
    // A receipt is found by its content: the file is named "c", and the wanted name "Garden" plays
    // no part once the id matches.
    EXPECT_EQ(m_Package.GetReceiptForPackageFile(&receipt, G("Garden")), 0);
    EXPECT_EQ(Utf8(receipt.FileReference()), full);
    // Changes just the last of the 16 bytes, so a comparison that stopped short of the full id
    // would still find the receipt.
    m_Package.m_aID[15] = 0x7F;
    EXPECT_EQ(m_Package.GetReceiptForPackageFile(&receipt, G("Garden")), 2)
        << "another package's receipt";
}

TEST_F(CQK3PackageReceiptTest, AFreeNameIsNumberedUpTo199)
{
    const std::string folder = Receipts();
    for (const char* taken : {"Garden", "Garden_2", "Garden_3"})
        Touch(folder + taken);
    gCFRef receipt;
    EXPECT_EQ(m_Package.GetReceiptForPackageFile(&receipt, G("Garden")), 2);
    // The plain name is tried first and numbering starts at 2, so with Garden, Garden_2 and
    // Garden_3 taken the next is Garden_4.
    EXPECT_EQ(Utf8(receipt.FileReference()), folder + "Garden_4");

    for (int k = 4; k <= 199; ++k)
        Touch(folder + "Garden_" + std::to_string(k));
    // The reference starts with a known path to show that running out of names, result 16, leaves
    // the caller's reference as it was.
    gCFRef unchanged = File(folder + "before");
    EXPECT_EQ(m_Package.GetReceiptForPackageFile(&unchanged, G("Garden")), 16);
    EXPECT_EQ(Utf8(unchanged.FileReference()), folder + "before");
}

TEST_F(CQK3PackageReceiptTest, TheLinesFillTheTwoNameListsAndHeadingsNone)
{
    EXPECT_EQ(Parse(Fixture("headings.receipt")), 0);
    // Lines that begin with ">" are headings and add nothing to either list.
    EXPECT_EQ(m_Package.m_aSourceNames.GetSize(), 0);
    EXPECT_EQ(m_Package.m_aInstalledNames.GetSize(), 0);

    ASSERT_EQ(Parse(Fixture("full.receipt")), 0);
    // The two lists are parallel: entry k of one belongs to entry k of the other. A line without a
    // separator still adds an empty installed name, or later entries would be paired wrongly.
    ASSERT_EQ(m_Package.m_aSourceNames.GetSize(), 3);
    ASSERT_EQ(m_Package.m_aInstalledNames.GetSize(), 3);
    EXPECT_EQ(Utf8(m_Package.m_aSourceNames[1]), "Stones.stk");
    EXPECT_EQ(Utf8(m_Package.m_aInstalledNames[1]), "/home/me/Stickers/Garden/Stones 2.stk");
    EXPECT_EQ(Utf8(m_Package.m_aSourceNames[2]), "Bark.png");
    EXPECT_EQ(Utf8(m_Package.m_aInstalledNames[2]), "") << "a line without '|'";

    // The lookup ignores case: "STONES.stk" matches source entry 1 and returns installed entry 1.
    // A name that isn't listed comes back as given.
    EXPECT_EQ(Utf8(m_Package.GetReceiptNameForOriginalFile(G("STONES.stk"))),
              "/home/me/Stickers/Garden/Stones 2.stk");
    EXPECT_EQ(Utf8(m_Package.GetReceiptNameForOriginalFile(G("Other.stk"))), "Other.stk");
    // Makes the lists 3 and 4 long. Their entries can then no longer be paired, so even a listed
    // name is returned unchanged.
    ASSERT_EQ(m_Package.m_aInstalledNames.Add(G("extra")), 0);
    EXPECT_EQ(Utf8(m_Package.GetReceiptNameForOriginalFile(G("STONES.stk"))), "STONES.stk")
        << "lists of different lengths answer the name";
    EXPECT_EQ(m_Package.ParseReceiptFile(nullptr), 0);
}

TEST_F(CQK3PackageReceiptTest, ANameOnlyReadStopsBeforeADamagedPreview)
{
    const std::string damaged = Fixture("bad-preview.receipt");
    gCString name, author;
    // Only the name is wanted, so the read can end as soon as it has it and never reaches the bad
    // record.
    EXPECT_EQ(Contents(damaged, &name, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Utf8(name), "Damaged");
    CImage preview;
    // Asking for the preview forces it to be decoded, which fails with 24. Outputs are filled as
    // records are met, so a caller can hold partial data after an error.
    EXPECT_EQ(Contents(damaged, &name, &author, nullptr, &preview, nullptr), 24);
    EXPECT_EQ(Utf8(author), "Ann Maker") << "what was read before stays";
    // Without the preview asked for, the damaged record is stepped over.
    gCArray<gCString> lines;
    // The line comes after the damaged preview, so the read has to pass over that record by its
    // length without decoding it.
    EXPECT_EQ(Contents(damaged, nullptr, nullptr, nullptr, nullptr, &lines), 0);
    ASSERT_EQ(lines.GetSize(), 1);
    EXPECT_EQ(Utf8(lines[0]), ">Sticker Sheets - Garden");
    EXPECT_EQ(
        CQK3PackageFile::GetReceiptFileContents(nullptr, &name, nullptr, nullptr, nullptr, nullptr),
        6);
    // A negative length is damage, at any place.
    EXPECT_EQ(Contents(Fixture("negative-top.pigpack"), nullptr, nullptr, nullptr, nullptr, &lines),
              24);
    // The other reader applies the same rule and gives the same result.
    EXPECT_EQ(Parse(Fixture("negative-top.pigpack")), 24);
}

// Records in the documented order; the author is written even when empty,
// the preview only when there is one.
TEST_F(CQK3PackageReceiptTest, AReceiptIsWrittenInOrderAndReadsBack)
{
    m_Package.m_csName = G("Garden Things");
    m_Package.m_csComment = G("Leaves");
    for (const char* line :
         {">Sticker Sheets - Garden", "Leaves.stk|/home/me/Stickers/Garden/Leaves.stk"})
        ASSERT_EQ(m_Package.m_aReceiptLines.Add(G(line)), 0);
    gCMemFile plain;
    ASSERT_EQ(m_Package.WriteReceiptFile(&plain), 0);
    const std::string bytes = Bytes(plain);
    // By tag: 7 is the id, 2 the name, 3 the author, 4 the comment, then one 0 for each receipt
    // line. The id must come first, because the search for a receipt only accepts files that begin
    // with it.
    EXPECT_EQ(Tags(bytes), (std::vector<int32_t>{7, 2, 3, 4, 0, 0}));
    EXPECT_TRUE(CQK3PackageFile::StartsWithID(plain, m_Package.ID()));
    EXPECT_EQ(m_Package.WriteReceiptFile(nullptr), 0);

    CImage picture(3, 2);
    ASSERT_TRUE(picture.HasPixels());
    {
        void* pixels = nullptr;
        ASSERT_EQ(picture.Lock(pixels), 0);
        // Gives six different opaque pixels. The largest product, 5 * 0x112233 = 0x55AAFF, stays
        // within 24 bits, so the alpha byte is still 0xFF.
        for (int k = 0; k < 6; ++k)
            static_cast<uint32_t*>(pixels)[k] = 0xFF000000u | uint32_t(k * 0x112233);
        (void)picture.Unlock();
    }
    ASSERT_EQ(m_Package.SetPreview(&picture), 0);
    m_Package.m_csAuthor = G("Ann Maker");
    const std::string path = Receipts() + "Garden";
    gCFRef ref = File(path);
    {
        // Written over a longer file, none of that file's tail stays.
        std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
        gCFile out;
        ASSERT_EQ(out.Open(&ref, 0), 0); // read and write: the old bytes stay until written over
        ASSERT_EQ(m_Package.WriteReceiptFile(&out), 0);
        // The file has to be closed before it is read back below through another stream.
        ASSERT_EQ(out.Close(), 0);
    }
    // The preview, tag 5, goes right after the id and ahead of the name. Leftover "x" bytes from
    // the longer file would show up here as extra or broken records.
    EXPECT_EQ(Tags(ReadFile(path)), (std::vector<int32_t>{7, 5, 2, 3, 4, 0, 0}));
    gCString name, author, comment;
    CImage preview;
    gCArray<gCString> lines;
    ASSERT_EQ(Contents(path, &name, &author, &comment, &preview, &lines), 0);
    EXPECT_EQ(Utf8(name), "Garden Things");
    EXPECT_EQ(Utf8(author), "Ann Maker");
    EXPECT_EQ(Utf8(comment), "Leaves");
    EXPECT_EQ(Pixels(preview), Pixels(picture));
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(Utf8(lines[1]), "Leaves.stk|/home/me/Stickers/Garden/Leaves.stk");
    gCFRef found;
    // Completes the circle: the file just written is found again by its id, though a different
    // name is asked for.
    EXPECT_EQ(m_Package.GetReceiptForPackageFile(&found, G("Other")), 0);
    EXPECT_EQ(Utf8(found.FileReference()), path);
}
} // namespace packagetest
