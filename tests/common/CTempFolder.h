#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "gCString.h"

// A fresh folder under the test's TMPDIR for each test, removed afterwards.
class CTempFolder
{
public:
    CTempFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fileio-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        const char* made = mkdtemp(buffer.data());
        m_sPath = made ? made : "";
    }
    ~CTempFolder()
    {
        if (!m_sPath.empty())
            std::system(("rm -rf '" + m_sPath + "'").c_str());
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // A path inside the folder, as 8-bit text and as a path text.
    std::string Native(const std::string& name) const { return m_sPath + "/" + name; }
    gCString Path(const std::string& name) const { return Text(Native(name)); }
    const std::string& Root() const { return m_sPath; }

    static gCString Text(const std::string& utf8)
    {
        gCString text;
        text.Format(u"%s", utf8.c_str());
        return text;
    }

private:
    std::string m_sPath;
};
