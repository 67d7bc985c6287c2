#pragma once
// What the string prompt's tests share: the prompt's widgets as the program
// ships them (its section of resources/system.grf.txt, with the push
// buttons' label and skin it uses), the strings it shows, and an asker that
// keeps each answer with a copy of its text.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CStringPrompt.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"
#include "gCStringTable.h"

namespace stringprompttest
{
// The shipped description's lines from the prompt's section on, with the
// lines that name a picture or a widget the section uses from elsewhere in
// the file, the pictures' paths made absolute for the test's compiler.
inline std::string ShippedResources()
{
    const std::string root = std::string(PIGMORA_TEST_DATA) + "/../../resources/";
    std::ifstream in(root + "system.grf.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string out;
    auto add = [&](const std::string& line)
    {
        const size_t at = line.find(" images/");
        out += at == std::string::npos ? line : line.substr(0, at) + " \"" + root + line.substr(at + 1) + "\"";
        out += "\n";
    };
    bool section = false, label = false;
    for (const std::string& line : lines)
    {
        if (line.rfind("# --- The text field and the string prompt", 0) == 0)
            section = true;
        else if (section && line.rfind("# --- ", 0) == 0)
            section = false; // another helper's section follows
        const bool block = line.rfind("widget ", 0) == 0 || line.rfind("imag ", 0) == 0 || line.rfind("#", 0) == 0;
        if (block)
            label = line.rfind("widget txwg 130301 ", 0) == 0;
        if (section || label || line.rfind("imag 130001 ", 0) == 0)
            add(line);
    }
    return out;
}

// The texts the prompt shows, and a title, a refusal and a caption of the
// test's own.
constexpr uint32_t kTitleText = 7700;
constexpr uint32_t kNoTitleText = 7701;
constexpr uint32_t kTwoLineMessage = 7702;
constexpr uint32_t kCaptionText = 7703;

inline void FillStrings(gCStringTable& table)
{
    (void)table.AddEntry(CStringPrompt::kOKText, gCString(u"OK"), gCString());
    (void)table.AddEntry(CStringPrompt::kCancelText, gCString(u"Cancel"), gCString());
    (void)table.AddEntry(CStringPrompt::kRefusedText, gCString(u"This name cannot be used."), gCString());
    (void)table.AddEntry(kTitleText, gCString(u"Name the brush"), gCString());
    (void)table.AddEntry(kNoTitleText, gCString(u"%%"), gCString());
    (void)table.AddEntry(kTwoLineMessage, gCString(u"Too long.@Try a shorter one."), gCString());
    (void)table.AddEntry(kCaptionText, gCString(u"Leave it empty to keep the old one."), gCString());
}

// An asker: each answer's id, prompt and a copy of its text (which lives
// only for the call).
class CAsker : public gCCmdTarget
{
public:
    struct SAnswer
    {
        uint32_t m_nId;
        const void* m_pPrompt;
        std::u16string m_sText;
    };
    long ProcessData(uint32_t id, const void* data, int64_t value, long) override
    {
        if (id != msgPromptAccepted && id != msgPromptCancelled)
            return 0;
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        m_aAnswers.push_back({id, data, text ? std::u16string(text->c_str(), size_t(text->GetLength())) : u""});
        return 0;
    }
    std::vector<SAnswer> m_aAnswers;
};
} // namespace stringprompttest
