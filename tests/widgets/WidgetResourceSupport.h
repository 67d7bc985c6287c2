#pragma once
// What the tests of widget resources share: a resource file compiled from a
// description by the project's resource compiler, or written block by block
// with its writer, opened and handed to the application double; the
// widget kinds registered; alerts recorded.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CHeadlessAlertService.h"
#include "CNativePath.h"
#include "CScopedService.h"
#include "CWidget.h"
#include "CWidgetConstructor.h"
#include "ResourceCompiler.h"
#include "WidgetResources.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

using restest::Compile;
using restest::TempPath;
using rescomp::Bytes;
using rescomp::CWidgetResWriter;
using rescomp::Tag;

// The text an alert shows for a report: the code's text, a line break and
// the message.
inline std::u16string Report(long code, const std::u16string& message)
{
    gCString text;
    GetErrorString(code, &text);
    return std::u16string(text.c_str()) + u"\n" + message;
}

class CWidgetResFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0); }
    void TearDown() override
    {
        app.SetResources(nullptr, nullptr);
        (void)file.Close();
    }

    // Opens the file as the application's resource file, indexed when asked.
    void Open(const std::string& path, bool indexed = false)
    {
        (void)file.Close();
        gCString name;
        ASSERT_TRUE(CNativePath::ToString(path.data(), path.size(), name));
        gCFRef ref(name);
        ASSERT_EQ(file.Open(&ref, 1), 0);
        if (indexed)
        {
            ASSERT_EQ(index.SetupIndex(&file), 0);
        }
        app.SetResources(&file, indexed ? &index : nullptr);
    }
    // The blocks, one after another, as the resource file.
    void Write(const std::vector<Bytes>& blocks, const std::string& name = "widgets.grf")
    {
        const std::string path = TempPath(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const Bytes& block : blocks)
            out.write(block.data(), std::streamsize(block.size()));
        out.close();
        Open(path);
    }
    // A description compiled by the resource compiler, as the resource file.
    void Compiled(const std::string& description, bool indexed = false)
    {
        const std::string path = TempPath("compiled.grf");
        ASSERT_TRUE(Compile(description, path)) << description;
        Open(path, indexed);
    }
    std::vector<std::u16string> Alerts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& a : alerts.Shown())
            texts.emplace_back(a.message.c_str());
        return texts;
    }

    CAppDouble app;
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    gCFile file;
    gCResourceIndex index;
};
