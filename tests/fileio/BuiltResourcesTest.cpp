// The resources the build puts beside the executable, opened the way the
// application opens them: the string tables under the application root and
// the resource file through its index.
#include <algorithm>
#include <vector>

#include "CTextList.h"
#include "ResourceTestSupport.h"
#include "SystemStrings.h"
#include "gCErrors.h"
#include "gCFRelative.h"
#include "gCFileIO.h"

namespace
{
const std::string kResources = PIGMORA_BUILT_RESOURCES;
const std::string kSources = PIGMORA_RESOURCE_SOURCES;

class BuiltResourcesTest : public ::testing::Test
{
protected:
    // The application root is the folder that holds Resources/.
    BuiltResourcesTest() : m_Roots(CTempFolder::Text(kResources + "/../"), gCString()) {}

    // A resource chunk's own data: the length of a file and its bytes.
    static Bytes ReadPayload(gCFile& file)
    {
        int32_t length = -1;
        EXPECT_EQ(file.ReadInt32(length), 0);
        Bytes bytes(size_t(length > 0 ? length : 0));
        EXPECT_EQ(file.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
        return bytes;
    }

    CRootsGuard m_Roots;
};

TEST_F(BuiltResourcesTest, TheSystemTableHoldsTheErrorTextsUnderTheirCodes)
{
    gCStringTable table;
    ASSERT_EQ(table.AppendFromRes(gCString(u"Resources:Languages:ImmutableStrings.gsf"), 0), 0);
    ASSERT_EQ(table.AppendFromRes(gCString(u"Resources:system.gsf"), 1), 0);
    for (long code = 1; code <= 31; ++code)
    {
        SCOPED_TRACE(code);
        gCString expected;
        GetErrorString(code, &expected);
        // A text is one line: the report's two-line text is joined by a blank.
        expected.Replace(u'\n', u' ');
        EXPECT_EQ(Units(table.GetString(uint32_t(1010000 + code), 0)), Units(expected));
    }
    EXPECT_EQ(Units(table.GetString(1010000u, 0)), u"%%String Table Error");
    EXPECT_EQ(Units(table.GetString(1010032u, 0)), u"%%String Table Error");

    // The generated header names the same ids.
    EXPECT_EQ(esErrorText1, 1010001UL);
    EXPECT_EQ(esErrorText31, 1010031UL);
}

// Each setting the palette knife lists, in any of its modes, has a label.
TEST_F(BuiltResourcesTest, TheSystemTableLabelsEveryPaletteKnifeSetting)
{
    gCStringTable table;
    ASSERT_EQ(table.AppendFromRes(gCString(u"Resources:Languages:ImmutableStrings.gsf"), 0), 0);
    ASSERT_EQ(table.AppendFromRes(gCString(u"Resources:system.gsf"), 1), 0);
    for (uint32_t id : {3000000096u, 3000000052u, 3000000054u, 3000000063u, 3000000637u, 3000000073u, 3000000090u,
                        3000000091u, 3000000092u, 3000000098u, 3000000094u, 3000000055u, 3000000097u, 3000000100u})
    {
        const std::u16string label = Units(table.GetString(id, 0));
        EXPECT_FALSE(label.empty()) << id;
        EXPECT_EQ(label.find(u"%%"), std::u16string::npos) << id;
    }
    EXPECT_EQ(Units(table.GetString(3000000097u, 0)), u"Smear Carry");
}

// The colour pod's picker names its texts by id: its failures, its tips, the
// metal label, the trace button's two lines and the handle menu's items.
TEST_F(BuiltResourcesTest, TheEnglishTableHoldsTheColourPickersTexts)
{
    gCStringTable table;
    ASSERT_EQ(table.AppendFromRes(gCString(u"Resources:Languages:EN:Pigmora.gsf"), 0), 0);
    const std::u16string missing = Units(table.GetString(1u, 0));
    for (uint32_t id : {3000000215u, 3000000238u, 3000000242u, 3000000247u, 3000000279u, 3000000282u, 3000000284u,
                        3000000391u, 3000000397u, 3000000398u, 3000000399u})
    {
        const std::u16string text = Units(table.GetString(id, 0));
        EXPECT_FALSE(text.empty()) << id;
        EXPECT_NE(text, missing) << id;
        EXPECT_EQ(Units(table.GetString(id, 1)), missing) << id << ": one field";
    }
    EXPECT_EQ(Units(table.GetString(3000000282u, 0)), u"Metal");
    // Two lines, each its own field.
    const std::u16string first = Units(table.GetString(3000000283u, 0));
    const std::u16string second = Units(table.GetString(3000000283u, 1));
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, missing);
    EXPECT_NE(second, missing);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find(u'|'), std::u16string::npos);
}

