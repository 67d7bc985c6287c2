// pigmora-gradmake: writes one of the shipped gradient files, with its
// preview, from a text description.
//
//   pigmora-gradmake <description> <output>
//
// The gradient is named after the description's file name. Each line names
// one setting; '#' starts a comment and blanks separate the fields:
//
//   smoothness <0..1>
//   colour <position> <midpoint> own <red> <green> <blue>
//   colour <position> <midpoint> main        follows the main colour
//   colour <position> <midpoint> secondary   follows the secondary colour
//   alpha <position> <midpoint> <opacity>
//
// Numbers are read the same whatever the locale. The output is written to a
// temporary file beside it and renamed when complete.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CGradientManager.h"
#include "CNativePath.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "ToolSupport.h"

namespace
{
using toolsupport::Text;

bool Number(const std::string& word, float& value)
{
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && at == end;
}

bool Fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    return false;
}

bool ReadLine(const std::string& line, CGradientManager::CQKGradient& gradient,
              const std::string& where)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    if (words.empty())
        return true;
    std::vector<float> numbers;
    for (size_t i = 1; i < words.size(); ++i)
    {
        float v = 0.0f;
        if (Number(words[i], v))
            numbers.push_back(v);
    }
    if (words[0] == "smoothness" && words.size() == 2 && numbers.size() == 1)
    {
        gradient.m_rSmoothness = numbers[0];
        return true;
    }
    if (words[0] == "alpha" && words.size() == 4 && numbers.size() == 3)
    {
        CGradientManager::CQKAlphaPoint point;
        point.m_rPosition = numbers[0];
        point.m_rMidpoint = numbers[1];
        point.m_rOpacity = numbers[2];
        return gradient.AddAlphaPoint(point) == 0 || Fail(where, "no memory");
    }
    if (words[0] == "colour" && words.size() >= 4)
    {
        CGradientManager::CQKGradientPoint point;
        float position = 0.0f, midpoint = 0.0f;
        if (!Number(words[1], position) || !Number(words[2], midpoint))
            return Fail(where, "a position and a midpoint are wanted");
        point.m_rPosition = position;
        point.m_rMidpoint = midpoint;
        if (words[3] == "main" && words.size() == 4)
            point.m_nColourSource = CGradientManager::CQKGradientPoint::kMainColour;
        else if (words[3] == "secondary" && words.size() == 4)
            point.m_nColourSource = CGradientManager::CQKGradientPoint::kSecondaryColour;
        else if (words[3] == "own" && words.size() == 7 && numbers.size() == 5)
        {
            point.m_nColourSource = CGradientManager::CQKGradientPoint::kOwnColour;
            point.m_Colour = C3RPoint(numbers[2], numbers[3], numbers[4]);
        }
        else
            return Fail(where, "own <red> <green> <blue>, main or secondary is wanted");
        return gradient.AddColourPoint(point) == 0 || Fail(where, "no memory");
    }
    return Fail(where, "not a setting: " + line);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: pigmora-gradmake <description> <output>\n");
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description)
        return Fail(argv[1], "cannot be read") ? 0 : 1;
    CGradientManager::CQKGradient gradient;
    gradient.m_csName = Text(std::filesystem::path(argv[1]).stem().string());
    std::string line;
    for (int number = 1; std::getline(description, line); ++number)
    {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        if (!ReadLine(line, gradient, std::string(argv[1]) + ":" + std::to_string(number)))
            return 1;
    }
    // The preview is encoded as the program encodes it.
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    gCFRef ref(Text(std::filesystem::absolute(argv[2]).string()));
    gCFile out;
    if (out.OpenToReplace(&ref, 2))
        return Fail(argv[2], "cannot be written") ? 0 : 1;
    if (gradient.ExportToQKGrad(&out) != 0)
    {
        (void)out.Discard();
        return Fail(argv[2], "cannot be written") ? 0 : 1;
    }
    return out.Close() ? 1 : 0;
}
