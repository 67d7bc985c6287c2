// One pane's saved state as a 156-byte record: written byte for byte as
// earlier files hold it, and read back from payloads that are complete,
// damaged or written by a later version with more sub-records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CQK3PanelState.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace qk3panelstatetest
{
using Bytes = std::vector<unsigned char>;

// Hex digits, blanks ignored.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\n')
            digits += c;
    for (size_t k = 0; k + 1 < digits.size(); k += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(k, 2), nullptr, 16)));
    return bytes;
}

// A record typed out by hand: the tool of another pane stored at
// (-40, 300) in its own palette window, at scale 1.5 and a quarter turn,
// showing, with 222 pixels of contents and no default position left. Every
// field holds a value no other field holds, so a field written in another's
// place shows. Each line: tag, length, value.
const Bytes kRecord = Hex("813E00FF 9000000000000000"   // the record: tag, payload 144
                          "00000000 0400000000000000 923E00FF" // id 0xFF003E92
                          "01000000 0400000000000000 0000C03F" // scale 1.5
                          "02000000 0400000000000000 0000803E" // rotation 0.25
                          "03000000 0400000000000000 01000000" // visible
                          "04000000 0400000000000000 D8FFFFFF" // x -40
                          "05000000 0400000000000000 2C010000" // y 300
                          "06000000 0400000000000000 00000000" // in a window of its own
                          "07000000 0400000000000000 DE000000" // local height 222
                          "08000000 0400000000000000 00000000" // position stored
);

CQK3PanelState RecordState()
{
    CQK3PanelState state;
    state.m_nPersistencyID = int32_t(0xFF003E92);
    state.m_rScale = 1.5f;
    state.m_rRotation = 0.25f;
    state.m_fVisible = 1;
    state.m_nXPosition = -40;
    state.m_nYPosition = 300;
    state.m_fInMainWindow = 0;
    state.m_nLocalHeight = 222;
    state.m_fUseDefaultPosition = 0;
    return state;
}

Bytes DataOf(gCMemFile& file)
{
    const int64_t length = file.Length();
    if (length <= 0)
        return {};
    const auto* data = static_cast<const unsigned char*>(file.GetBlock()->m_pData);
    return Bytes(data, data + length);
}

std::vector<std::string> Fields(const CQK3PanelState& s)
{
    return {"id " + std::to_string(uint32_t(s.m_nPersistencyID)), "scale " + std::to_string(s.m_rScale),
            "rotation " + std::to_string(s.m_rRotation),          "visible " + std::to_string(s.m_fVisible),
            "x " + std::to_string(s.m_nXPosition),                "y " + std::to_string(s.m_nYPosition),
            "in main " + std::to_string(s.m_fInMainWindow),       "height " + std::to_string(s.m_nLocalHeight),
            "default " + std::to_string(s.m_fUseDefaultPosition)};
}

// Reads a payload into the record: the answer.
long Read(const Bytes& payload, CQK3PanelState& state)
{
    gCMemFile stream;
    if (!payload.empty())
    {
        EXPECT_EQ(stream.WriteBlock(payload.data(), int64_t(payload.size())), 0);
    }
    EXPECT_EQ(stream.Rewind(), 0);
    return state.GetPanelStateFromPersistencyBlock(&stream);
}

void Append(Bytes& to, const void* value, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(value);
    to.insert(to.end(), p, p + n);
}

