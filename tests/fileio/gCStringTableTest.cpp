// String tables: '|' fields and the error text, appending files with and
// without replacement, ids and names, editing, and reading one entry straight
// from a file.
#include <sys/stat.h>

#include "ResourceTestSupport.h"

namespace
{
// The text a failed lookup hands back in place of a result. A missing id, name or field gives this
// same text, so a caller can't tell from it which one was missing.
const std::u16string kError = u"%%String Table Error";

// Gives the file-based tests a folder to build tables in. Files opened at the same time need
// different names: Open writes under "table.gsf" by default, and a second call with that name
// would overwrite the bytes of a file still in use.
class StringTableTest : public ::testing::Test
{
protected:
    // Writes the bytes to a file of the folder and opens it read-only.
    long Open(gCFile& file, const Bytes& bytes, const std::string& name = "table.gsf")
    {
        WriteFileBytes(m_Folder.Native(name), bytes);
        gCFRef ref(m_Folder.Path(name));
        return file.Open(&ref, 1);
    }

    CTempFolder m_Folder;
};

TEST(gCStringTableFields, FieldsAreTheTextsBetweenBars)
{
    // Ties the library's error text to kError, which is also 20 units long, before the cases below
    // compare against it.
    EXPECT_EQ(gCStringTable::ErrorText().GetLength(), 20);
    // An empty stretch counts as a field when a bar follows it: "one||two" has an empty field 1
    // and "|two" an empty field 0. After the last bar it doesn't count, so "one|" has field 0 only
    // and asking for field 1 gives the error text. By the same rule an empty text has no field at
    // all, and a negative number is treated like one past the end.
    const struct
    {
        std::u16string text;
        long field;
        std::u16string result;
    } cases[] = {
        {u"one|two", 0, u"one"},  {u"one|two", 1, u"two"},  {u"one|two", 2, kError},
        {u"one||two", 1, u""},    {u"one||two", 2, u"two"}, {u"one|", 0, u"one"},
        {u"one|", 1, kError},     {u"|two", 0, u""},        {u"|two", 1, u"two"},
        {u"", 0, kError},         {u"plain", 0, u"plain"},  {u"plain", 1, kError},
        {u"one|two", -1, kError}, {u"a|b|c", 2, u"c"},      {u"a|b|c", 3, kError},
    };
    for (const auto& c : cases)
    {
        // Copying 16-bit units into chars one by one works for the label because the case texts
        // are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " field " +
                     std::to_string(c.field));
        EXPECT_EQ(Units(gCStringTable::SelectField(gCString(c.text.c_str()), c.field)), c.result);
    }
}

TEST(gCStringTable, LookupsByIdGiveFieldsEntriesAndTheErrorText)
{
    gCStringTable table;
    ASSERT_EQ(table.AddEntry(1, gCString(u"one|two"), gCString(u"n1")), 0);
    ASSERT_EQ(table.AddEntry(2, gCString(), gCString(u"n2")), 0);
    // Adding an id the table already holds is refused with 2, and the first text stays: field 0 of
    // id 1 is still "one" below.
    EXPECT_EQ(table.AddEntry(1, gCString(u"again"), gCString()), 2);

    EXPECT_EQ(Units(table.GetString(1, 0)), u"one");
    EXPECT_EQ(Units(table.GetString(1, 1)), u"two");
    EXPECT_EQ(Units(table.GetString(1, 2)), kError);
    EXPECT_EQ(Units(table.GetEntry(1)), u"one|two");
    // An empty text has no field, but is an entry.
    EXPECT_EQ(Units(table.GetString(2, 0)), kError);
    EXPECT_EQ(Units(table.GetEntry(2)), u"");
    EXPECT_EQ(Units(table.GetString(3, 0)), kError);
    EXPECT_EQ(Units(table.GetEntry(3)), kError);

    // Lookups by index don't use the error text. An index outside 0 to 1 gives an empty text or id
    // 0, so an empty result alone doesn't tell a bad index from the empty entry at index 1.
    EXPECT_EQ(Units(table.GetStringByIndex(-1)), u"");
    EXPECT_EQ(Units(table.GetStringByIndex(2)), u"");
    EXPECT_EQ(Units(table.GetStringByIndex(0)), u"one|two");
    EXPECT_EQ(table.GetIDByIndex(1), 2u);
    EXPECT_EQ(table.GetIDByIndex(2), 0u);
    EXPECT_EQ(table.GetIDByIndex(-1), 0u);

    // This table keeps no names.
    EXPECT_EQ(Units(table.GetStringNameByIndex(0)), u"");
    EXPECT_EQ(Units(table.GetString(gCString(u"n1"), 0)), kError);
    // Starts at a value no entry has, so that the check after the failed lookup proves the output
    // was not written. Note the differing codes: this lookup fails with 2, editing by an unknown
    // name with 6.
    uint32_t id = 77;
    EXPECT_EQ(table.GetIDByName(gCString(u"n1"), id), 2);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(table.ChangeEntry(gCString(u"n1"), gCString(u"x")), 6);
    EXPECT_EQ(table.RemoveEntry(gCString(u"n1")), 6);
}

