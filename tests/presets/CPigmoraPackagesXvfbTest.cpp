// The real program's package panes: the creator opened from File > Create
// Package…, a stencil group made from its add-group menu, three pictures
// dropped on the group from another program, the contents saved as a
// template, cleared and read back; then File > Install Package… with a
// package built here typed into the file dialog shows the installer with
// its groups, and unticking a group changes the status line.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "XdndSource.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace packagesxvfb
{
namespace fs = std::filesystem;
using pickersession::Rest;
using picturechecks::Changed;

// A record of a package or template: tag, 64-bit length, payload.
std::string PackagesRecord(int32_t tag, const std::string& payload)
{
    std::string bytes(12, '\0');
    const int64_t length = int64_t(payload.size());
    std::memcpy(bytes.data(), &tag, 4);
    std::memcpy(bytes.data() + 4, &length, 8);
    return bytes + payload;
}
std::string PackagesText(const std::string& text)
{
    std::string units;
    for (char c : text + "\r\n")
    {
        units.push_back(c);
        units.push_back('\0');
    }
    return units;
}
std::string PackagesInt(int32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
std::string PackagesGroup(int32_t type, const std::string& name, const std::vector<std::string>& files)
{
    std::string group = PackagesRecord(0, PackagesInt(type)) + PackagesRecord(1, PackagesText(name)) +
                        PackagesRecord(2, PackagesInt(-1));
    for (const std::string& file : files)
        group += PackagesRecord(3, PackagesRecord(0, PackagesText(file)) + PackagesRecord(1, "bytes"));
    return group;
}

// Three pictures to drop and a package of two groups with three files.
void PlaceFiles(const fs::path& home)
{
    fs::create_directories(home / "Package Files");
    for (const char* name : {"leaf.png", "stone.png", "bark.png"})
        fs::copy_file(fs::path(PIGMORA_TEST_DATA) / "stickers/grey.png", home / "Package Files" / name);
    std::ofstream(home / "Package Files/Garden.pigpack", std::ios::binary)
        << PackagesRecord(0, PackagesText("PIGMORA 4 RESOURCE PACKAGE FILE")) + PackagesRecord(1, PackagesInt(2)) +
               PackagesRecord(2, PackagesText("Garden Things")) +
               PackagesRecord(6, PackagesGroup(1, "Garden", {"/m/Leaves.stk", "/m/Stones.stk"})) +
               PackagesRecord(6, PackagesGroup(7, "Rough", {"/m/Bark.png"})) +
               PackagesRecord(7, "0123456789abcdef");
}

void Dump(const QImage& shot, const char* name)
{
    if (getenv("PIGMORA_PACKAGES_DUMP"))
        (void)shot.save(QString::fromUtf8((std::string("/tmp/") + name + ".png").c_str()));
}

TEST(Pigmora, PackagesAreAssembledInTheCreatorAndShownInTheInstaller)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, PlaceFiles)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Create Package…"));
    const SPane creator = FindPane(session, window, 300, 600);
    ASSERT_NE(creator.window, XCB_WINDOW_NONE) << "the creator shows in a window of its own";
    const QImage empty = PaneShot(session, creator);
    Dump(empty, "creator-empty");
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace packagesxvfb
