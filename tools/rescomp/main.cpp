// pigmora-rescomp: writes the application's resource file from a text
// description.
//
//   pigmora-rescomp <description>... <output.grf> <depfile>
//
// Several descriptions are read in turn into one file, so that a part the
// build has to fill in (a font file found on the system) can stand in a
// description of its own. A later description goes on in the version the
// one before it ended in, since the readers lay out every text list by the
// file's version; its chunk lines belong to its own widgets only.
//
// The resource file is a run of chunks {int32 tag, int32 size, payload}, all
// little-endian, tags the integers of their four-character codes. The
// description names one chunk a line, written in that order; '#' starts a
// comment, blanks separate the fields and a name with blanks is quoted:
//
//   vers <version>              the file's version (payload: one int32)
//   imag <id> <name> <file>     an encoded image, as the image loaders read it
//   audi <id> <name> <file>     a RIFF WAVE sound
//   imlt <id> <name> <exclusive> <image name>...
//                               a list of 32-bit images, named by their
//                               'imag' chunks in the same file; exclusive 1
//                               gives the list private copies, 0 shares them
//                               through the application's image pool
//   iml8 <id> <name> <exclusive> <image name>...
//                               the same for a list of 8-bit images
//   font <id> <name> <file>     a font file (TrueType or OpenType)
//   text <id> <name> <text>     one line of text
//   txlt <id> <name> <exclusive> <entry>...
//                               a list of texts, its entries laid out by the
//                               file's version (the last vers line before
//                               it, 1 when there is none): version 1 one
//                               field a text; version 2 a text and its id;
//                               version 3 a string id and a field number
//   widget <type> <id> <name>   a widget resource of the kind whose tag is
//                               <type> ('bkdp', 'wdgt', ...); the chunk lines
//                               that follow (int, real, colour, string,
//                               hier, values: see WidgetResources.h) are its
//                               chunks
//
// A resource chunk's payload is its int32 id, its name in UTF-16LE ended by
// CR LF and the class's own data: for an image, a sound or a font the int32
// length of the file and the file's bytes; for an image list the int32
// exclusivity, the int32 count of names and each name as UTF-16LE ended by
// CR LF; for a text the UTF-16LE text ended by a 0 unit; for a text list the
// int32 exclusivity, the int32 count of entries and each entry: versions 1
// and 2 the text as UTF-16LE ended by CR LF (the reader drops the line end),
// version 2 followed by the int32 id; version 3 the int32 string id and the
// int32 field. Files are named relative to the description's folder (or
// absolutely). The output is written to a
// temporary file beside it and renamed when complete; the depfile lists the
// description and every file read, so the build remakes the resource file
// when any of them changes.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CNativePath.h"
#include "WidgetResources.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCString.h"

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t Code(const char* c)
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

struct SChunk
{
    uint32_t tag = 0;
    int32_t id = 0;
    gCString name;
    // The class's own data; an image or a sound has it written after its
    // int32 length.
    std::vector<char> data;
    bool lengthPrefixed = false;
    // The images an image list names, checked once every chunk is known.
    std::vector<gCString> images;
    int line = 0;
    // A widget resource, to which chunk lines are added.
    bool widget = false;
};

void AppendInt32(std::vector<char>& data, int32_t value)
{
    for (int k = 0; k < 4; ++k)
        data.push_back(char(uint32_t(value) >> (8 * k)));
}

void AppendInt16(std::vector<char>& data, uint16_t value)
{
    data.push_back(char(value & 0xFF));
    data.push_back(char(value >> 8));
}

void AppendUnits(std::vector<char>& data, const gCString& text)
{
    for (long k = 0; k < text.GetLength(); ++k)
        AppendInt16(data, text[k]);
}

// UTF-16LE units, then CR LF: the stream's string form.
void AppendLine(std::vector<char>& data, const gCString& text)
{
    AppendUnits(data, text);
    const char end[] = {'\r', 0, '\n', 0};
    data.insert(data.end(), end, end + 4);
}

class CDescription
{
public:
    CDescription(const std::string& path, int32_t version) : m_sPath(path), m_nVersion(version) {}

    int32_t Version() const { return m_nVersion; }