// This program names no update service: no table the program reads holds
// an address, so nothing is asked of a service and the news item stays out
// of the Help menu.
TEST_F(BuiltResourcesTest, TheUpdateServiceAddressShipsEmpty)
{
    gCStringTable english;
    ASSERT_EQ(english.AppendFromRes(gCString(u"Resources:Languages:EN:Pigmora.gsf"), 0), 0);
    EXPECT_EQ(Units(english.GetString(0xB2D05E00u, 0)), Units(gCStringTable::ErrorText()));
    // A text whose id was written without its announcement took the first
    // free number, this one, and was missing under its own.
    EXPECT_EQ(Units(english.GetString(0xB2D060BCu, 0)), u"A painting needs a width and a height of at least one pixel.");
    gCStringTable system;
    ASSERT_EQ(system.AppendFromRes(gCString(u"Resources:system.gsf"), 1), 0);
    EXPECT_EQ(Units(system.GetString(0xB2D05E00u, 0)), Units(gCStringTable::ErrorText())) << "no other text under its id";
}

TEST_F(BuiltResourcesTest, TheResourceFileIndexesAndHandsOutItsImageAndSound)
{
    CResourceTestApp app;
    ASSERT_EQ(gCFileIO::InitLoadFile(app.m_File, gCString(u"Resources:system.grf"), 1, 0), 0);
    ASSERT_EQ(app.m_Index.SetupIndex(&app.m_File), 0);
    EXPECT_EQ(app.m_Index.GetVersion(), 1);
    // The images, icon list and sound below, the main window's backdrop, the
    // crayon's styles, the three lists of the tools' blend-mode choice, the
    // palette knife's two mode lists, and the glitter tube's flake shapes
    // (a text list, five images and their list) (19); then the main window's
    // widgets, grip, overlay handles, refusal notice, footprints and splash
    // (30); the clone brush's cursor image and widget (2); the controls'
    // two gloss masks, cutout picture and cutout overlay widget (4); every
    // pane's two skins, close picture, platter, title bar, title and close
    // box (7); the push buttons' seven skins (7); the
    // control pane's grip picture, the dialog buttons' two icons, its frame,
    // frame strip, close box, tint line, grip and grip mark, the two dialog
    // button bars with two buttons each, the button label and the button
    // icon (17); the toggles' two marks and their list, the toggle with its
    // label and button, and the older toggle with its label and two
    // indicators (10); the seven interface sounds, and the yes/no dialog's
    // root, title, message and three buttons (13); the scroll bar's two
    // skins and four arrow pictures, its root, two holders, track and grip,
    // the two arrows and the arrows' face, two glyphs and ring (17); the
    // tooltip's root, frame and text (3); the text fields' two skins, and the
    // string prompt, its title, field, editor and two buttons (8); the
    // slider's two skins, its root, label, bar, track, highlight holder,
    // highlight, grip, value box and entry button (11).
    // The cursors: 32 widgets with their pictures, and six palette cursors
    // (70). The pods' two edge pictures and six icons, their container, six
    // holders and label, and the twelve pods (28); the menu pod's label
    // holder and arrow (2).
    // The popup list and its text (2); the type bar's root, label, bar and
    // name, its two cells with their picture and text, and the separator
    // (9); the tab strip's two skins, root and two tabs with their picture
    // and text (7); the font size control, its label, field, menu button and
    // unit (5); the multi-line prompt and its two buttons (3); the font size
    // menu and the five lists of choices (6).
    // The progress bar's skin, the drop dialog's root, message and five
    // buttons, the progress pane's root, bar and percentage, and the busy
    // pane's root, margin, segment row and five segments (19).
    // The add-to-category dialog's category list and menu, its root, two
    // shaded areas, popup, menu button, name label, name field and note (10).
    // The menu bar's nine pictures and 26 widgets; the tool picker's three
    // pictures, twenty icons and 25 widgets; the about box's 11 widgets (94).
    // The canvas resize pane: its root, measure holder, rule, anchor area,
    // the two previews, the anchor button, the note, the button row and its
    // two buttons (11). The measure's widgets and lists (45). The menus
    // live in their own file, Menus.grf.
    // The save prompt's root, message and three buttons; the new-painting
    // pane's root, section, two captions, two previews, note and two menu
    // buttons (14).
    // The colour pod's swatch and trace mark with their two shapes (4); the
    // colour picker's three named pictures, eight shapes and pictures of its
    // widgets, its root and nine widgets, the diamond picker's trace text,
    // and the label font (23).
    // The resource panes' contents with its shade, group and page areas,
    // lists, scroll bars, add button and empty-page label, the tab with its
    // button and title, and the filler tile (15).
    // The layer pane: the three pictures of its buttons, its contents with
    // the shade, viewport, content, scroll bar and four buttons (12); the
    // layer row's twelve pictures and three lists, the row and its thirteen
    // widgets (29); the group row's two arrows and their list, the row and
    // its three widgets, the end row and its bar (9); the menus of a group,
    // a text layer and two of a sticker layer (4); what a drag shows: the
    // drop arrow and the group's drag image with their pictures, and the
    // image's folder (5). The layers pod's icon (1).
    // The tool settings pane: the header's frame picture, the contents, the
    // header with its icon and name, and the notice (6); the tools' push
    // button, sticker sheet list, gradient preview and pattern picker with
    // its picture and title (6); the shadow editor's contents, offset area,
    // preview, swatch and four sliders (8).
    // The fill tool's fill types and gradient shapes, each a list of names,
    // a list of pictures and the pictures (12); the move tool's transform
    // modes likewise (5). The layers pod's thumbnail and label holder, and
    // the layer row's hidden picture with its widget (4).
    // The tool pod's picture, label holder, size holder and size; the glass
    // pod's two pictures, glass and tint (8). The tool pod's twenty tool
    // pictures (20). The navigator's seven pictures, its root and thirteen
    // widgets (21). The transform frame's menu (1). The symmetry puck's
    // face, its two kind icons and their list, its root and its button (6).
    // The selection tool's kinds and modes, each a list of names, a list of
    // pictures and the pictures (15).
    // The floating colour picker's four pictures, its root and four widgets
    // (9).
    // The swatch pane: its contents with the frame, list container and
    // content, scroll bar, two buttons and name field (8); a block with its
    // header, indicator and its list of pictures, title and content (6); a
    // swatch with its chip, name and divider, and the plus sign with its
    // picture (6).
    // The custom picker pane's contents, page area, page scroll bar and
    // three buttons; its tile with the preview, the label's line, the label
    // and the marker (11).
    // The custom picker capture frame's picture, its root and its two
    // buttons (4).
    // The precise colour panes: the picker frame, the cross-hair and the bar
    // marker (3); the modal pane's contents with its shade, picker, cross-hair,
    // bar, marker, two swatches, type button and six sliders (15); the
    // floating pane's contents, slider group, trace notice with its text,
    // button and label, and the metal slider (7).
    // The paper panes: the tab captions and four menus (5); the paper
    // panel's contents, preset picker with its preview and title, the
    // pickers' sample, the toggle, the colour button with its label and
    // swatch, the tabs, the two pages, the two other pickers and the six
    // sliders (20); the layer paper's contents, shade, toggle, preview,
    // picker, two sliders and cover (8).
    // The string prompt's caption (1). The workbench bar: its root, bands,
    // trays, scrollers, swatch and layer holders, their pictures and the
    // size prompt (84). The stencils' host, the stencil pin and its
    // picture (3). The reference panel with its pin, tray, tray contents,
    // name, three buttons and the pictures of the pin and buttons (12).
    // The references pane: three kind pictures, two eyes and their list, its
    // contents with four buttons, list holder, content and scroll bar, and
    // the row with its picture, holder and two buttons (19).
    // The text tool's font and alignment menus with their picture lists
    // and the three alignment pictures (7).
    // The ruler grip's picture (1).
    // The tracing pane's platter, transform icon, contents and five
    // controls (its eyes are the references pane's); the tracing pod's
    // thumbnail and placeholder (10).
    // The reference panels' drag control and the scrap and view trays'
    // contents with their four buttons (7).
    // The pattern pane's contents, page area, page scroll bar and two
    // buttons (5).
    // The gradient import pane's contents, shade, viewport, list, scroll bar
    // and row with its button, mark, strip and name; the gradient
    // collection pane's contents, page area, page scroll bar, two buttons,
    // and tile with its strip, name and marker (19).
    // The dial's base, sign pictures and their list, root and four widgets;
    // the block slider's skin, root and four widgets (15).
    // The gradient editor's five masks, two lists and 29 widgets; the gradient control's strip and menu button (38).
    ASSERT_EQ(app.m_Index.GetEntryCount(), 25 + 19 + 30 + 2 + 4 + 7 + 7 + 17 + 10 + 13 + 17 + 3 + 8 + 11 + 70 + 28 + 2
                                               + 32 + 19 + 10 + 94 + 11 + 45 + 14 + 4 + 23 + 15 + 12 + 29 + 9 + 4
                                               + 5 + 1 + 6 + 6 + 8 + 12 + 5 + 4 + 8 + 20 + 21 + 1 + 6 + 15 + 9 + 8
                                               + 6 + 6 + 11 + 4 + 5 + 20 + 8 + 1 + 84 + 3 + 12
                                               + 19
                                               + 7
                                               + 1
                                               + 10
                                               + 7
                                               + 5
                                               + 19
                                               + 15
                                               // The swatch-file pane's eight widgets and its tile's four (12).
                                               + 12
                                               + 38
                                               // The stencil pane's buttons, ruler picture, file and stencil tiles (11).
                                               + 11
                                               // The recording panes' three marks, their list and 23 widgets (27).
                                               + 27
                                               // The preferences pane's widgets, page frame and four pages, and the cursor style pictures (54).
                                               + 54
                                               // The blur dialog's root, preview, controls' container and two buttons (5).
                                               + 5
                                               // The keyboard shortcuts pane's 18 widgets and the assign-shortcut dialog's root and text (20).
                                               + 20
                                               // The colour adjustment and noise dialogs' roots (2).
                                               + 2
                                               // The sticker spray's list of sheet names (1).
                                               + 1
                                               // The toolbox panel's two pin pictures, their list and 13 widgets (16).
                                               + 16
                                               // The tool presets pane's badge, category list, nine widgets and tile with its three (15).
                                               + 15
                                               // The sticker pane's ten widgets, the placed-sticker and sheet-list menus, the sheet list's label and value, and the floating sheet's five widgets (19).
                                               + 19
                                               // The playback panes' play mark and 17 widgets (18).
                                               + 18
                                               // The fixed items of the measure's size preset menu (1).
                                               + 1
                                               // The stylus input-effects pane's 18 widgets and its add menu (19).
                                               + 19
                                               // The stylus list pane's 23 widgets (23).
                                               + 23
                                               // The annotation editors: eight tails, their list and 18 widgets (27); the highlight colours are a menu.
                                               + 27
                                               // The installed packages pane's 19 widgets (19).
                                               + 19
                                               // The canvas preset pane's three widgets and its tile's four, and the layer paper pane's nine (16).
                                               + 16
                                               // The script input box's six widgets (6).
                                               + 6
                                               // The script note box's four widgets (4).
                                               + 4
                                               // The paper grain picker's contents, page area, page scroll bar, two buttons, and tile with its image, label line and label (9).
                                               + 9
                                               // The sticker peel and drop cursors: two pictures, two widgets (4).
                                               + 4
                                               // The spray variation panel's pip mask, the pip's hollow and its picture, 16 widgets and its two name lists (21).
                                               + 21
                                               // The update page of the preferences: its root, note and toggle (3).
                                               + 3
                                               // The add preset dialog's two lists and 12 widgets, the icon creator's frame, mask and three widgets (19).
                                               + 19
                                               // The sticker creator's category list and six widgets (7).
                                               + 7
                                               // The filter folders page and its row (11), the advanced page (16),
                                               // the brush import pane and its row (10).
                                               + 37
                                               // The package creator pane's 14 widgets (14).
                                               + 14
                                               // The news pane: its root, two pages, note, light and five segments, version lines, three buttons, view, list, scroll bar, item and its text (20).
                                               + 20
                                               // The tool commands' pictures (23).
                                               + 23
                                               // The package installer pane's 18 widgets (18).
                                               + 18
                                               // The sticker creator's columns and rows sliders and its sheet flag toggle (3).
                                               + 3
                                               // The sticker creator's preview, grid overlay, drag image, eight entries and the entries' eight parts (19).
                                               + 19
                                               // The package creator's row button icons and their pictures (6).
                                               + 6);
    EXPECT_EQ(Units(app.m_Index.GetEntry(0)->m_csName), u"Environment");

    struct Image
    {
        int32_t m_nId;
        const char16_t* m_pName;
        const char* m_pFile;
    };
    for (const Image& i : {Image{10, u"Environment", "/images/environment.png"},
                           Image{80, u"Paper Grain", "/images/paper-grain.png"},
                           Image{1000, u"Pigmora Icon", "/images/pigmora-icon.png"},
                           Image{150600, u"Clone Source Cursor", "/images/clone-cursor.png"}})
    {
        SCOPED_TRACE(i.m_pFile);
        CTestResource image(kTagImag);
        // No file: the application's resource file.
        ASSERT_EQ(image.FindBlock(kTagImag, i.m_nId, nullptr), 0);
        EXPECT_EQ(Units(image.GetName()), i.m_pName);
        EXPECT_EQ(ReadPayload(app.m_File), ReadFileBytes(kSources + i.m_pFile));
    }

    CTestResource sound(kTagAudi);
    ASSERT_EQ(app.m_File.SetFilePos(app.m_Index.GetLocation(gCString(u"Click"))), 0);
    ASSERT_EQ(sound.FindBlock(kTagAudi, gCString(u"Click"), nullptr), 0);
    EXPECT_EQ(sound.GetResourceID(), 2000);
    EXPECT_EQ(ReadPayload(app.m_File), ReadFileBytes(kSources + "/sounds/click.wav"));
    for (int32_t n = 0; n < 7; ++n)
    {
        SCOPED_TRACE(n);
        CTestResource chime(kTagAudi);
        ASSERT_EQ(chime.FindBlock(kTagAudi, 90000 + n, nullptr), 0);
        EXPECT_EQ(ReadPayload(app.m_File),
                  ReadFileBytes(kSources + "/sounds/interface-" + std::to_string(n) + ".wav"));
    }

    // The lists of choices carry their ids, the lists before them none.
    for (const auto& [id, count, firstID, lastID] :
         {std::tuple{130565, 1L, int32_t(0xB2D05F13u), int32_t(0xB2D05F13u)}, std::tuple{130580, 3L, 1, 3},
          std::tuple{130584, 11L, 1, 11}, std::tuple{150760, 5L, int32_t(0xB2D05F54u), int32_t(0xB2D05F58u)}})
    {
        SCOPED_TRACE(id);
        std::unique_ptr<CTextList> choices(CTextList::CreateFromRes(id, nullptr, nullptr, nullptr));
        ASSERT_NE(choices, nullptr);
        EXPECT_EQ(choices->GetCount(), count);
        EXPECT_EQ(choices->ID(0), firstID);
        EXPECT_EQ(choices->ID(count - 1), lastID);
    }

    CTextList* styles = CTextList::CreateFromRes(150130, nullptr, nullptr, nullptr);
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->GetCount(), 2);
    EXPECT_EQ(Units(styles->GetTextByIndex(0)), u"Blended");
    EXPECT_EQ(Units(styles->GetTextByIndex(1)), u"Speckled");
    delete styles;

    // The knife's modes in the order of its mode setting, each with a note.
    for (int32_t id : {50130, 50135})
    {
        CTextList* modes = CTextList::CreateFromRes(id, nullptr, nullptr, nullptr);
        ASSERT_NE(modes, nullptr) << id;
        EXPECT_EQ(modes->GetCount(), 5) << id;
        if (id == 50130)
        {
            EXPECT_EQ(Units(modes->GetTextByIndex(0)), u"Flat Blade");
            EXPECT_EQ(Units(modes->GetTextByIndex(4)), u"Mix-Master");
        }
        delete modes;
    }

    // The glitter tube's flake shapes in the order of its shape setting,
    // each with its picture.
    CTextList* shapes = CTextList::CreateFromRes(50100, nullptr, nullptr, nullptr);
    ASSERT_NE(shapes, nullptr);
    ASSERT_EQ(shapes->GetCount(), 5);
    EXPECT_EQ(Units(shapes->GetTextByIndex(0)), u"Square");
    EXPECT_EQ(Units(shapes->GetTextByIndex(4)), u"Mixed");
    delete shapes;
    const char* pictures[] = {"square", "round", "bead", "blob", "mixed"};
    for (int32_t k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(pictures[k]);
        CTestResource image(kTagImag);
        ASSERT_EQ(image.FindBlock(kTagImag, 50100 + k, nullptr), 0);
        EXPECT_EQ(ReadPayload(app.m_File), ReadFileBytes(kSources + "/images/flake-" + pictures[k] + ".png"));
    }
}
// The help command looks for the file its name text gives under the resource
// folder its system text names: that file ships, as the manual source, and
// the texts the loading commands show or open are all there.
TEST_F(BuiltResourcesTest, TheHelpManualShipsWhereItsTextsPlaceIt)
{
    gCStringTable system;
    ASSERT_EQ(system.AppendFromRes(gCString(u"Resources:Languages:ImmutableStrings.gsf"), 0), 0);
    ASSERT_EQ(system.AppendFromRes(gCString(u"Resources:system.gsf"), 1), 0);
    gCStringTable english;
    ASSERT_EQ(english.AppendFromRes(gCString(u"Resources:Languages:EN:Pigmora.gsf"), 0), 0);
    const std::u16string missing = Units(english.GetString(1u, 0));

    const std::u16string folder = Units(system.GetString(230u, 0));
    const std::u16string name = Units(english.GetString(0xB2D05E02u, 0));
    ASSERT_FALSE(folder.empty());
    ASSERT_FALSE(name.empty());
    ASSERT_NE(name, missing);
    gCFRelative manual(gCString((folder + u":" + name).c_str()), 0);
    ASSERT_TRUE(gCFileIO::Verify(manual));
    gCFile file;
    ASSERT_EQ(file.Open(&manual, 1), 0);
    Bytes shipped(size_t(file.GetFileLength()));
    ASSERT_EQ(file.ReadBlock(shipped.data(), int64_t(shipped.size())), 0);
    EXPECT_EQ(shipped, ReadFileBytes(kSources + "/help/EN/index.html"));
    const std::string text(shipped.begin(), shipped.end());
    EXPECT_NE(text.find("<title>Pigmora Help</title>"), std::string::npos);

    // What the loaders report, the help and page failures, and the prompts'
    // titles: each a line of its own.
    for (uint32_t id : {0xB2D05EEEu, 0xB2D05EF0u, 0xB2D05EF1u, 0xB2D05EF2u, 0xB2D05F08u, 0xB2D05F09u, 0xB2D05F0Au,
                        0xB2D0608Cu, 0xB2D0608Du, 0xB2D0608Eu})
    {
        const std::u16string found = Units(english.GetString(id, 0));
        EXPECT_FALSE(found.empty()) << std::hex << id;
        EXPECT_NE(found, missing) << std::hex << id;
        EXPECT_EQ(Units(english.GetString(id, 1)), missing) << std::hex << id << ": one field";
    }
    // The support, forum and member pages are the manual's own, shipped
    // beside it.
    const struct
    {
        std::u16string m_Name;
        const char* m_pSource;
    } pages[] = {{Units(system.GetString(0xB2D05E04u, 0)), "support.html"},
                 {Units(english.GetString(0xB2D05E07u, 0)), "forums.html"},
                 {Units(english.GetString(0xB2D05E06u, 0)), "members.html"}};
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.m_pSource);
        gCFRelative shipped(gCString((folder + u":" + page.m_Name).c_str()), 0);
        ASSERT_TRUE(gCFileIO::Verify(shipped));
        gCFile opened;
        ASSERT_EQ(opened.Open(&shipped, 1), 0);
        Bytes bytes(size_t(opened.GetFileLength()));
        ASSERT_EQ(opened.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
        EXPECT_EQ(bytes, ReadFileBytes(kSources + "/help/EN/" + page.m_pSource));
    }
}

