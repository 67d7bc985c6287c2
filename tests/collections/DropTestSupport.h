#pragma once
// What the drop tests share: the pane fixture with the drop dialog's
// resource as the shipped one lays it out (its message and a column of five
// push buttons), its texts, and files to drop: PNG images written by Qt, a
// text file, a folder and a pipe.
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CQK3DropDialog.h"
#include "CTempFolder.h"
#include "PaneTestSupport.h"
#include "gCStringTable.h"

namespace droptest
{
namespace fs = std::filesystem;

inline std::string DialogDescription()
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    auto button = [](int id, int y)
    {
        return "widget imwg " + std::to_string(id) + " \"Button " + std::to_string(id) +
               "\"\nint vsbl 1\nint opct 1\nint lbdn 1\nvalues grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
               "real xsiz 200\nreal ysiz 24\nreal xpos 60\nint ypsd 1\nint ygrd 1\nreal ypos " +
               std::to_string(y) + "\nhier txwg \"Push Button Label\"\n";
    };
    return "imag 130001 \"Push Button Skin 24\" \"" + images +
           "push-button-24.png\"\n"
           "widget txwg 130301 \"Push Button Label\"\ncolour colr 0xFF202020\nint actv 0\nreal fpsz 12\n"
           "int xcnt 1\nreal ypos 5\nint vsbl 1\n"
           "widget wdgt 128500 \"Drop Dialog\"\nint vsbl 1\nint opct 1\nreal xsiz 320\nreal ysiz 300\n"
           "hier txwg \"Message\" imwg \"Button 128505\" imwg \"Button 128504\" imwg \"Button 128503\" "
           "imwg \"Button 128502\" imwg \"Button 128501\"\n"
           "widget txwg 128510 \"Message\"\nstring text \"What now?\"\nint actv 0\nint txsz 0\nint txwr 1\n"
           "real fpsz 12\nreal xpos 16\nreal ypos 14\nreal xsiz 288\nreal ysiz 16\nint vsbl 1\n" +
           button(128501, 140) + button(128502, 108) + button(128503, 76) + button(128504, 44) + button(128505, 12);
}

class CDropFixture : public panetest::CPaneFixture
{
protected:
    std::string Resources() const override { return panetest::Description() + DialogDescription(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(panetest::CPaneFixture::SetUp());
        for (uint32_t id : {0xB2D06005u, 0xB2D06006u, 0xB2D06007u, 0xB2D06008u, 0xB2D06009u, 0xB2D05E0Eu})
            ASSERT_EQ(strings.AddEntry(id, gCString(u"Label"), gCString()), 0);
        app.SetStringTable(&strings);
        ui.SetPanelAnimation(0);
        CQK3UIManagerFace::RegisterPanelMaker(CQK3DropDialog::kPanelID, []() -> CQK3PaneFace* { return new CQK3DropDialog; });
        m_Folder = fs::path(m_Temp.Root());
    }
    void TearDown() override
    {
        // Hidden dialogs are queued already; the list drops a second entry.
        for (CQK3PaneFace* pane : m_aMade)
            (void)ui.RemovePanel(pane);
        ui.DeleteRemovedPanels();
        CQK3UIManagerFace::ForgetMakers();
        app.SetStringTable(nullptr);
        panetest::CPaneFixture::TearDown();
    }

    // A small PNG, or a text file, in the test's folder: its full path.
    std::string Image(const std::string& name)
    {
        const fs::path path = m_Folder / name;
        QImage picture(4, 3, QImage::Format_ARGB32);
        picture.fill(0xFF336699u);
        EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
        return path.string();
    }
    std::string Text(const std::string& name)
    {
        const fs::path path = m_Folder / name;
        std::ofstream(path) << "not a picture\n";
        return path.string();
    }
    std::string Pipe(const std::string& name)
    {
        const fs::path path = m_Folder / name;
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path.string();
    }
    std::string Folder(const std::string& name)
    {
        const fs::path path = m_Folder / name;
        fs::create_directory(path);
        return path.string();
    }
    static gCString G(const std::string& utf8) { return CTempFolder::Text(utf8); }

    // The dialog made for one show, as the UI manager makes it, in the panel
    // area.
    CQK3DropDialog* Dialog()
    {
        auto* dialog = dynamic_cast<CQK3DropDialog*>(ui.CreatePanel(CQK3DropDialog::kPanelID, &target, parent));
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            m_aMade.push_back(dialog);
        return dialog;
    }

    gCStringTable strings;
    CTempFolder m_Temp;
    fs::path m_Folder;
    std::vector<CQK3PaneFace*> m_aMade;
};
} // namespace droptest