// A sub-record: tag, length, then the value's bytes (as many as given,
// which may differ from the length).
Bytes Sub(int32_t tag, int64_t length, const Bytes& value)
{
    Bytes bytes;
    Append(bytes, &tag, 4);
    Append(bytes, &length, 8);
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}
Bytes Int(int32_t value)
{
    Bytes bytes;
    Append(bytes, &value, 4);
    return bytes;
}
Bytes Real(float value)
{
    Bytes bytes;
    Append(bytes, &value, 4);
    return bytes;
}
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(CQK3PanelStateTest, AStateIsWrittenByteForByteAsTheStoredRecordAndReadBackWhole)
{
    ASSERT_EQ(kRecord.size(), size_t(CQK3PanelState::kRecordLength));
    gCMemFile out;
    ASSERT_EQ(RecordState().PersistPanelState(&out), 0);
    EXPECT_EQ(DataOf(out), kRecord);

    // The hand-typed payload (after the 12-byte header) gives all nine back.
    CQK3PanelState read;
    ASSERT_EQ(Read(Bytes(kRecord.begin() + 12, kRecord.end()), read), 0);
    EXPECT_EQ(Fields(read), Fields(RecordState()));

    // The window flag is stored as 0 or 1 whatever the field holds.
    CQK3PanelState odd = RecordState();
    odd.m_fInMainWindow = 9;
    gCMemFile oddOut;
    ASSERT_EQ(odd.PersistPanelState(&oddOut), 0);
    Bytes expected = kRecord;
    expected[12 + 6 * 16 + 12] = 1;
    EXPECT_EQ(DataOf(oddOut), expected);
}

TEST(CQK3PanelStateTest, ANullStreamIsRefused)
{
    CQK3PanelState state;
    EXPECT_EQ(state.PersistPanelState(nullptr), 6);
    EXPECT_EQ(state.GetPanelStateFromPersistencyBlock(nullptr), 6);
    EXPECT_EQ(Fields(state), Fields(CQK3PanelState()));
}

TEST(CQK3PanelStateTest, PayloadsReadWhatTheyHoldAndStepOverTheRest)
{
    const int32_t id = int32_t(0xFF003E9A);
    // Every case reads into a record of a floating pane, so that a window
    // flag read as 1 cannot be the construction value left alone.
    const auto start = []
    {
        CQK3PanelState s;
        s.m_fInMainWindow = 0;
        return s;
    };
    // What each case changes in it.
    auto with = [&](auto change)
    {
        CQK3PanelState s = start();
        change(s);
        return s;
    };
    struct SCase
    {
        const char* name;
        Bytes payload;
        CQK3PanelState expected;
    };
    const SCase cases[] = {
        {"the flags come back as 0 or 1; a tag that names no field is stepped over whole",
         Join({Sub(0, 4, Int(id)), Sub(9, 8, Join({Int(5), Int(77)})), Sub(6, 4, Int(5)), Sub(8, 4, Int(-7)),
               Sub(4, 4, Int(33))}),
         with([&](CQK3PanelState& s) { s.m_nPersistencyID = id, s.m_fInMainWindow = 1,
                                       s.m_fUseDefaultPosition = 1, s.m_nXPosition = 33; })},
        {"a value shorter than 4 bytes is stepped over",
         Join({Sub(4, 2, Bytes{0x11, 0x22}), Sub(5, 4, Int(44))}),
         with([](CQK3PanelState& s) { s.m_nYPosition = 44; })},
        {"a longer value gives its first 4 bytes and the next sub-record is found",
         Join({Sub(7, 8, Join({Int(99), Int(-1)})), Sub(3, 4, Int(1))}),
         with([](CQK3PanelState& s) { s.m_nLocalHeight = 99, s.m_fVisible = 1; })},
        {"a header cut short at the end ends the reading quietly",
         Join({Sub(1, 4, Real(0.5f)), Bytes{2, 0, 0, 0, 4, 0}}),
         with([](CQK3PanelState& s) { s.m_rScale = 0.5f; })},
        {"a value cut short at the end leaves its field alone",
         Join({Sub(0, 4, Int(id)), Sub(2, 4, Bytes{0, 0})}),
         with([&](CQK3PanelState& s) { s.m_nPersistencyID = id; })},
        {"fields without a sub-record keep their values", Sub(0, 4, Int(id)),
         with([&](CQK3PanelState& s) { s.m_nPersistencyID = id; })},
        {"an empty payload", Bytes{}, start()},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CQK3PanelState read = start();
        EXPECT_EQ(Read(c.payload, read), 0);
        EXPECT_EQ(Fields(read), Fields(c.expected));
    }
}

} // namespace qk3panelstatetest
