// The tagged-block reader: records in order, each stepped over whole however
// much of it was read, and every size checked against what holds it.
#include "gCRecordReader.h"
#include "FileioTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kBlock = 0x626C6B31; // 'blk1'
// A size field that holds the true size of what follows.
constexpr int64_t kTrue = INT64_MIN;

void Append(Bytes& out, uint64_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(uint8_t(value >> (8 * k)));
}

// A record {tag, size, payload}; the size may be given wrong on purpose.
Bytes Record(int32_t tag, const Bytes& payload, int64_t size = kTrue)
{
    Bytes out;
    Append(out, uint32_t(tag), 4);
    Append(out, uint64_t(size == kTrue ? int64_t(payload.size()) : size), 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Block(const std::vector<Bytes>& records, int64_t size = kTrue, uint32_t tag = kBlock)
{
    Bytes body;
    for (const Bytes& r : records)
        body.insert(body.end(), r.begin(), r.end());
    Bytes out;
    Append(out, tag, 4);
    Append(out, uint64_t(size == kTrue ? int64_t(body.size()) : size), 8);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void Load(gCMemFile& file, const Bytes& bytes)
{
    if (!bytes.empty())
    {
        ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    ASSERT_EQ(file.Rewind(), 0);
}

struct SRead
{
    long result = 0;
    std::vector<int32_t> tags;
    std::vector<int64_t> sizes;
};

// Opens the block and walks its records, reading at most one byte of each.
SRead Walk(gCStream* stream)
{
    SRead out;
    gCRecordReader reader(stream);
    if ((out.result = reader.OpenBlock(kBlock)))
        return out;
    for (;;)
    {
        bool more = false;
        if ((out.result = reader.Next(more)) || !more)
            return out;
        out.tags.push_back(reader.Tag());
        out.sizes.push_back(reader.Size());
        uint8_t first = 0;
        if (reader.Size() > 0)
        {
            EXPECT_EQ(stream->ReadUint8(first), 0);
        }
    }
}

TEST(gCRecordReader, WalksTheRecordsOfTheBlockAndStopsAtItsEnd)
{
    gCMemFile file;
    // A record after the block belongs to whoever reads next.
    Bytes bytes = Block({Record(1, {1, 2, 3, 4}), Record(2, {}), Record(3, Bytes(9, 7))});
    const int64_t blockEnd = int64_t(bytes.size());
    const Bytes after = Record(4, {5});
    bytes.insert(bytes.end(), after.begin(), after.end());
    Load(file, bytes);

    const SRead read = Walk(&file);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.tags, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(read.sizes, (std::vector<int64_t>{4, 0, 9}));
    EXPECT_EQ(file.GetFilePos(), blockEnd);
}

TEST(gCRecordReader, RefusesWhatCannotBeABlock)
{
    const Bytes good = Record(1, {1, 2, 3, 4});
    struct
    {
        const char* name;
        Bytes bytes;
        long result;
        size_t records;
    } cases[] = {
        {"another tag", Block({good}, kTrue, 0x6F746872), 6, 0},
        {"a negative block size", Block({good}, -2), 16, 0},
        {"a block size past the stream's end", Block({good}, 17), 16, 0},
        {"a record size past the block's end", Block({Record(1, {1, 2, 3, 4}, 5)}), 16, 0},
        {"a negative record size", Block({good, Record(2, {1, 2}, -2)}), 16, 1},
        {"a record header cut short by the block", Block({good, Bytes(11, 0)}), 16, 1},
        {"a header and nothing else", Block({}), 0, 0},
        {"a block tag only", Bytes{0x31, 0x6B, 0x6C, 0x62}, 16, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCMemFile file;
        Load(file, c.bytes);
        const SRead read = Walk(&file);
        EXPECT_EQ(read.result, c.result);
        EXPECT_EQ(read.tags.size(), c.records);
    }
    EXPECT_EQ(Walk(nullptr).result, 6);
}

// A payload of records handed over alone: read from the position to the
// stream's end, the same checks holding for every record.
TEST(gCRecordReader, WalksARunOfRecordsWithoutABlockHeader)
{
    const Bytes good = Record(1, {1, 2, 3, 4});
    struct
    {
        const char* name;
        Bytes bytes;
        long result;
        std::vector<int32_t> tags;
    } cases[] = {
        {"records to the end", Block({good, Record(2, {}), Record(3, {9})}), 0, {1, 2, 3}},
        {"nothing", Bytes{}, 0, {}},
        {"a negative record size ends the run", Block({good, Record(2, {1}, -1), good}), 16, {1}},
        {"a size past the end", Block({good, Record(2, {1, 2}, 3)}), 16, {1}},
        {"a header cut short", Block({good, Bytes(7, 0)}), 16, {1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The run starts after a header of some other owner.
        gCMemFile file;
        Load(file, c.bytes);
        gCRecordReader reader(&file);
        if (!c.bytes.empty())
        {
            ASSERT_EQ(file.SetFilePos(12), 0);
        }
        ASSERT_EQ(reader.OpenRun(), 0);
        std::vector<int32_t> tags;
        long result = 0;
        for (bool more = true; more;)
            if ((result = reader.Next(more)) == 0 && more)
                tags.push_back(reader.Tag());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(tags, c.tags);
    }
    EXPECT_EQ(gCRecordReader(nullptr).OpenRun(), 6);
}
} // namespace