TEST(gCStringTable, EditingKeepsIdsTextsAndNamesTogether)
{
    gCStringTable table;
    // Has to come before the first AddEntry, since the setting is refused with 6 once there are
    // entries.
    ASSERT_EQ(table.SetKeepNames(1), 0);
    ASSERT_EQ(table.AddEntry(10, gCString(u"ten"), gCString(u"Ten")), 0);
    ASSERT_EQ(table.AddEntry(20, gCString(u"twenty"), gCString(u"Twenty")), 0);
    ASSERT_EQ(table.AddEntry(30, gCString(u"thirty|30"), gCString(u"Thirty")), 0);
    // Names are fixed once the table holds entries.
    EXPECT_EQ(table.SetKeepNames(0), 6);
    EXPECT_EQ(table.KeepsNames(), 1);

    EXPECT_EQ(table.ChangeEntry(20, gCString(u"XX")), 0);
    EXPECT_EQ(table.ChangeEntry(gCString(u"Ten"), gCString(u"TEN")), 0);
    EXPECT_EQ(table.ChangeEntry(99, gCString(u"x")), 6);
    // Names match by exact case: "ten" doesn't find the entry named "Ten".
    EXPECT_EQ(table.ChangeEntry(gCString(u"ten"), gCString(u"x")), 6);
    EXPECT_EQ(Units(table.GetEntry(gCString(u"Twenty"))), u"XX");
    EXPECT_EQ(Units(table.GetString(gCString(u"Ten"), 0)), u"TEN");

    uint32_t id = 0;
    // One call splits the text and reports the id: field 1 of "thirty|30" is "30", and id becomes
    // 30.
    EXPECT_EQ(Units(table.GetStringAndID(id, gCString(u"Thirty"), 1)), u"30");
    EXPECT_EQ(id, 30u);
    id = 5;
    EXPECT_EQ(Units(table.GetStringAndID(id, gCString(u"None"), 0)), kError);
    EXPECT_EQ(id, 5u);

    EXPECT_EQ(table.RemoveEntry(10), 0);
    EXPECT_EQ(table.RemoveEntry(10), 6);
    EXPECT_EQ(table.RemoveEntry(gCString(u"Thirty")), 0);
    ASSERT_EQ(table.GetCount(), 1);
    // The first and last entries are gone, so the middle one has moved from index 1 to 0. Checking
    // both id and name there shows that the two moved together; a name left behind would pair id
    // 20 with "Ten".
    EXPECT_EQ(table.GetIDByIndex(0), 20u);
    EXPECT_EQ(Units(table.GetStringNameByIndex(0)), u"Twenty");
    EXPECT_EQ(table.GetIDByName(gCString(u"Twenty"), id), 0);
    EXPECT_EQ(id, 20u);

    EXPECT_EQ(table.ClearContents(), 0);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(Units(table.GetStringNameByIndex(0)), u"");
}

TEST_F(StringTableTest, AppendingReplacesOrKeepsRepeatedIds)
{
    // The arguments are id, name and text. Id 1 comes twice, with another record between, so that
    // both the surviving text and its place in the table can be checked.
    CBytesWriter w;
    w.Record(1, u"a", u"first");
    w.Record(2, u"b", u"second");
    w.Record(1, u"c", u"third");
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);

    gCStringTable replaced;
    // With replacement the later record wins and takes its place at the end, not that of the entry
    // it replaces: ids 1, 2, 1 leave 2 at index 0 and 1 at index 1.
    ASSERT_EQ(replaced.AppendFromRes(&file, 1), 0);
    ASSERT_EQ(replaced.GetCount(), 2);
    EXPECT_EQ(replaced.GetIDByIndex(0), 2u);
    EXPECT_EQ(replaced.GetIDByIndex(1), 1u);
    EXPECT_EQ(Units(replaced.GetString(1, 0)), u"third");

    gCStringTable kept;
    // The same open file is read a second time and gives its records again, so appending doesn't
    // carry on from where the previous call stopped.
    ASSERT_EQ(kept.AppendFromRes(&file, 0), 0);
    ASSERT_EQ(kept.GetCount(), 2);
    EXPECT_EQ(kept.GetIDByIndex(0), 1u);
    EXPECT_EQ(Units(kept.GetString(1, 0)), u"first");

    // A second file overrides with replacement and only adds without.
    CBytesWriter more;
    more.Record(2, u"", u"override");
    more.Record(3, u"", u"new");
    gCFile second;
    ASSERT_EQ(Open(second, more.m_aBytes, "more.gsf"), 0);
    ASSERT_EQ(kept.AppendFromRes(&second, 0), 0);
    EXPECT_EQ(Units(kept.GetString(2, 0)), u"second");
    EXPECT_EQ(Units(kept.GetString(3, 0)), u"new");
    // This table holds ids 2 and 1. Record 2 replaces an entry and record 3 adds one, which makes
    // three.
    ASSERT_EQ(replaced.AppendFromRes(&second, 1), 0);
    EXPECT_EQ(Units(replaced.GetString(2, 0)), u"override");
    EXPECT_EQ(replaced.GetCount(), 3);

    // GetFromRes starts afresh.
    ASSERT_EQ(replaced.GetFromRes(&second), 0);
    EXPECT_EQ(replaced.GetCount(), 2);
    EXPECT_EQ(Units(replaced.GetString(1, 0)), kError);
}