// The custom colour pickers the application ships: a category folder under
// the pickers' shipped folder (field 0 of text 220), each picture a PNG
// whose chunks are whole, with a 256 x 256 header and data.
TEST_F(BuiltResourcesTest, TheShippedColourPickersArePictures)
{
    gCStringTable system;
    ASSERT_EQ(system.AppendFromRes(gCString(u"Resources:system.gsf"), 1), 0);
    const std::u16string folder = Units(system.GetString(220u, 0));
    ASSERT_EQ(folder, u"Resources:Colour Pickers");
    const auto crc = [](const uint8_t* data, size_t length)
    {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t k = 0; k < length; ++k)
        {
            c ^= data[k];
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto big = [](const uint8_t* at) { return uint32_t(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3]; };
    for (const char16_t* name : {u"Spectrum.png", u"Skin Tones.png", u"Earth Pigments.png"})
    {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        gCFRelative picture(gCString((folder + u":Essentials:" + name).c_str()), 0);
        ASSERT_TRUE(gCFileIO::Verify(picture));
        gCFile file;
        ASSERT_EQ(file.Open(&picture, 1), 0);
        Bytes bytes(size_t(file.GetFileLength()));
        ASSERT_EQ(file.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
        const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        ASSERT_GT(bytes.size(), signature.size());
        ASSERT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
        std::vector<std::string> kinds;
        size_t at = signature.size();
        while (at + 12 <= bytes.size())
        {
            const uint32_t length = big(&bytes[at]);
            ASSERT_LE(size_t(length), bytes.size() - at - 12);
            const std::string kind(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8);
            EXPECT_EQ(crc(&bytes[at + 4], length + 4), big(&bytes[at + 8 + length])) << kind;
            if (kind == "IHDR")
            {
                ASSERT_EQ(length, 13u);
                EXPECT_EQ(big(&bytes[at + 8]), 256u);
                EXPECT_EQ(big(&bytes[at + 12]), 256u);
            }
            kinds.push_back(kind);
            at += 12 + length;
        }
        EXPECT_EQ(at, bytes.size());
        ASSERT_GE(kinds.size(), 3u);
        EXPECT_EQ(kinds.front(), "IHDR");
        EXPECT_EQ(kinds.back(), "IEND");
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), "IDAT"), kinds.end());
    }
}
} // namespace

