#pragma once
// What the multi-line prompt's tests share: its widgets as the program
// ships them.
#include <fstream>
#include <string>

namespace mlstringprompttest
{
// The prompt's section of the shipped description (it is the end of the
// choice controls' section), with the push buttons' label and skin.
inline std::string ShippedResources()
{
    const std::string root = std::string(PIGMORA_TEST_DATA) + "/../../resources/";
    std::ifstream in(root + "system.grf.txt");
    std::string out;
    bool section = false, block = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("# The multi-line prompt (129500)", 0) == 0)
            section = true;
        else if (section && line.rfind("# ", 0) == 0 && line.find("129500") == std::string::npos &&
                 line.rfind("# which", 0) != 0 && line.rfind("# between", 0) != 0)
            section = false;
        if (line.rfind("widget ", 0) == 0 || line.rfind("imag ", 0) == 0 || line.rfind("#", 0) == 0)
            block = line.rfind("widget txwg 130301 ", 0) == 0 || line.rfind("imag 130001 ", 0) == 0;
        if (!section && !block)
            continue;
        const size_t at = line.find(" images/");
        out += at == std::string::npos ? line : line.substr(0, at) + " \"" + root + line.substr(at + 1) + "\"";
        out += "\n";
    }
    return out;
}
} // namespace mlstringprompttest