TEST_F(StringTableTest, RecordsWithDifferentIdsStayApartWhateverTheirNames)
{
    CBytesWriter w;
    w.Record(1, u"Same", u"one");
    w.Record(2, u"Same", u"two");
    w.Record(3, u"", u"three");
    w.Record(4, u"", u"four");
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    // Both modes must give four entries, because only a repeated id counts as a repeat. Shared or
    // empty names replace nothing.
    for (long replace : {0L, 1L})
    {
        SCOPED_TRACE(replace);
        gCStringTable table;
        ASSERT_EQ(table.SetKeepNames(1), 0);
        ASSERT_EQ(table.AppendFromRes(&file, replace), 0);
        ASSERT_EQ(table.GetCount(), 4);
        for (uint32_t id = 1; id <= 4; ++id)
            EXPECT_NE(Units(table.GetString(id, 0)), kError);
        // A name lookup finds the first of them.
        EXPECT_EQ(Units(table.GetString(gCString(u"Same"), 0)), u"one");
        // An empty name can be looked up like any other and finds record 3, the first of the two
        // without a name.
        EXPECT_EQ(Units(table.GetEntry(gCString())), u"three");
    }
}

TEST_F(StringTableTest, ShortFilesAddNothingAndTruncatedOnesKeepWhatCameBefore)
{
    // Eight bytes are just an id and a length with nothing after them. Read as a record they would
    // claim a length of 0x31313131 and fail, yet the result is 0 with nothing added, as for an
    // empty file.
    for (size_t size : {size_t(0), size_t(5), size_t(8)})
    {
        SCOPED_TRACE(size);
        gCFile file;
        ASSERT_EQ(Open(file, Bytes(size, 0x31)), 0);
        gCStringTable table;
        EXPECT_EQ(table.AppendFromRes(&file, 1), 0);
        EXPECT_EQ(table.GetCount(), 0);
    }

    CBytesWriter w;
    w.Record(1, u"a", u"kept");
    // A record built by hand: id 2 and a length of 100, followed by only the 8 bytes of "name".
    w.Uint32(2);
    w.Int32(100);
    w.Raw(Utf16Bytes(u"name"));
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    gCStringTable table;
    EXPECT_EQ(table.AppendFromRes(&file, 1), 16);
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(Units(table.GetString(1, 0)), u"kept");

    EXPECT_EQ(table.AppendFromRes(nullptr, 1), 6);
    gCFile closed;
    EXPECT_EQ(table.AppendFromRes(&closed, 1), 6);
    EXPECT_EQ(gCStringTable::CreateFromRes(&closed, 0), nullptr);
    // The append above failed on this file but kept its first record. CreateFromRes gives no table
    // at all for it, so its callers never get a partly filled one.
    EXPECT_EQ(gCStringTable::CreateFromRes(&file, 0), nullptr);
}

