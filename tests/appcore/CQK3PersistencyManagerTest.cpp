/*
 * Checks that preferences outlive a run: records laid out by hand or by the real writer go into a
 * file, a store is set up on it, and values are asked for by id. The file has to be in place
 * before the set-up. Look-ups answer 0 when a value is delivered, 2 when none is found, 6 for a
 * null destination or a record that overruns the file, and 24 for a damaged value, and a failed
 * look-up leaves the destination as it was. The later tests run a whole UI manager, attached to
 * the application before its set-up, let it write the preferences, and read them back through a
 * second store or manager.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <fstream>
#include <iterator>
#include <vector>

#include "CBackdrop.h"
#include "CQK3PersistencyManager.h"
#include "CVTLAppTestSupport.h"
#include "RecordBytes.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCPoint.h"

using namespace appcoretest;

namespace prefstest
{
using PrefBytes = std::vector<uint8_t>;

// The store is built with the fixture but not set up, so each test can first decide what the file
// holds, or that there is none.
class CQK3PersistencyManagerTest : public CVTLAppTest
{
protected:
    fs::path PrefsFile() const { return m_Root / "config" / "Pigmora" / "Pigmora4.prs"; }
    void WritePrefs(const PrefBytes& bytes)
    {
        // The folder may not exist yet on a fresh root, and opening the file does not create it.
        fs::create_directories(PrefsFile().parent_path());
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before a store opens it.
        std::ofstream(PrefsFile(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
    }
    PrefBytes ReadPrefs() const
    {
        // A missing file reads as no bytes at all, so callers that need contents check for them.
        std::ifstream in(PrefsFile(), std::ios::binary);
        return PrefBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A store set up on the file written.
    void SetUpStore(const PrefBytes& bytes)
    {
        WritePrefs(bytes);
        ASSERT_EQ(m_Store.SetupManager(), 0);
        ASSERT_NE(m_Store.PersistencyFile(), nullptr);
    }
    // The destination travels as a bare integer address and no type goes with it. T must therefore
    // fit the payload kind of the id: long for flags and integers, or float, gCPoint, uint64_t,
    // gCString or gCMemFile.
    template <class T> long Ask(uint32_t id, T& value)
    {
        return m_Store.GetPersistedData(long(id), int64_t(reinterpret_cast<intptr_t>(&value)));
    }
    CQK3PersistencyManager m_Store;
};

// These ids stand for different payload kinds: a point, an integer, a string and a block. A test
// has to pair each with the right destination type.
constexpr uint32_t kWindowSize = 0xFF003F86;
constexpr uint32_t kCursorStyle = 0xFF003F82;
constexpr uint32_t kScratch = 0xFF004201;
constexpr uint32_t kHiddenPods = 0xFF003F94;
constexpr uint32_t kDelay = 0xFF003F90; // the UI manager's own: refused

// The edge cases of the framing, one small file each: what an integer
// lookup answers and delivers.
TEST_F(CQK3PersistencyManagerTest, LookupsFollowTheFramingAndStopWhereItEnds)
{
    struct
    {
        PrefBytes file;
        uint32_t id;
        long answer;
        long value; // what the destination holds afterwards (preset 77)
        const char* what;
    } cases[] = {
        {{1, 2, 3, 4}, kCursorStyle, 2, 77, "four bytes or fewer"},
        {CRecords().Int(kCursorStyle, 3).bytes, kCursorStyle, 0, 3, "one record"},
        {CRecords().Int(kCursorStyle, 3).Int(kCursorStyle, 4).bytes, kCursorStyle, 0, 3, "the first of two wins"},
        {CRecords().Int(0xFF003F85, 9).Int(kCursorStyle, 4).bytes, kCursorStyle, 0, 4, "after another record"},
        {CRecords().Int(0xFF003F85, 9).Record(kCursorStyle, {}).bytes, kCursorStyle, 2, 77,
         "an empty payload at the very end"},
        {CRecords().Int(kDelay, 700).bytes, kDelay, 2, 77, "a refused id"},
        {CRecords().Record(0xFF003F85, {1, 2, 3, 4}, -8).Int(kCursorStyle, 5).bytes, kCursorStyle, 2, 77,
         "a negative length ends the data"},
        {CRecords().Record(kCursorStyle, {1, 0, 0, 0}, 400).bytes, kCursorStyle, 6, 77,
         "the record asked for runs past the end"},
        {CRecords().Record(0xFF003F85, {1, 0, 0, 0}, 400).Int(kCursorStyle, 5).bytes, kCursorStyle, 2, 77,
         "another record runs past the end"},
        // Lengths whose sum with the position wraps round below the file's end.
        {CRecords().Record(kCursorStyle, {1, 0, 0, 0}, std::numeric_limits<int64_t>::max() - 4).bytes, kCursorStyle,
         6, 77, "the record asked for is longer than any file"},
        {CRecords().Record(0xFF003F85, {1, 0, 0, 0}, std::numeric_limits<int64_t>::max() - 4).Int(kCursorStyle, 5).bytes,
         kCursorStyle, 2, 77, "another record is longer than any file"},
    };
    for (const auto& c : cases)
    {
        // A new store for each row, so that nothing from the file before is left in it.
        CQK3PersistencyManager store;
        WritePrefs(c.file);
        ASSERT_EQ(store.SetupManager(), 0);
        // 77 is stored in none of the files, so finding it afterwards proves that the look-up
        // wrote nothing.
        long value = 77;
        EXPECT_EQ(store.GetPersistedData(long(c.id), int64_t(reinterpret_cast<intptr_t>(&value))), c.answer)
            << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
    // Damaged preferences are passed over quietly: none of the rows may raise an alert.
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(CQK3PersistencyManagerTest, StringsAreTrimmedAndBlanksOnlyEmptyTheDestination)
{
    SetUpStore(CRecords().Text(kScratch, u" \t/home/me/scratch  ").Text(0xFF003281, u" \t ").bytes);
    // Starts with contents, so that both replacing and emptying the destination can be seen.
    gCString text(u"preset");
    ASSERT_EQ(Ask(kScratch, text), 0);
    EXPECT_EQ(Utf8(text), "/home/me/scratch");
    // A record of blanks counts as found and answers 0. The path from the look-up before is still
    // in the destination, so it must really be cleared.
    ASSERT_EQ(Ask(0xFF003281, text), 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(CQK3PersistencyManagerTest, ABlockIsHandedOverWholeAndRewound)
{
    SetUpStore(CRecords().Int(kCursorStyle, 1).Record(kHiddenPods, {9, 8, 7, 6, 5}).bytes);
    gCMemFile block;
    ASSERT_EQ(m_Store.GetPersistedData(long(kHiddenPods), int64_t(reinterpret_cast<intptr_t>(&block))), 0);
    EXPECT_EQ(block.Length(), 5);
    // The block is positioned at its start, so a caller can read it at once without rewinding.
    EXPECT_EQ(block.GetFilePos(), 0);
    uint8_t first = 0;
    ASSERT_EQ(block.ReadUint8(first), 0);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(m_Store.GetPersistedData(long(kHiddenPods), 0), 6) << "no destination";
}

// What the writer writes of each payload kind, the store reads back.
TEST_F(CQK3PersistencyManagerTest, EveryPayloadKindRoundTrips)
{
    using P = gCPersistencyUtils;
    gCMemFile written;
    ASSERT_EQ(P::WritePersistencyData(&written, int32_t(0xFF003021), int32_t(1)), 0);  // flag
    ASSERT_EQ(P::WritePersistencyData(&written, int32_t(0xFF0030A1), int32_t(-5)), 0); // integer
    ASSERT_EQ(P::WritePersistencyData(&written, int32_t(0xFF003F8C), 1.75f), 0);       // real
    ASSERT_EQ(P::WritePersistencyData(&written, int32_t(kWindowSize), gCPoint(1000, 700)), 0);
    // Bit 40 lies outside the lower 32 bits, so a value cut to 32 bits would come back as 0.
    ASSERT_EQ(P::WritePersistencyData(&written, int32_t(0xFF003280), uint64_t(1) << 40), 0);
    ASSERT_EQ(P::WritePersistencyData(&written, int32_t(kScratch), gCString(u"/tmp/x")), 0);
    const uint8_t block[] = {1, 2, 3};
    ASSERT_EQ(P::WritePersistencyBlock(&written, int32_t(kHiddenPods), block, 3), 0);
    PrefBytes bytes(size_t(written.Length()));
    // After writing, the position is at the end, so the stream must be rewound before its bytes
    // can be copied out.
    ASSERT_EQ(written.Rewind(), 0);
    ASSERT_EQ(written.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
    SetUpStore(bytes);

    long flag = 0, integer = 0;
    float real = 0;
    gCPoint point;
    uint64_t big = 0;
    gCString text;
    gCMemFile got;
    ASSERT_EQ(Ask(0xFF003021, flag), 0);
    ASSERT_EQ(Ask(0xFF0030A1, integer), 0);
    ASSERT_EQ(Ask(0xFF003F8C, real), 0);
    ASSERT_EQ(Ask(kWindowSize, point), 0);
    ASSERT_EQ(Ask(0xFF003280, big), 0);
    ASSERT_EQ(Ask(kScratch, text), 0);
    ASSERT_EQ(Ask(kHiddenPods, got), 0);
    EXPECT_EQ(flag, 1);
    // The integer is written with 32 bits but read into a long, so the sign has to be carried
    // over. Without that, -5 would read as 4294967291 where long has 64 bits.
    EXPECT_EQ(integer, -5);
    EXPECT_EQ(real, 1.75f);
    EXPECT_EQ(point, gCPoint(1000, 700));
    EXPECT_EQ(big, uint64_t(1) << 40);
    EXPECT_EQ(Utf8(text), "/tmp/x");
    EXPECT_EQ(got.Length(), 3);
}

// A real comes back bit for bit whatever the locale; a damaged one (no
// number, or a record too short to hold it) is refused and the caller's
// default stays.
TEST_F(CQK3PersistencyManagerTest, RealsRoundTripAndDamagedOnesAreRefused)
{
    constexpr uint32_t kQuality = 0xFF003F95;
    // The caller's default differs from each stored number, so a refused record cannot be mistaken
    // for a delivered one.
    constexpr float kPreset = 0.85f;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct
    {
        PrefBytes file;
        long answer;
        float value;
        const char* what;
    } cases[] = {
        {CRecords().Real(kQuality, 0.6f).bytes, 0, 0.6f, "a fraction"},
        {CRecords().Real(kQuality, 0.0f).bytes, 0, 0.0f, "zero"},
        {CRecords().Real(kQuality, -0.0f).Int(0xFF003F96, 1).bytes, 0, -0.0f, "before another record"},
        {CRecords().Real(kQuality, nan).bytes, 24, kPreset, "not a number"},
        {CRecords().Real(kQuality, inf).bytes, 24, kPreset, "infinite"},
        {CRecords().Real(kQuality, -inf).bytes, 24, kPreset, "minus infinite"},
        {CRecords().Record(kQuality, {0x9A, 0x99}).Int(0xFF003F96, 0x3F19).bytes, 24, kPreset,
         "two bytes, the next record after them"},
    };
    // Whatever the environment's numeric locale, nothing here goes through text.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    (void)std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The old locale's name was copied into a string before the switch, because a later setlocale
    // call may overwrite the text that it returned. The copy is what restores the locale after the
    // loop.
    for (const auto& c : cases)
    {
        // The file must be written before Setup, which opens the store that the look-ups use.
        WritePrefs(c.file);
        CTestApp app;
        CStartupUIManager ui;
        app.m_pUIManager = &ui;
        ASSERT_EQ(ui.Setup(), 0);
        float value = kPreset;
        EXPECT_EQ(ui.PersistencyManager()->GetPersistedData(long(kQuality), int64_t(reinterpret_cast<intptr_t>(&value))),
                  c.answer)
            << c.what;
        // Compares bits because == treats -0.0f and 0.0f as equal, which would hide a lost sign.
        // In refused rows the expected value is the preset itself.
        EXPECT_EQ(std::memcmp(&value, &c.value, sizeof value), 0) << c.what << ": " << value;
        bool found = true;
        // The same record through the manager's wrapper: on refusal it returns the default passed
        // in and clears found, which was set to true beforehand so that the change shows.
        const float got = ui.PersistedReal(kQuality, kPreset, &found);
        EXPECT_EQ(found, c.answer == 0) << c.what;
        EXPECT_EQ(std::memcmp(&got, &c.value, sizeof got), 0) << c.what << ": " << got;
        // The manager is declared after the application and so destroyed before it; without this
        // the application would be left pointing at a dead object.
        app.m_pUIManager = nullptr;
    }
    (void)std::setlocale(LC_NUMERIC, before.c_str());
    // What the writer puts down reads back the same.
    gCMemFile written;
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&written, int32_t(kQuality), 0.37f), 0);
    PrefBytes bytes(size_t(written.Length()));
    ASSERT_EQ(written.Rewind(), 0);
    ASSERT_EQ(written.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
    // Comparing whole files also proves that CRecords lays out a real just as the writer does, so
    // the hand-made files above are realistic.
    EXPECT_EQ(bytes, CRecords().Real(kQuality, 0.37f).bytes);
}

// Fixed-size values never borrow bytes from the record after them.
TEST_F(CQK3PersistencyManagerTest, AFixedSizeRecordTooShortForItsValueIsRefused)
{
    // Each length is too small for the value of its id; the last one offers 7 of the 8 bytes of a
    // 64-bit value. The record that follows supplies bytes which a read past the payload would
    // take in.
    struct
    {
        uint32_t id;
        size_t length;
    } cases[] = {{0xFF003021, 3}, {kCursorStyle, 2}, {kWindowSize, 4}, {0xFF003280, 7}};
    for (const auto& c : cases)
    {
        CQK3PersistencyManager store;
        WritePrefs(CRecords().Record(c.id, PrefBytes(c.length, 1)).Int(0xFF003F85, 0x01010101).bytes);
        ASSERT_EQ(store.SetupManager(), 0);
        // One 64-bit destination serves all four ids because nothing may be delivered. Checking
        // the whole of it also catches a partly written value.
        uint64_t value = 77;
        EXPECT_EQ(store.GetPersistedData(long(c.id), int64_t(reinterpret_cast<intptr_t>(&value))), 24)
            << std::hex << c.id;
        EXPECT_EQ(value, 77u) << std::hex << c.id;
    }
}

TEST_F(CQK3PersistencyManagerTest, AMissingFileIsSeededFromTheDefaultCopyAndAClearedStoreStaysOff)
{
    ASSERT_FALSE(fs::exists(PrefsFile()));
    ASSERT_EQ(m_Store.SetupManager(), 0);
    ASSERT_TRUE(fs::exists(PrefsFile())) << "seeded";
    // Only the size is compared with the default copy; that a value can be read from the seeded
    // file is shown by the look-up that follows.
    EXPECT_EQ(ReadPrefs().size(), fs::file_size(m_Root / "Resources" / "default.prs"));
    long style = 0;
    ASSERT_EQ(Ask(kCursorStyle, style), 0);
    EXPECT_EQ(style, 1);

    // Clearing deletes the file and also switches the store off, so the look-up below answers 2
    // and leaves the 9 alone.
    EXPECT_EQ(m_Store.ClearPreferences(), 0);
    EXPECT_FALSE(fs::exists(PrefsFile()));
    EXPECT_FALSE(m_Store.Enabled());
    style = 9;
    EXPECT_EQ(Ask(kCursorStyle, style), 2);
    EXPECT_EQ(style, 9);
    // A second set-up of a cleared store answers 0 but does not turn it on again, so the answer
    // alone does not say that the store is usable.
    EXPECT_EQ(m_Store.SetupManager(), 0);
    EXPECT_EQ(Ask(kCursorStyle, style), 2) << "off for the rest of the run";

    // A second object stands for the next start. It works at once, which shows that being switched
    // off belongs to the one store and is not kept on disk or shared.
    CQK3PersistencyManager restarted;
    ASSERT_EQ(restarted.SetupManager(), 0);
    EXPECT_TRUE(fs::exists(PrefsFile())) << "the next start seeds it again";
}

TEST_F(CQK3PersistencyManagerTest, WithoutAFileOrADefaultEveryLookupAnswers2)
{
    fs::remove(m_Root / "Resources" / "default.prs");
    // Having neither a file nor a default is no error at set-up; it shows only in the null file
    // and in look-ups that answer 2.
    ASSERT_EQ(m_Store.SetupManager(), 0);
    EXPECT_EQ(m_Store.PersistencyFile(), nullptr);
    long style = 4;
    EXPECT_EQ(Ask(kCursorStyle, style), 2);
    EXPECT_EQ(style, 4);
    gCFRef named;
    // The name can be had without a store object and while no file exists, which a first write
    // depends on.
    EXPECT_EQ(CQK3PersistencyManager::GetPersistencyFile(&named, 1, 0), 0) << "the name is there to write";
    EXPECT_EQ(CQK3PersistencyManager::GetPersistencyFile(nullptr, 1, 0), 6);
}

// An interface object that appends a record when the preferences are
// written.
class CAppendingObject : public CQK3UIBaseObject
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        // The message's value is the address of the stream being written, carried as an integer.
        // It is a stream only for this message, so the id must be checked before the cast.
        if (id == msgWritePersistentData)
            (void)gCPersistencyUtils::WritePersistencyData(reinterpret_cast<gCStream*>(value),
                                                           int32_t(kCursorStyle), int32_t(3));
        return 0;
    }
};

// The shut-down writer: the window's records and the objects' own; records
// nobody wrote this time stay; a damaged tail is not carried along.
TEST_F(CQK3PersistencyManagerTest, ThePreferencesAreWrittenWholeWithTheRecordsNobodyWroteCarriedOver)
{
    // The cursor style is replaced, the value 200 is carried over, and the negative length ends
    // the readable data, so the record behind it is lost.
    WritePrefs(CRecords()
                   .Int(kCursorStyle, 1)
                   .Int(0xFF003F96, 200)
                   .Record(0xFF003F85, {1, 2, 3, 4}, -8)
                   .Int(0xFF003F83, 1)
                   .bytes);
    CTestApp app;
    CStartupUIManager ui;
    app.m_pUIManager = &ui;
    ASSERT_EQ(ui.Setup(), 0);
    // Nothing here hands the object to the manager: constructing it is enough for the write
    // message to reach it, and it has to stay alive until the writing is done.
    CAppendingObject object;
    ui.SetWindowSize(gCRPoint(1000, 700));
    ASSERT_EQ(ui.WritePreferences(), 0);

    // Reads through a separate store, so the values come from the new file and not from anything
    // the manager still holds.
    CQK3PersistencyManager reread;
    ASSERT_EQ(reread.SetupManager(), 0);
    auto ask = [&](uint32_t id, auto& value)
    { return reread.GetPersistedData(long(id), int64_t(reinterpret_cast<intptr_t>(&value))); };
    gCPoint size;
    long style = 0, opacity = 0, fade = 0;
    ASSERT_EQ(ask(kWindowSize, size), 0);
    EXPECT_EQ(size, gCPoint(1000, 700));
    ASSERT_EQ(ask(kCursorStyle, style), 0);
    // Look-ups take the first of two records with one id, so an old 1 left in front of the new 3
    // would win.
    EXPECT_EQ(style, 3) << "the object's record, not the old one";
    ASSERT_EQ(ask(0xFF003F96, opacity), 0);
    EXPECT_EQ(opacity, 200) << "carried over";
    EXPECT_EQ(ask(0xFF003F83, fade), 2) << "nothing after the damage is carried";
    app.m_pUIManager = nullptr;
}

// The size unit a measure chose last is kept for the next start; a stored
// value that is no unit reads as pixels, and one is never taken from a
// caller.
TEST_F(CQK3PersistencyManagerTest, TheSizeUnitChosenLastComesBackAtTheNextStart)
{
    // A chosen value of -1 means that no choice is made in that row. A stored 7 reads as 0; a
    // stored -3 also reads as 0 until 3 is chosen; choosing 9 over a stored 1 is ignored and
    // leaves 1.
    const struct
    {
        int32_t stored;
        long chosen;
        long before, after;
    } cases[] = {{2, -1, 2, 2}, {7, -1, 0, 0}, {-3, 3, 0, 3}, {1, 9, 1, 1}, {0, 2, 0, 2}};
    for (const auto& c : cases)
    {
        WritePrefs(CRecords().Int(0xFF003403, c.stored).bytes);
        CTestApp app;
        // No row expects -1, so a look-up that delivers nothing cannot pass for a unit.
        long reread = -1;
        {
            CStartupUIManager ui;
            app.m_pUIManager = &ui;
            ASSERT_EQ(ui.Setup(), 0);
            EXPECT_EQ(ui.MeasurementUnit(), c.before) << "stored " << c.stored;
            if (c.chosen != -1)
                ui.SetMeasurementUnit(c.chosen);
            EXPECT_EQ(ui.MeasurementUnit(), c.after) << "stored " << c.stored << ", chosen " << c.chosen;
            // Writes the unit in force, not the one read from the file, so after a stored 7 the
            // file holds 0.
            ASSERT_EQ(ui.WritePreferences(), 0);
            // The application outlives this first manager, so it must let go before the block ends
            // and the manager is destroyed.
            app.m_pUIManager = nullptr;
        }
        CStartupUIManager next;
        app.m_pUIManager = &next;
        ASSERT_EQ(next.Setup(), 0);
        ASSERT_EQ(next.PersistencyManager()->GetPersistedData(long(0xFF003403),
                                                              int64_t(reinterpret_cast<intptr_t>(&reread))),
                  0);
        // Checks the record itself as well as the manager's view below, since the manager alone
        // would also show 0 for a stored value that is no unit.
        EXPECT_EQ(reread, c.after) << "stored " << c.stored << ", chosen " << c.chosen;
        EXPECT_EQ(next.MeasurementUnit(), c.after);
        app.m_pUIManager = nullptr;
    }
}

// The colour around the painting that a command set is the one the next
// start applies; none saved reads as none.
TEST_F(CQK3PersistencyManagerTest, TheBackdropColourChosenLastComesBackAtTheNextStart)
{
    CTestApp app;
    {
        CStartupUIManager ui;
        app.m_pUIManager = &ui;
        ASSERT_EQ(ui.Setup(), 0);
        // All bits set is the answer for no saved colour. The file seeded from the default copy
        // therefore has no backdrop colour to offer.
        EXPECT_EQ(ui.SavedBackdropColour(), 0xFFFFFFFFu);
        CBackdrop backdrop;
        ui.SetBackdrop(&backdrop);
        // The colour changes after the backdrop is attached, so the writer has to take it from the
        // backdrop at the time of writing.
        backdrop.m_pxBackground = CPixel(0xFF112233u);
        ASSERT_EQ(ui.WritePreferences(), 0);
        // The backdrop is declared after the manager and is destroyed first, so it is detached
        // while both still exist.
        ui.SetBackdrop(nullptr);
        app.m_pUIManager = nullptr;
    }
    CStartupUIManager next;
    app.m_pUIManager = &next;
    ASSERT_EQ(next.Setup(), 0);
    // The second manager has no backdrop attached, so the colour can only have come from the file.
    EXPECT_EQ(next.SavedBackdropColour(), 0xFF112233u);
    app.m_pUIManager = nullptr;
}

TEST_F(CQK3PersistencyManagerTest, AClearedStoreLeavesNoFileAtShutDown)
{
    CTestApp app;
    CStartupUIManager ui;
    app.m_pUIManager = &ui;
    ASSERT_EQ(ui.Setup(), 0);
    // The file exists after set-up through seeding, which makes its absence at the end meaningful.
    ASSERT_TRUE(fs::exists(PrefsFile()));
    ASSERT_EQ(ui.PersistencyManager()->ClearPreferences(), 0);
    EXPECT_EQ(ui.HasSettingsStore(), 0);
    // Writing with a cleared store counts as success but must not bring the file back, or the
    // user's clearing would be undone at shut-down.
    ASSERT_EQ(ui.WritePreferences(), 0);
    EXPECT_FALSE(fs::exists(PrefsFile()));
    app.m_pUIManager = nullptr;
}

// A write that cannot finish keeps the old file and says so.
TEST_F(CQK3PersistencyManagerTest, AFailedWriteKeepsTheOldFile)
{
    CTestApp app;
    CStartupUIManager ui;
    app.m_pUIManager = &ui;
    ASSERT_EQ(ui.Setup(), 0);
    const PrefBytes before = ReadPrefs();
    // Two empty reads would compare equal at the end and prove nothing, so the file must have
    // contents to begin with.
    ASSERT_FALSE(before.empty());
    // A folder where the temporary file would go makes the writing fail
    // even for root: the preferences folder is replaced by a file.
    const fs::path folder = PrefsFile().parent_path();
    // The folder is moved aside rather than deleted, so the old preferences can be put back and
    // compared.
    fs::rename(folder, m_Root / "kept");
    std::ofstream(folder) << "not a folder";
    EXPECT_NE(ui.WritePreferences(), 0);
    // The file in the folder's place has to go first, because a folder cannot be renamed onto an
    // existing file.
    fs::remove(folder);
    fs::rename(m_Root / "kept", folder);
    EXPECT_EQ(ReadPrefs(), before);
    app.m_pUIManager = nullptr;
}
} // namespace prefstest