    bool Read(std::vector<SChunk>& chunks, std::vector<std::string>& inputs)
    {
        const size_t first = chunks.size();
        std::ifstream in(m_sPath);
        if (!in)
            return Fail(0, "cannot be read");
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
        {
            std::vector<std::string> fields;
            if (!Split(line, fields))
                return Fail(number, "has an unclosed quote");
            if (fields.empty())
                continue;
            SChunk chunk;
            if (fields[0] == "vers" && fields.size() == 2)
            {
                int32_t version = 0;
                if (!Number(fields[1], version))
                    return Fail(number, "has no version number");
                m_nVersion = version;
                chunk.tag = Code("vers");
                chunk.data.resize(4);
                for (int k = 0; k < 4; ++k)
                    chunk.data[k] = char(uint32_t(version) >> (8 * k));
            }
            else if ((fields[0] == "imag" || fields[0] == "audi" || fields[0] == "font") &&
                     fields.size() == 4)
            {
                chunk.tag = Code(fields[0].c_str());
                if (!Number(fields[1], chunk.id))
                    return Fail(number, "has no resource id");
                if (!CNativePath::ToString(fields[2].data(), fields[2].size(), chunk.name))
                    return Fail(number, "has a name that is not UTF-8");
                const std::string file = (fs::path(m_sPath).parent_path() / fields[3]).string();
                std::ifstream data(file, std::ios::binary);
                if (!data)
                    return Fail(number, ("cannot read " + file).c_str());
                chunk.data.assign(std::istreambuf_iterator<char>(data),
                                  std::istreambuf_iterator<char>());
                if (chunk.data.empty())
                    return Fail(number, ("has an empty file " + file).c_str());
                // The sound loader reads RIFF WAVE data only.
                if (chunk.tag == Code("audi") &&
                    (chunk.data.size() < 12 || std::string(chunk.data.data(), 4) != "RIFF" ||
                     std::string(chunk.data.data() + 8, 4) != "WAVE"))
                    return Fail(number, ("is not a RIFF WAVE sound: " + file).c_str());
                if (chunk.tag == Code("font") && !IsFontFile(chunk.data))
                    return Fail(number, ("is not a TrueType or OpenType font: " + file).c_str());
                chunk.lengthPrefixed = true;
                inputs.push_back(fs::absolute(file).lexically_normal().string());
            }
            else if ((fields[0] == "imlt" || fields[0] == "iml8") && fields.size() >= 4)
            {
                chunk.tag = Code(fields[0].c_str());
                if (!Number(fields[1], chunk.id))
                    return Fail(number, "has no resource id");
                if (!CNativePath::ToString(fields[2].data(), fields[2].size(), chunk.name))
                    return Fail(number, "has a name that is not UTF-8");
                int32_t exclusive = 0;
                if (!Number(fields[3], exclusive) || (exclusive != 0 && exclusive != 1))
                    return Fail(number, "has no exclusivity (0 or 1)");
                AppendInt32(chunk.data, exclusive);
                AppendInt32(chunk.data, int32_t(fields.size() - 4));
                for (size_t k = 4; k < fields.size(); ++k)
                {
                    gCString image;
                    if (!CNativePath::ToString(fields[k].data(), fields[k].size(), image))
                        return Fail(number, "has an image name that is not UTF-8");
                    AppendLine(chunk.data, image);
                    chunk.images.push_back(image);
                }
            }
            else if (fields[0] == "text" && fields.size() == 4)
            {
                chunk.tag = Code("text");
                if (!Identity(fields, chunk))
                    return Fail(number, "has no resource id, or a name that is not UTF-8");
                gCString text;
                if (!CNativePath::ToString(fields[3].data(), fields[3].size(), text))
                    return Fail(number, "has a text that is not UTF-8");
                // The reader's string ends at a line end or a 0 unit.
                for (long k = 0; k < text.GetLength(); ++k)
                    if (text[k] == u'\r' || text[k] == u'\n' || text[k] == 0)
                        return Fail(number, "has a text of more than one line");
                AppendUnits(chunk.data, text);
                AppendInt16(chunk.data, 0);
            }
            else if (fields[0] == "txlt" && fields.size() >= 4)
            {
                chunk.tag = Code("txlt");
                if (!Identity(fields, chunk))
                    return Fail(number, "has no resource id, or a name that is not UTF-8");
                if (const char* fault = TextList(fields, chunk.data))
                    return Fail(number, fault);
            }
            else if (fields[0] == "widget" && fields.size() == 4)
            {
                chunk.tag = rescomp::Tag(fields[1]);
                if (fields[1].size() != 4)
                    return Fail(number, "has a type that is not four letters");
                if (!Number(fields[2], chunk.id))
                    return Fail(number, "has no resource id");
                if (!CNativePath::ToString(fields[3].data(), fields[3].size(), chunk.name))
                    return Fail(number, "has a name that is not UTF-8");
                chunk.data = rescomp::NewPayload();
                chunk.widget = true;
            }
            else if (rescomp::IsChunkKind(fields[0]))
            {
                std::string error;
                if (chunks.size() == first || !chunks.back().widget)
                    return Fail(number, "is a chunk of no widget");
                if (!rescomp::AppendChunkLine(fields, chunks.back().data, error))
                    return Fail(number, error.c_str());
                continue;
            }
            else
                return Fail(number, "is not a chunk this compiler writes");
            chunk.line = number;
            chunks.push_back(std::move(chunk));
        }
        // A widget's chunk stream may not be empty: its loader refuses one.
        for (const SChunk& chunk : chunks)
            if (chunk.widget && chunk.data.size() <= 4)
                return Fail(chunk.line, "is a widget without chunks");
        // A list loads its images by name from the same file: a name without
        // its image would fail only when the application runs.
        for (const SChunk& list : chunks)
            for (const gCString& image : list.images)
            {
                bool found = false;
                for (const SChunk& other : chunks)
                    found = found || (other.tag == Code("imag") && other.name == image);
                if (!found)
                    return Fail(list.line, ("names an image that is not in the file: " +
                                            std::string(image.Ascii().c_str()))
                                               .c_str());
            }
        return true;
    }

private:
    static bool Identity(const std::vector<std::string>& fields, SChunk& chunk)
    {
        return Number(fields[1], chunk.id) &&
               CNativePath::ToString(fields[2].data(), fields[2].size(), chunk.name);
    }

