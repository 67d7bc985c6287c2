// Swatch files from outside: the input read as the swatch manager reads a
// swatch file, from a file as the painter hands one over and from memory as
// the preferences' record holds one, and as the bare swatch block a painting
// carries. Every set read is written again with the format's writer and read
// back: the same colours and names in the same order, an empty name written
// as the unnamed marker.
#include <cstdlib>

#include "FuzzSupport.h"
#include "SwatchFiles.h"
#include "gCMemFile.h"

namespace
{
using swatchfiles::SwatchList;

// The English texts files are written with, and a language's own beside
// them (its version prefix the start of the English one).
swatchfiles::STexts Texts()
{
    swatchfiles::STexts texts;
    texts.m_csHeader = gCString(u"Pigmora Swatches");
    texts.m_csVersion = gCString(u"Version");
    texts.m_csLocalHeader = gCString(u"Nuancier Pigmora");
    texts.m_csLocalVersion = gCString(u"Ver");
    return texts;
}

// The swatches as an array, as the manager's sets hold them; the list
// keeps them.
gCArray<CQK3SwatchInfo*> ArrayOf(const SwatchList& list)
{
    gCArray<CQK3SwatchInfo*> array;
    for (const auto& swatch : list)
        if (array.Add(swatch.get()) != 0)
            std::abort();
    return array;
}

void ExpectSame(const SwatchList& written, const SwatchList& read)
{
    if (written.size() != read.size())
        std::abort();
    for (size_t k = 0; k < written.size(); ++k)
    {
        const gCString name = written[k]->m_csName.IsEmpty() ? gCString(u"%%") : written[k]->m_csName;
        if (written[k]->m_pxColour.Value() != read[k]->m_pxColour.Value() || name != read[k]->m_csName)
            std::abort();
    }
}

// Written as a swatch file and read back: into a file as the manager saves
// a set, or into memory as the preferences' record is made.
void RoundTripFile(const SwatchList& list, const swatchfiles::STexts& texts, CFuzzFile* output)
{
    if (list.empty())
        return; // an empty set writes no file
    SwatchList back;
    if (output)
    {
        gCFRef ref{gCString(output->Path().c_str())};
        gCFile file;
        if (file.Open(&ref, 2) != 0 || swatchfiles::WriteFile(file, ArrayOf(list), texts) != 0 ||
            file.Close() != 0)
            std::abort();
        if (file.Open(&ref, 1) != 0 || swatchfiles::ReadFile(0, file, back, texts) != 0)
            std::abort();
        (void)file.Close(); // read only
    }
    else
    {
        gCMemFile memory;
        if (swatchfiles::WriteFile(memory, ArrayOf(list), texts) != 0 ||
            swatchfiles::ReadFile(0, memory, back, texts) != 0)
            std::abort();
    }
    ExpectSame(list, back);
}

// Written as a block record and its payload read back, as a painting's is.
void RoundTripBlock(const SwatchList& list, const swatchfiles::STexts& texts)
{
    gCMemFile block;
    if (swatchfiles::WriteBlock(block, ArrayOf(list), texts) != 0)
        std::abort();
    if (list.empty())
    {
        if (block.Length() != 0)
            std::abort();
        return;
    }
    uint32_t tag = 0;
    int64_t size = 0;
    if (block.Rewind() != 0 || block.ReadUint32(tag) != 0 || block.ReadInt64(size) != 0 ||
        tag != swatchfiles::kBlockTag || size != block.Length() - 12)
        std::abort();
    SwatchList back;
    if (swatchfiles::ReadPayload(1, block, back, texts) != 0)
        std::abort();
    ExpectSame(list, back);
}

bool Load(gCMemFile& memory, const uint8_t* data, size_t size)
{
    return (!size || memory.WriteBlock(data, int64_t(size)) == 0) && memory.SetFilePos(0) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile input, output;
    static const swatchfiles::STexts texts = Texts();
    {
        gCFile file;
        SwatchList list;
        if (input.Open(file, data, size) == 0)
        {
            if (swatchfiles::ReadFile(-1, file, list, texts) == 0)
            {
                RoundTripFile(list, texts, &output);
                RoundTripFile(list, texts, nullptr);
                RoundTripBlock(list, texts);
            }
            (void)file.Close(); // read only
        }
    }
    {
        gCMemFile memory;
        SwatchList list;
        if (Load(memory, data, size) && swatchfiles::ReadFile(0, memory, list, texts) == 0)
            RoundTripFile(list, texts, nullptr);
    }
    {
        gCMemFile memory;
        SwatchList list;
        if (Load(memory, data, size) && swatchfiles::ReadPayload(1, memory, list, texts) == 0)
        {
            RoundTripBlock(list, texts);
            RoundTripFile(list, texts, &output);
        }
    }
    return 0;
}