TEST_F(StringTableTest, ARecordLongerThanWhatIsLeftIsRefusedNotReadInPart)
{
    CBytesWriter w;
    w.Record(1, u"a", u"kept");
    w.Record(2, u"Credit", u"Sold by Example");
    const size_t whole = w.m_aBytes.size();
    // Without its line end, within its last character, and in mid-text: read
    // as it stood, each would give the text or a part of it.
    for (size_t cut : {whole - 4, whole - 1, whole - 10})
    {
        SCOPED_TRACE(cut);
        gCFile file;
        ASSERT_EQ(Open(file, Bytes(w.m_aBytes.begin(), w.m_aBytes.begin() + long(cut))), 0);
        gCStringTable table;
        EXPECT_EQ(table.AppendFromRes(&file, 1), 16);
        EXPECT_EQ(table.GetCount(), 1);
        EXPECT_EQ(Units(table.GetString(2, 0)), kError);
        EXPECT_EQ(gCStringTable::CreateFromRes(&file, 1), nullptr);
        // The name "Credit" is still whole in the file, but the search refuses the cut record as
        // loading does.
        EXPECT_EQ(Units(gCStringTable::FindFromFile(&file, gCString(u"Credit"), 0)), kError);
    }
    // The names and text here are complete, so the length of -4 is the only reason for the
    // refusal.
    CBytesWriter negative;
    negative.Uint32(3);
    negative.Int32(-4);
    negative.Raw(Utf16Bytes(u"n\r\nt\r\n"));
    gCFile file;
    ASSERT_EQ(Open(file, negative.m_aBytes), 0);
    gCStringTable table;
    EXPECT_EQ(table.AppendFromRes(&file, 1), 16);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(StringTableTest, CreateFromResMakesATableWithTheNamesFlag)
{
    CBytesWriter w;
    w.Record(5, u"Five", u"5");
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    // The second argument sets whether names are kept, and the caller has to delete the table it
    // gets.
    gCStringTable* table = gCStringTable::CreateFromRes(&file, 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->KeepsNames(), 1);
    EXPECT_EQ(Units(table->GetString(gCString(u"Five"), 0)), u"5");
    delete table;
}

TEST_F(StringTableTest, RelativeNamesAreOpenedUnderTheApplicationRoot)
{
    // Makes the test's folder the root that the relative names start from. A colon parts the
    // folders in them, so "Resources:system.gsf" is the file written below as
    // Resources/system.gsf.
    CRootsGuard roots(m_Folder.Path(""), gCString());
    ASSERT_EQ(mkdir(m_Folder.Native("Resources").c_str(), 0700), 0);
    CBytesWriter w;
    w.Record(1010001, u"", u"Generic Failure.");
    WriteFileBytes(m_Folder.Native("Resources/system.gsf"), w.m_aBytes);

    gCStringTable table;
    // An entry that the file doesn't have tells the two calls apart: appending keeps it, for a
    // count of 2, while GetFromRes drops it and leaves 1.
    ASSERT_EQ(table.AddEntry(9, gCString(u"old"), gCString()), 0);
    EXPECT_EQ(table.AppendFromRes(gCString(u"Resources:system.gsf"), 1), 0);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetFromRes(gCString(u"Resources:system.gsf")), 0);
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(Units(table.GetString(1010001, 0)), u"Generic Failure.");

    // A file that does not open leaves the table as it was.
    EXPECT_EQ(table.GetFromRes(gCString(u"Resources:missing.gsf")), 14);
    EXPECT_EQ(table.AppendFromRes(gCString(u"Resources:missing.gsf"), 1), 14);
    EXPECT_EQ(table.GetFromRes(gCString()), 6);
    EXPECT_EQ(table.GetCount(), 1);
}

TEST_F(StringTableTest, FindFromFileReadsOneEntryWithoutLoading)
{
    CBytesWriter w;
    w.Record(1, u"QK3_StringFileLanguage", u"English|EN");
    w.Record(2, u"Other", u"x");
    // Repeats id 1 to show that the search stops at the first match, where loading with
    // replacement would end up with the last.
    w.Record(1, u"Later", u"not this");
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    // Leaves the position inside the first record. The search must start from the beginning of the
    // file whatever the position, or it would take the middle of a record for an id and length.
    ASSERT_EQ(file.SetFilePos(20), 0);
    EXPECT_EQ(Units(gCStringTable::FindFromFile(&file, 1, 0)), u"English");
    EXPECT_EQ(Units(gCStringTable::FindFromFile(&file, 1, 1)), u"EN");
    EXPECT_EQ(Units(gCStringTable::FindFromFile(&file, 1, 2)), kError);
    EXPECT_EQ(Units(gCStringTable::FindFromFile(&file, gCString(u"QK3_StringFileLanguage"), 0)),
              u"English");
    EXPECT_EQ(Units(gCStringTable::FindFromFile(&file, gCString(u"Other"), 0)), u"x");
    EXPECT_EQ(Units(gCStringTable::FindFromFile(&file, 3, 0)), kError);
    EXPECT_EQ(Units(gCStringTable::FindFromFile(&file, gCString(u"other"), 0)), kError);
    gCFile closed;
    // A closed or null file gives the error text too, so the result can be used as a text without
    // a separate check for failure.
    EXPECT_EQ(Units(gCStringTable::FindFromFile(&closed, 1, 0)), kError);
    EXPECT_EQ(Units(gCStringTable::FindFromFile(nullptr, 1, 0)), kError);
}
} // namespace
