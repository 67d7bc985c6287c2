// Package templates as records: the version probe, group texts, what is
// passed over, damaged lengths and the writer's records read back.
#include "CQK3PackageTemplate.h"
#include "PackageTemplateTestSupport.h"
#include "PackageTestSupport.h"
#include "gCFile.h"

namespace packagetest
{
// Feeds hand-built record streams to the package template code and checks what it makes of them.
// The version probe works on a real file, so its cases go through a temporary file on disk. The
// reader and writer work on a memory file instead, and the last test joins them by reading back
// what was just written. Group texts are also tested alone, since the way they split decides where
// the files after them end up.
class CQK3PackageTemplateTest : public CPackageFixture
{
protected:
    // The default name is the same for each call, so a later call truncates and replaces the
    // earlier file. The stream is a temporary that closes at the end of its statement, so the
    // bytes are on disk before the path is returned.
    std::string Place(const CTemplateBytes& bytes, const std::string& name = "t.pigtemplate")
    {
        const std::string path = m_Temp.Root() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes.Bytes();
        return path;
    }
    // Uses EXPECT rather than ASSERT because fatal assertions only compile in functions returning
    // void. The position check matters to callers that probe first and then read the same open
    // file.
    long VersionOf(const CTemplateBytes& bytes)
    {
        gCFRef ref = File(Place(bytes));
        gCFile file;
        EXPECT_EQ(file.Open(&ref, 1), 0);
        const long version = CQK3PackageTemplate::Version(&file);
        EXPECT_EQ(file.GetFilePos(), 0) << "rewound";
        (void)file.Close();
        return version;
    }
    long Read(const CTemplateBytes& bytes, CQK3PackageTemplate& contents)
    {
        gCMemFile memory;
        if (!bytes.Bytes().empty())
        {
            EXPECT_EQ(memory.WriteBlock(bytes.Bytes().data(), int64_t(bytes.Bytes().size())), 0);
        }
        // The memory file is not rewound after the write above, so the result relies on Read
        // starting at the first record by itself.
        return contents.Read(memory);
    }
};

TEST_F(CQK3PackageTemplateTest, TheVersionCountsOnlyAmongTheFirstFiveRecords)
{
    struct Case
    {
        const char* m_pWhat;
        CTemplateBytes m_Bytes;
        long m_nVersion;
    };
    CTemplateBytes fifth, sixth;
    // Four texts put the version of "fifth" at position five, the last one looked at. One more
    // text below moves the version of "sixth" just out of reach.
    for (int k = 0; k < 4; ++k)
        fifth.Text(1, "n"), sixth.Text(1, "n");
    fifth.Version(2).Text(1, "after");
    sixth.Text(1, "n").Version(2).Text(1, "after");
    const Case cases[] = {
        {"none", CTemplateBytes().Text(1, "Name").Text(2, "Ann"), -1},
        {"empty file", CTemplateBytes(), -1},
        {"first", CTemplateBytes().Version(2).Text(1, "Name"), 2},
        {"refused later", CTemplateBytes().Version(3).Text(1, "Name"), 3},
        {"fifth record", fifth, 2},
        {"sixth record", sixth, -1},
        // A damaged length ends the look; the reader refuses the file.
        {"negative before", CTemplateBytes().Raw(1, -5, "xxxxxxxxxxxxx").Version(2), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionOf(c.m_Bytes), c.m_nVersion) << c.m_pWhat;
    // A null file gives the same -1 as a file without a version record.
    EXPECT_EQ(CQK3PackageTemplate::Version(nullptr), -1);
}

TEST_F(CQK3PackageTemplateTest, GroupTextsNeedExactlyThreeFields)
{
    struct Case
    {
        const char* m_pText;
        bool m_fSplit;
        const char* m_pName;
        long m_nType;
        long m_nTool;
    };
    // Spaces around a name are trimmed, and an empty name still splits. The number 99999999999 is
    // refused because it exceeds 2147483647, even where long has 64 bits.
    for (const Case& c : {Case{"Soft|2|4900", true, "Soft", 2, 4900},
                          Case{" Leaves |1|-1", true, "Leaves", 1, -1},
                          Case{"|3|-1", true, "", 3, -1},
                          Case{"Soft|2", false, "", 0, 0},
                          Case{"Soft|2|4900|x", false, "", 0, 0},
                          Case{"Soft|two|4900", false, "", 0, 0},
                          Case{"Soft|2|99999999999", false, "", 0, 0}})
    {
        gCString name;
        long type = 0, tool = 0;
        ASSERT_EQ(CQK3PackageTemplate::SplitGroupText(G(c.m_pText), name, type, tool), c.m_fSplit)
            << c.m_pText;
        // The name and numbers in the refused rows are only fillers; what a failed split leaves in
        // the outputs is not checked.
        if (c.m_fSplit)
        {
            EXPECT_EQ(Utf8(name), c.m_pName);
            EXPECT_EQ(type, c.m_nType);
            EXPECT_EQ(tool, c.m_nTool);
        }
    }
}

// Skipped group texts leave the files to the group before; a nameless group
// takes none; files before any group go nowhere; unknown tags are passed
// over; a final empty record is not read.
TEST_F(CQK3PackageTemplateTest, FilesFollowTheLatestGroupThatWasMade)
{
    CQK3PackageTemplate contents;
    // "Two|2" has two fields and makes no group, so two.prs joins Soft. "|1|-1" does split, but
    // its empty name makes dropped.stk vanish instead of joining Soft.
    ASSERT_EQ(Read(CTemplateBytes()
                       .Text(5, "/before/any.stk")
                       .Text(4, "Soft|2|4900")
                       .Text(5, "/a/one.prs")
                       .Text(4, "Two|2")
                       .Text(5, "/a/two.prs")
                       .Text(9, "whatever")
                       .Text(4, "|1|-1")
                       .Text(5, "/a/dropped.stk")
                       .Text(4, "Leaves|1|-1")
                       .Text(5, "/a/leaves.stk")
                       .Text(1, "Garden")
                       .Record(1, ""),
                   contents),
              0);
    EXPECT_EQ(Utf8(contents.m_csName), "Garden") << "the empty last record is not read";
    ASSERT_EQ(contents.m_aGroups.size(), 2u);
    EXPECT_EQ(Utf8(contents.m_aGroups[0].m_csName), "Soft");
    EXPECT_EQ(contents.m_aGroups[0].m_nTool, 4900);
    ASSERT_EQ(contents.m_aGroups[0].m_aFiles.size(), 2u);
    EXPECT_EQ(Utf8(contents.m_aGroups[0].m_aFiles[1]), "/a/two.prs");
    ASSERT_EQ(contents.m_aGroups[1].m_aFiles.size(), 1u);
    EXPECT_EQ(Utf8(contents.m_aGroups[1].m_aFiles[0]), "/a/leaves.stk");
}

TEST_F(CQK3PackageTemplateTest, DamagedLengthsAreRefused)
{
    struct Case
    {
        const char* m_pWhat;
        CTemplateBytes m_Bytes;
        long m_nResult;
    };
    // The oversized name needs the explicit length 4, since a plain literal would end at its first
    // zero byte. Its bytes are UTF-16 "B" and a carriage return, which is dropped. The undecodable
    // preview has a correct length, so its 24 comes from the content alone.
    const Case cases[] = {
        {"negative name", CTemplateBytes().Text(1, "A").Raw(2, -1, std::string(20, 'x')), 24},
        {"negative group", CTemplateBytes().Raw(4, INT64_MIN, std::string(20, 'x')), 24},
        // A text running past the end is read only as far as the data goes.
        {"oversized name", CTemplateBytes().Raw(1, INT64_MAX, std::string("B\0\r\0", 4)), 0},
        // A preview running past the end is passed over.
        {"oversized preview", CTemplateBytes().Raw(0, 1 << 30, std::string(40, 'x')), 0},
        {"undecodable preview", CTemplateBytes().Record(0, "not a picture"), 24},
    };
    for (const Case& c : cases)
    {
        CQK3PackageTemplate contents;
        EXPECT_EQ(Read(c.m_Bytes, contents), c.m_nResult) << c.m_pWhat;
    }
    CQK3PackageTemplate contents;
    // Index 2 is the oversized name; a row inserted before it must shift this index.
    ASSERT_EQ(Read(cases[2].m_Bytes, contents), 0);
    EXPECT_EQ(Utf8(contents.m_csName), "B");
    EXPECT_EQ(contents.Preview(), nullptr);
}

TEST_F(CQK3PackageTemplateTest, WhatIsWrittenReadsBackTheSame)
{
    CQK3PackageTemplate written;
    written.m_csName = G("Garden Things");
    written.m_csAuthor = G("Ann Maker");
    written.m_csComment = G("Leaves and stones");
    CImage picture(3, 2);
    ASSERT_TRUE(picture.HasPixels());
    {
        void* pixels = nullptr;
        ASSERT_EQ(picture.Lock(pixels), 0);
        // Fills 3 * 2 = 6 pixels as one run, which relies on rows without padding. The largest
        // value, 5 * 0x112233 = 0x55AAFF, stays below the top byte, so each pixel differs and
        // keeps 0xFF there.
        for (int k = 0; k < 6; ++k)
            static_cast<uint32_t*>(pixels)[k] = 0xFF000000u | uint32_t(k * 0x112233);
        (void)picture.Unlock();
    }
    ASSERT_EQ(written.SetPreview(&picture), 0);
    written.m_aGroups.push_back({G("Soft"), 2, 4900, {G("/a/one.prs"), G("/a/two.prs")}});
    // The tool -1 also checks that a negative number survives being written as text.
    written.m_aGroups.push_back({G("Leaves"), 1, -1, {G("/b/leaves.stk")}});
    gCMemFile memory;
    ASSERT_EQ(written.Write(memory), 0);
    // The version leads, the texts and preview follow, each group before
    // its files.
    EXPECT_EQ(Tags(Bytes(memory)), (std::vector<int32_t>{6, 1, 2, 3, 0, 4, 5, 5, 4, 5}));

    CQK3PackageTemplate read;
    ASSERT_EQ(read.Read(memory), 0);
    EXPECT_EQ(Utf8(read.m_csName), "Garden Things");
    EXPECT_EQ(Utf8(read.m_csAuthor), "Ann Maker");
    EXPECT_EQ(Utf8(read.m_csComment), "Leaves and stones");
    ASSERT_NE(read.Preview(), nullptr);
    // The cast is needed because Preview gives a const image here while Pixels takes a mutable
    // one.
    EXPECT_EQ(Pixels(const_cast<CImage&>(*read.Preview())), Pixels(picture));
    ASSERT_EQ(read.m_aGroups.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(Utf8(read.m_aGroups[k].m_csName), Utf8(written.m_aGroups[k].m_csName));
        EXPECT_EQ(read.m_aGroups[k].m_nType, written.m_aGroups[k].m_nType);
        EXPECT_EQ(read.m_aGroups[k].m_nTool, written.m_aGroups[k].m_nTool);
        // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(read.m_aGroups[k].m_aFiles.size(), written.m_aGroups[k].m_aFiles.size());
        for (size_t f = 0; f < read.m_aGroups[k].m_aFiles.size(); ++f)
            EXPECT_EQ(Utf8(read.m_aGroups[k].m_aFiles[f]), Utf8(written.m_aGroups[k].m_aFiles[f]));
    }
}
} // namespace packagetest