    // The exclusivity, the count and the entries of a text list in the
    // layout of the current version; the fault when the fields do not fit
    // it.
    const char* TextList(const std::vector<std::string>& fields, std::vector<char>& data) const
    {
        int32_t exclusive = 0;
        if (!Number(fields[3], exclusive) || (exclusive != 0 && exclusive != 1))
            return "has no exclusivity (0 or 1)";
        if (m_nVersion < 1 || m_nVersion > 3)
            return "is a text list in a file whose version has no layout for one";
        const size_t width = m_nVersion == 1 ? 1 : 2;
        const size_t values = fields.size() - 4;
        if (values % width)
            return "has an entry without its second value";
        AppendInt32(data, exclusive);
        AppendInt32(data, int32_t(values / width));
        for (size_t k = 4; k < fields.size(); k += width)
        {
            if (m_nVersion == 3)
            {
                int32_t id = 0, field = 0;
                if (!Number(fields[k], id) || !Number(fields[k + 1], field))
                    return "has a string id or field that is no number";
                AppendInt32(data, id);
                AppendInt32(data, field);
                continue;
            }
            gCString text;
            if (!CNativePath::ToString(fields[k].data(), fields[k].size(), text))
                return "has a text that is not UTF-8";
            AppendLine(data, text);
            if (m_nVersion == 2)
            {
                int32_t id = 0;
                if (!Number(fields[k + 1], id))
                    return "has an id that is no number";
                AppendInt32(data, id);
            }
        }
        return nullptr;
    }

    // The tags a font file starts with: TrueType (1.0 or 'true'), OpenType
    // with outlines ('OTTO') or a collection ('ttcf').
    static bool IsFontFile(const std::vector<char>& data)
    {
        if (data.size() < 12)
            return false;
        const std::string tag(data.data(), 4);
        return tag == std::string("\0\1\0\0", 4) || tag == "true" || tag == "OTTO" || tag == "ttcf";
    }

    bool Fail(int line, const char* what) const
    {
        if (line)
            std::fprintf(stderr, "%s:%d: the line %s\n", m_sPath.c_str(), line, what);
        else
            std::fprintf(stderr, "%s %s\n", m_sPath.c_str(), what);
        return false;
    }