// Recorded scripts name tools, selection modes and stencil modes by the
// English table's texts; each of those ids has a text of its own.
TEST_F(BuiltResourcesTest, TheEnglishTableNamesWhatRecordedScriptsName)
{
    gCStringTable table;
    ASSERT_EQ(table.AppendFromRes(gCString(u"Resources:Languages:EN:Pigmora.gsf"), 0), 0);
    const std::u16string missing = Units(table.GetString(1u, 0));
    std::vector<uint32_t> ids;
    for (uint32_t type = 4900; type <= 4923; ++type)
        ids.push_back(type);
    for (uint32_t mode = 0; mode < 5; ++mode)
        ids.push_back(0xB2D05E76u + mode);
    for (uint32_t id : {0xB2D05F5Eu, 0xB2D05F5Du, 0xB2D05F5Fu, 0xB2D06012u, 3000000100u})
        ids.push_back(id);
    for (uint32_t id : ids)
    {
        const std::u16string text = Units(table.GetString(id, 0));
        EXPECT_FALSE(text.empty()) << id;
        EXPECT_NE(text, missing) << id;
        EXPECT_EQ(text.find(u'\t'), std::u16string::npos) << id;
    }
    EXPECT_EQ(Units(table.GetString(4900u, 0)), u"Oil Brush");
    EXPECT_EQ(Units(table.GetString(0xB2D05E79u, 0)), u"Difference");
    EXPECT_EQ(Units(table.GetString(0xB2D05F5Du, 0)), u"Mask and Guide");
}
