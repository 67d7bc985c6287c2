// pigmora-prscomp: writes a preferences file (the shipped default copy) from
// a text description.
//
//   pigmora-prscomp <description> <output.prs>
//
// The file is a header-less run of records {int32 id, int64 payload length,
// payload}, little-endian, as the settings store reads it. The description
// names one record a line, in the order they are written; '#' starts a
// comment and blanks separate the fields:
//
//   flag <id> <0 or 1>          4 bytes
//   int <id> <value>            an int32 (decimal or 0x hexadecimal)
//   real <id> <value>           a 32-bit real
//   point <id> <x> <y>          two int32
//   uint64 <id> <value>         8 bytes
//   string <id> <text...>       the rest of the line as UTF-16 text, CR LF
//   swatches <id> <header>|<version prefix>
//   swatch <colour> <name...>   a set of swatches as a swatch file's image:
//                               the "swatches" line opens it, each "swatch"
//                               line that follows adds one (colour as
//                               0xAARRGGBB, the rest of the line its name),
//                               and the next other line or the end closes it
//
// Numbers are read the same whatever the locale. The output is written to a
// temporary file beside it and renamed when complete.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CNativePath.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "CMemBlock.h"
#include "gCPersistencyUtils.h"
#include "gCPoint.h"
#include "gCString.h"

namespace
{
template <class T> bool Number(const std::string& text, T& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        first += 2;
        base = 16;
    }
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>)
        r = std::from_chars(first, last, value);
    else if (base == 16)
    {
        // Hexadecimal ids use the top bit: read unsigned, keep the bits.
        std::make_unsigned_t<T> bits = 0;
        r = std::from_chars(first, last, bits, 16);
        value = T(bits);
    }
    else
        r = std::from_chars(first, last, value, 10);
    return r.ec == std::errc() && r.ptr == last;
}

gCString Text(const std::string& utf8)
{
    gCString text;
    CNativePath::ToString(utf8.data(), utf8.size(), text);
    return text;
}

bool Fail(const std::string& where, const std::string& why)
{
    std::fprintf(stderr, "pigmora-prscomp: %s: %s\n", where.c_str(), why.c_str());
    return false;
}

// A set of swatches being gathered until its record is written.
struct SSwatchSet
{
    bool fOpen = false;
    int32_t nID = 0;
    std::string sHeader, sPrefix, sWhere;
    std::vector<std::pair<uint32_t, std::string>> aSwatches;
};

// The rest of the line after the word that ends at `after`.
std::string RestOf(const std::string& line, size_t after)
{
    std::string text = line.substr(after);
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t\r") + 1);
    return text;
}

// The set as the image of a swatch file in a memory stream (the header
// line, CR LF and a 16-bit 0, then the swatch block: tag 0xFF00308F, size,
// count, colours, the version string and the names, each string ended by a
// 16-bit 0), written as one record.
bool WriteSwatchSet(gCFile& out, SSwatchSet& set)
{
    if (!set.fOpen)
        return true;
    set.fOpen = false;
    if (set.aSwatches.empty())
        return Fail(set.sWhere, "a set of swatches needs at least one swatch");
    gCMemFile payload;
    long r = payload.WriteInt32(int32_t(set.aSwatches.size()));
    for (const auto& swatch : set.aSwatches)
        r = r ? r : payload.WriteUint32(swatch.first);
    r = r ? r : payload.WriteString(Text(set.sPrefix + "3"), 0);
    for (const auto& swatch : set.aSwatches)
        r = r ? r : payload.WriteString(Text(swatch.second.empty() ? "%%" : swatch.second), 0);
    gCMemFile image;
    r = r ? r : image.WriteString(Text(set.sHeader), 1);
    r = r ? r : gCPersistencyUtils::WritePersistencyBlock(&image, int32_t(0xFF00308Fu), payload.GetBlock()->m_pData,
                                                          int64_t(payload.GetSize()));
    r = r ? r : gCPersistencyUtils::WritePersistencyBlock(&out, set.nID, image.GetBlock()->m_pData,
                                                          int64_t(image.GetSize()));
    set.aSwatches.clear();
    return r == 0 || Fail(set.sWhere, "the swatches could not be written");
}