    // Fields separated by blanks, "..." grouping; a '#' outside quotes ends
    // the line.
    static bool Split(const std::string& line, std::vector<std::string>& fields)
    {
        size_t k = 0;
        while (k < line.size())
        {
            if (line[k] == ' ' || line[k] == '\t' || line[k] == '\r')
            {
                ++k;
                continue;
            }
            if (line[k] == '#')
                break;
            std::string field;
            if (line[k] == '"')
            {
                const size_t end = line.find('"', k + 1);
                if (end == std::string::npos)
                    return false;
                field = line.substr(k + 1, end - k - 1);
                k = end + 1;
            }
            else
            {
                while (k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '\r')
                    field += line[k++];
            }
            fields.push_back(field);
        }
        return true;
    }

    static bool Number(const std::string& text, int32_t& value)
    {
        const char* end = text.data() + text.size();
        const auto [rest, error] = std::from_chars(text.data(), end, value);
        return error == std::errc() && rest == end;
    }

    std::string m_sPath;
    int32_t m_nVersion = 1;
};

long WriteChunks(gCFile& file, const std::vector<SChunk>& chunks)
{
    for (const SChunk& chunk : chunks)
    {
        long r = file.WriteUint32(chunk.tag);
        if (chunk.tag == Code("vers"))
        {
            if (r == 0)
                r = file.WriteInt32(int32_t(chunk.data.size()));
            if (r == 0)
                r = file.WriteBlock(chunk.data.data(), int64_t(chunk.data.size()));
        }
        else
        {
            const int64_t size = 4 + 2 * (int64_t(chunk.name.GetLength()) + 2) +
                                 (chunk.lengthPrefixed ? 4 : 0) + int64_t(chunk.data.size());
            if (size > INT32_MAX)
                return 12;
            if (r == 0)
                r = file.WriteInt32(int32_t(size));
            if (r == 0)
                r = file.WriteInt32(chunk.id);
            if (r == 0)
                r = file.WriteString(chunk.name, 1);
            if (r == 0 && chunk.lengthPrefixed)
                r = file.WriteInt32(int32_t(chunk.data.size()));
            if (r == 0)
                r = file.WriteBlock(chunk.data.data(), int64_t(chunk.data.size()));
        }
        if (r)
            return r;
    }
    return 0;
}

// Make's form of a path in a depfile.
std::string Escaped(const std::string& path)
{
    std::string out;
    for (char c : path)
    {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: pigmora-rescomp <description>... <output.grf> <depfile>\n");
        return 2;
    }
    const std::string output = fs::absolute(argv[argc - 2]).lexically_normal().string();
    std::vector<SChunk> chunks;
    std::vector<std::string> inputs;
    int32_t version = 1;
    for (int k = 1; k < argc - 2; ++k)
    {
        const std::string path = fs::absolute(argv[k]).lexically_normal().string();
        inputs.push_back(path);
        CDescription description(path, version);
        if (!description.Read(chunks, inputs))
            return 1;
        version = description.Version();
    }

    const std::string temporary = output + ".part";
    gCString temporaryText;
    CNativePath::ToString(temporary.data(), temporary.size(), temporaryText);
    gCFRef ref(temporaryText);
    gCFile file;
    long r = file.Open(&ref, 2);
    if (r == 0)
        r = WriteChunks(file, chunks);
    // A buffered write the system refuses is answered by Close.
    const long closed = file.Close();
    if (r == 0)
        r = closed;
    std::error_code error;
    if (r == 0)
        fs::rename(temporary, output, error);
    if (r || error)
    {
        fs::remove(temporary, error);
        std::fprintf(stderr, "pigmora-rescomp: cannot write %s (%ld)\n", output.c_str(), r);
        return 1;
    }

    const char* depfileName = argv[argc - 1];
    std::ofstream depfile(depfileName, std::ios::trunc);
    depfile << Escaped(output) << ":";
    for (const std::string& input : inputs)
        depfile << " \\\n  " << Escaped(input);
    depfile << "\n";
    if (!depfile)
    {
        std::fprintf(stderr, "pigmora-rescomp: cannot write %s\n", depfileName);
        return 1;
    }
    return 0;
}
