// What the host tools that run the program's own resource code share: the
// application object that code reads its texts through, text from UTF-8
// arguments and the one-line failure report.
#pragma once

#include <cstdio>
#include <string>

#include "CAppBase.h"
#include "CNativePath.h"
#include "gCStringTable.h"

namespace toolsupport
{
class CToolApp : public CAppBase
{
public:
    explicit CToolApp(gCStringTable* table) { m_pStringTable = table; }
    ~CToolApp() override { m_pStringTable = nullptr; }
    long IsSystemCursorVisible() const override { return 1; }
    void HideSystemCursor() override {}
    void ShowSystemCursor() override {}
    long IsFenwixCursorVisible() const override { return 0; }
    void HideFenwixCursor() override {}
    void ShowFenwixCursor() override {}
};

inline gCString Text(const std::string& utf8)
{
    gCString text;
    CNativePath::ToString(utf8.data(), utf8.size(), text);
    return text;
}

// Reports what went wrong where; 1, the tools' exit code for a failure.
inline int Fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    return 1;
}
} // namespace toolsupport
