// Writes a filter's property list: "MakePiPL out-file name" writes a list
// for an RGB filter of that name, version 1, whose entry point is
// PluginMain.
#include <cstdio>
#include <vector>

#include "PiPLWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::vector<unsigned char> list = PiPLWriter::Filter(argv[2], "Tests", "PluginMain");
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(list.data(), 1, list.size(), file) == list.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
