// pigmora-stringgen: the string-file generator as a build step.
//
//   pigmora-stringgen <root> <script> <script-utf16> [<listing> <listing-utf16>]
//
// The string scripts (and the optional resource listing that fixes ids) are
// kept as UTF-8 in the sources, where they read and compare as text. The
// generator reads UTF-16 scripts, so each is first written out as UTF-16LE
// (with a byte-order mark) to the given path, and that copy is parsed. The
// script's OUTPUT and HEADER paths are relative to <root>, which stands in
// for the application root while the tool runs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "CExecutableRootsService.h"
#include "CNativePath.h"
#include "CScopedService.h"
#include "CStringFileParser.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCString.h"

namespace
{
gCString PathText(const char* path)
{
    gCString text;
    if (!CNativePath::ToString(path, std::char_traits<char>::length(path), text))
        text = gCString();
    return text;
}

// Writes the UTF-8 file as UTF-16LE with a byte-order mark; false, with a
// message, when it cannot be read, is not UTF-8 or cannot be written.
bool ConvertToUtf16(const char* source, const char* target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "pigmora-stringgen: cannot read %s\n", source);
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A UTF-8 byte-order mark is not text.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    gCString text;
    if (!bytes.empty() && !CNativePath::ToString(bytes.data(), bytes.size(), text))
    {
        std::fprintf(stderr, "pigmora-stringgen: %s is not UTF-8 text\n", source);
        return false;
    }
    gCFRef ref(PathText(target));
    gCFile file;
    long r = file.Open(&ref, 2);
    if (r == 0)
        r = file.WriteUnicodeEndianID();
    if (r == 0)
        r = file.WriteString(text, 0);
    // A buffered write the system refuses is answered by Close.
    const long closed = file.Close();
    if (r == 0)
        r = closed;
    if (r)
    {
        std::fprintf(stderr, "pigmora-stringgen: cannot write %s (%ld)\n", target, r);
        return false;
    }
    return true;
}

long OpenForReading(gCFile& file, const char* path)
{
    gCFRef ref(PathText(path));
    return file.Open(&ref, 1);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6)
    {
        std::fprintf(stderr, "usage: pigmora-stringgen <root> <script> <script-utf16> "
                             "[<listing> <listing-utf16>]\n");
        return 2;
    }
    if (!ConvertToUtf16(argv[2], argv[3]) || (argc == 6 && !ConvertToUtf16(argv[4], argv[5])))
        return 1;

    CExecutableRootsService roots;
    gCString root = PathText(argv[1]);
    if (root.IsEmpty() || root[root.GetLength() - 1] != u'/')
        root += u'/';
    roots.SetApplicationRoot(root);
    long r = 0;
    {
        CScopedService<CRootsService> install(&roots);
        gCFile script;
        gCFile listing;
        r = OpenForReading(script, argv[3]);
        if (r == 0 && argc == 6)
            r = OpenForReading(listing, argv[5]);
        if (r == 0)
        {
            CStringFileParser parser;
            r = parser.ParseFile(&script, argc == 6 ? &listing : nullptr);
        }
    }
    if (r)
    {
        gCString text;
        GetErrorString(r, &text);
        std::fprintf(stderr, "pigmora-stringgen: %s: error %ld: %s\n", argv[2], r,
                     text.Ascii().c_str());
        return 1;
    }
    return 0;
}