bool WriteLine(gCFile& out, const std::string& line, const std::string& where, SSwatchSet& swatches)
{
    std::istringstream in(line);
    std::string kind, idText;
    if (!(in >> kind))
        return true;
    if (kind == "swatch")
    {
        std::string colourText;
        uint32_t colour = 0;
        if (!swatches.fOpen)
            return Fail(where, "a swatch outside a set of swatches");
        if (!(in >> colourText) || !Number(colourText, colour))
            return Fail(where, "a swatch needs a colour");
        swatches.aSwatches.push_back({colour, RestOf(line, line.find(colourText) + colourText.size())});
        return true;
    }
    if (!WriteSwatchSet(out, swatches))
        return false;
    int32_t id = 0;
    if (!(in >> idText) || !Number(idText, id))
        return Fail(where, "a record needs an id");
    using P = gCPersistencyUtils;
    std::vector<std::string> values;
    for (std::string v; in >> v;)
        values.push_back(v);
    long r = 0;
    if (kind == "flag" || kind == "int")
    {
        int32_t v = 0;
        if (values.size() != 1 || !Number(values[0], v))
            return Fail(where, "one whole number expected");
        r = P::WritePersistencyData(&out, id, v);
    }
    else if (kind == "real")
    {
        float v = 0;
        if (values.size() != 1 || !Number(values[0], v))
            return Fail(where, "one real expected");
        r = P::WritePersistencyData(&out, id, v);
    }
    else if (kind == "point")
    {
        int32_t x = 0, y = 0;
        if (values.size() != 2 || !Number(values[0], x) || !Number(values[1], y))
            return Fail(where, "two whole numbers expected");
        r = P::WritePersistencyData(&out, id, gCPoint(x, y));
    }
    else if (kind == "uint64")
    {
        uint64_t v = 0;
        if (values.size() != 1 || !Number(values[0], v))
            return Fail(where, "one whole number expected");
        r = P::WritePersistencyData(&out, id, v);
    }
    else if (kind == "swatches")
    {
        const std::string texts = RestOf(line, line.find(idText) + idText.size());
        const size_t bar = texts.find('|');
        if (bar == std::string::npos || bar == 0 || bar + 1 == texts.size())
            return Fail(where, "a set of swatches needs its header and version prefix");
        swatches = SSwatchSet{true, id, texts.substr(0, bar), texts.substr(bar + 1), where, {}};
        return true;
    }
    else if (kind == "string")
    {
        const size_t at = line.find(idText) + idText.size();
        std::string text = line.substr(at);
        text.erase(0, text.find_first_not_of(" \t"));
        r = P::WritePersistencyData(&out, id, Text(text));
    }
    else
        return Fail(where, "unknown record kind '" + kind + "'");
    return r == 0 || Fail(where, "the record could not be written");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: pigmora-prscomp <description> <output.prs>\n");
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description)
        return Fail(argv[1], "cannot be read") ? 0 : 1;
    gCFRef ref(Text(std::filesystem::absolute(argv[2]).string()));
    gCFile out;
    if (out.OpenToReplace(&ref, 2))
        return Fail(argv[2], "cannot be written") ? 0 : 1;
    std::string line;
    SSwatchSet swatches;
    for (int number = 1; std::getline(description, line); ++number)
    {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        if (!WriteLine(out, line, std::string(argv[1]) + ":" + std::to_string(number), swatches))
        {
            (void)out.Discard();
            return 1;
        }
    }
    if (!WriteSwatchSet(out, swatches))
    {
        (void)out.Discard();
        return 1;
    }
    return out.Close() ? 1 : 0;
}
