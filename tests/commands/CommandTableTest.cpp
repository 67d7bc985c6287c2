// The command table's shape, the lookups by id and by name, and the English
// command names the build writes for every record.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "CommandIds.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"
#include "cidQK3Commands.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

using namespace commandtest;

namespace
{
// Folds ASCII letters to lower case so that names can be compared without regard to case. A
// character from 0x80 up becomes '?' before tolower sees it, which keeps the argument within the
// range tolower accepts. Two names that differ in such characters alone would therefore come out
// equal.
std::string Lower(const char16_t* name)
{
    std::string lower;
    for (const char16_t* c = name; *c; ++c)
        lower += char(std::tolower(int(*c < 0x80 ? *c : u'?')));
    return lower;
}

// Keeps the case, unlike Lower, so a comparison through it also pins the capitals of a name.
// Characters from 0x80 up turn into '?'.
std::string Ascii(const char16_t* name)
{
    std::string ascii;
    for (const char16_t* c = name; *c; ++c)
        ascii += *c < 0x80 ? char(*c) : '?';
    return ascii;
}

// Compares the characters, not the pointers, and the whole name: "-" is a marker, while a heading
// such as ">File Commands" is not.
bool IsMarker(const SQK3CommandRecord& record)
{
    return std::u16string_view(record.m_pName) == u"-";
}
} // namespace

TEST(CommandTableTest, HoldsTheRecordsInOrderWithUniqueIdsNamesAndTheRadioGroups)
{
    // The count agrees with the id range checked further down: 0xB2DFA040 to 0xB2DFA1CD spans 398
    // ids, and without the eight gaps 390 remain. A record added or removed stops the build here
    // until the count is changed as well.
    static_assert(cidQK3Commands.size() == 390);
    EXPECT_EQ(cidQK3Commands.front().m_nID, 0xB2DFA040u);
    EXPECT_EQ(cidQK3Commands.back().m_nID, 0xB2DFA1CDu);

    // Ascending, but for "Selection" standing before "Move".
    for (size_t k = 1; k < cidQK3Commands.size(); ++k)
    {
        const uint32_t before = cidQK3Commands[k - 1].m_nID, id = cidQK3Commands[k].m_nID;
        // The ids around the exception run 07E, 082, 07F, 080, 081, 083 in their last three
        // digits. Each branch pins one seam of that run: what follows 082, what precedes it, and
        // that 081 is followed directly by 083. Pairs away from these seams must strictly ascend,
        // which also rules out equal neighbours.
        if (before == 0xB2DFA082u)
        {
            EXPECT_EQ(id, 0xB2DFA07Fu);
        }
        else if (id == 0xB2DFA082u)
        {
            EXPECT_EQ(before, 0xB2DFA07Eu);
        }
        else if (before == 0xB2DFA081u)
        {
            EXPECT_EQ(id, 0xB2DFA083u);
        }
        else
        {
            EXPECT_LT(before, id) << std::hex << id;
        }
    }

    // Names are collected in lower case because the lookup by name ignores case: two names
    // differing in capitals alone would compete for the same lookup. Markers are kept apart, since
    // they all share the name "-" and would fail the uniqueness check.
    std::set<uint32_t> ids;
    std::set<std::string> names;
    std::vector<uint32_t> markers;
    for (const SQK3CommandRecord& record : cidQK3Commands)
    {
        // The second member of insert's result is false when the id was already in the set, so a
        // duplicate is reported at its later record.
        EXPECT_TRUE(ids.insert(record.m_nID).second) << std::hex << record.m_nID;
        if (IsMarker(record))
        {
            markers.push_back(record.m_nID);
        }
        else
        {
            EXPECT_TRUE(names.insert(Lower(record.m_pName)).second) << Lower(record.m_pName);
        }
        EXPECT_EQ(record.m_nControlType, 0);
        // The tool commands alone carry an icon.
        const long tool = CQK3UIManager::GetToolIDFromToolCommand(record.m_nID);
        // The check holds in both directions: a tool command without an icon fails, and so does an
        // icon on a command for which the tool lookup answers -1.
        EXPECT_EQ(record.m_nImageID != 0, tool >= 0) << std::hex << record.m_nID;
    }
    // A vector is compared here, so the markers must also stand in this order in the table. The
    // last of them is the table's closing record.
    EXPECT_EQ(markers, (std::vector<uint32_t>{0xB2DFA040, 0xB2DFA167, 0xB2DFA1C5, 0xB2DFA1CD}));
    // Every id of the range has a record, but for eight: between groups, and
    // 0xB2DFA12D, 0xB2DFA14C and 0xB2DFA1BE within theirs.
    const std::set<uint32_t> gaps = {0xB2DFA114, 0xB2DFA12D, 0xB2DFA136, 0xB2DFA137,
                                     0xB2DFA138, 0xB2DFA14C, 0xB2DFA193, 0xB2DFA1BE};
    // Together with the unique ids and the fixed count of 390, this leaves no room for a record
    // outside the range: the 398 ids less the eight gaps already account for every record.
    for (uint32_t id = 0xB2DFA040; id <= 0xB2DFA1CD; ++id)
        EXPECT_EQ(ids.count(id), gaps.count(id) ? 0u : 1u) << std::hex << id;

    // The radio groups: every member names its group's first command.
    const std::pair<uint32_t, uint32_t> groups[] = {
        {0xB2DFA06E, 0xB2DFA084}, {0xB2DFA0C3, 0xB2DFA0C9}, {0xB2DFA0F9, 0xB2DFA0FD}, {0xB2DFA124, 0xB2DFA126}};
    for (const SQK3CommandRecord& record : cidQK3Commands)
    {
        // A command outside the four ranges must carry leader 0. Inside a range the bounds are
        // inclusive, so 0xB2DFA0FB, between 0xB2DFA0F9 and 0xB2DFA0FD, expects 0xB2DFA0F9, and the
        // first command names itself.
        uint32_t leader = 0;
        for (const auto& [first, last] : groups)
            if (record.m_nID >= first && record.m_nID <= last)
                leader = first;
        EXPECT_EQ(record.m_nGroupLeader, leader) << std::hex << record.m_nID;
    }

    // Spellings that files written earlier carry.
    for (const char16_t* kept : {u"Auto-Detect Lanugage", u"Canvas reset Scale", u"CID_SetSymmetryUIVisiblity",
                                 u"Clear Recent File list", u"Allow axis Drag", u"CID_ExportSpecificLayerLayer",
                                 u"esCID_CreateCustomPickerForCategory", u"esCID_CanvasLoadGrainFromStream"})
        EXPECT_GE(CQK3UIManager::GetCommandIDForCommandString(gCString(kept)), 0) << Lower(kept);
}

TEST(CommandTableTest, TheSharedCommandIdsAreTheIdsOfTheRecordsTheyAreNamedAfter)
{
    // One constant serves every file that runs or checks the command, so a
    // wrong one would misroute all of them at once.
    const struct
    {
        // The id comes from the shared constant and the name is written out by hand, so the two
        // sides of each row are independent. The name must match the record's spelling, even where
        // the constant is spelt differently, as with "CID_SetSymmetryUIVisiblity".
        uint32_t id;
        const char* name;
    } rows[] = {
        {cidFileNew, "File New"},
        {cidFileOpen, "File Open"},
        {cidFileImport, "File Import"},
        {cidCloseApplication, "Close Application"},
        {cidCanvasZoomIn, "Canvas Zoom In"},
        {cidCanvasZoomOut, "Canvas Zoom Out"},
        {cidCanvasToggleLighting, "Canvas Toggle Lighting"},
        {cidShowCanvasMover, "Show Canvas Mover"},
        {cidStyleSetInterfaceTint, "CID_StyleSetInterfaceTintWithCol"},
        {cidSetSymmetryUIVisibility, "CID_SetSymmetryUIVisiblity"},
        {cidOilBrush, "Oil Brush"},
        {cidCloner, "Cloner"},
        {cidUseHLSPicker, "Use HLS Picker"},
        {cidUseTintTonePicker, "Use Tint / Tone Picker"},
        {cidClearRecentFileList, "Clear Recent File list"},
        {cidHideAllReferences, "Hide All References"},
        {cidShowAllReferences, "Show All References"},
        {cidRemoveAllReferences, "Remove All References"},
        {cidUserLoadReferenceImage, "CID_UserLoadReferenceImage"},
        {cidLoadSpecificFile, "CID_LoadSpecificFile"},
        {cidLayerImportFromStream, "CID_LayerImportFromStream"},
        {cidDeleteLayer, "Delete Layer"},
        {cidClearLayer, "Clear Layer"},
        {cidTransformLayer, "Transform Layer"},
        {cidMakeStencilFromLayer, "Make Stencil From Layer"},
        {cidMergeLayerDown, "Merge Layer Down"},
        {cidMergeAllLayers, "Merge All Layers"},
        {cidEditPaperSettings, "Edit Paper Settings"},
        {cidCloseLayerGroup, "Close Layer Group"},
        {cidSetLayerOpacity, "Set Layer Opacity"},
        {cidSetLayerName, "Set Layer Name"},
        {cidToggleLayerVisibility, "Toggle Layer Visibility"},
        {cidToggleLayerLock, "Toggle Layer Lock"},
        {cidTogglePaintLock, "Toggle Paint Lock"},
        {cidTogglePositionLock, "Toggle Position Lock"},
        {cidTransformSpecificLayer, "CID_TransformSpecificLayer"},
        {cidCloseSpecificLayerGroup, "CID_CloseSpecificLayerGroup"},
        {cidRevealSpecificLayer, "CID_RevealSpecificLayer"},
        {cidDeleteSpecificLayer, "CID_DeleteSpecificLayer"},
        {cidClearSpecificLayer, "CID_ClearSpecificLayer"},
        {cidExportSpecificLayer, "CID_ExportSpecificLayerLayer"},
        {cidExportSpecificLayerToChannels, "CID_ExportSpecificLayerToChannels"},
        {cidCreateStencilFromSpecificLayer, "CID_CreateStencilFromSpecificLayer"},
        {cidMergeSpecificLayerDown, "CID_MergeSpecificLayerDown"},
        {cidDuplicateSpecificLayer, "CID_DuplicateSpecificLayer"},
        {cidLayerPaperSettingsForLayer, "CID_LayerPaperSettingsForLayer"},
        {cidSelectSpecificLayer, "CID_SelectSpecificLayer"},
        {cidSetSpecificLayerOpacity, "CID_SetSpecificLayerOpacity"},
        {cidSetSpecificLayerName, "CID_SetSpecificLayerName"},
        {cidToggleSpecificLayerVisible, "CID_ToggleSpecificLayerVisible"},
        {cidToggleSpecificLayerLocked, "CID_ToggleSpecificLayerLocked"},
        {cidSetSpecificLayerBlend, "CID_SetSpecificLayerBlend"},
        {cidSetSpecificLayerBumpBlend, "CID_SetSpecificLayerBumpBlend"},
        {cidSetSpecificLayerPaintLocked, "CID_SetSpecificLayerPaintLocked"},
        {cidSetSpecificLayerPosLocked, "CID_SetSpecificLayerPosLocked"},
        {cidSetSpecificLayerLockAll, "CID_SetSpecificLayerLockAll"},
        {cidUndo, "Undo"},
        {cidRedo, "Redo"},
        {cidPaste, "Paste"},
        {cidCropToSelection, "Crop To Selection"},
        {cidClear, "Clear"},
        {cidRotate, "Rotate"},
        {cidScale, "Scale"},
        {cidToolSelect, "CID_ToolSelect"},
        {cidSetSpecificToolSize, "CID_SetSpecificToolSize"},
        {cidSetSpecificToolPressure, "CID_SetSpecificToolPressure"},
        {cidCanvasSetZoomLevel, "CID_CanvasSetZoomLevel"},
        {cidSetCanvasLightingState, "CID_SetCanvasLightingState"},
        {cidAddCanvasPresetForCategory, "CID_AddCanvasPresetForCategory"},
        {cidSymmetryMirror, "Symmetry Mirror"},
        {cidAllowAxisDrag, "Allow axis Drag"},
        {cidSetSymmetryAngle, "CID_SetSymmetryAngle"},
        {cidSetSymmetryAxes, "CID_SetSymmetryAxes"},
        {cidShowStringPrompt, "CID_ShowStringPrompt"},
    };
    for (const auto& row : rows)
    {
        const auto record = std::find_if(cidQK3Commands.begin(), cidQK3Commands.end(),
                                         [&](const SQK3CommandRecord& r) { return r.m_nID == row.id; });
        // Must end the test on a miss, because the next line dereferences the iterator. A constant
        // that matches no record would otherwise read past the end of the table.
        ASSERT_NE(record, cidQK3Commands.end()) << std::hex << row.id;
        EXPECT_EQ(Ascii(record->m_pName), row.name) << std::hex << row.id;
    }
}

// Each lookup has its own sign for a miss: -1 for ids, images and control types, an empty string
// for names, and 0 for groups.
TEST(CommandTableTest, Lookups)
{
    struct SName
    {
        const char16_t* name;
        // Signed, so that -1 can stand for a miss. The command ids have their top bit set and stay
        // positive only where long is wider than 32 bits; the checks for a result of at least 0
        // rely on that too.
        long id;
    } const byName[] = {
        {u"OIL BRUSH", 0xB2DFA06E},      {u"oil brush", 0xB2DFA06E},        {u"selection", 0xB2DFA082},
        {u"-", 0xB2DFA040},              {u">File Commands", 0xB2DFA041},   {u"File Save As", 0xB2DFA045},
        {u"cid_setsymmetryuivisiblity", 0xB2DFA1C2}, {u"CID_FileImportFromStream", 0xB2DFA1CC},
        {u"No Such Command", -1},        {u"", -1},
    };
    // The name "-" belongs to four records, and the expected answer is the first of them,
    // 0xB2DFA040. The heading is found with its leading ">", which is part of the record's name.
    for (const SName& row : byName)
        EXPECT_EQ(CQK3UIManager::GetCommandIDForCommandString(gCString(row.name)), row.id) << Lower(row.name);

    // The closing marker is beyond every scan.
    EXPECT_TRUE(CQK3UIManager::GetCommandStringForCommandID(0xB2DFA1CD).IsEmpty());
    EXPECT_EQ(CQK3UIManager::GetImageIDForCommand(0xB2DFA1CD), -1);
    EXPECT_EQ(CQK3UIManager::GetControlTypeForCommand(0xB2DFA1CD), -1);
    EXPECT_EQ(CQK3UIManager::GetGroupForCommand(0xB2DFA1CD), 0u);
    EXPECT_EQ(Utf8(CQK3UIManager::GetCommandStringForCommandID(0xB2DFA08F)), "Canvas Zoom Out");
    EXPECT_EQ(CQK3UIManager::GetImageIDForCommand(0xB2DFA082), 111018);
    // 0 means that the record was found and has no icon, which differs from the -1 given for the
    // closing marker above.
    EXPECT_EQ(CQK3UIManager::GetImageIDForCommand(0xB2DFA042), 0);
    EXPECT_EQ(CQK3UIManager::GetControlTypeForCommand(0xB2DFA042), 0);
    EXPECT_EQ(CQK3UIManager::GetGroupForCommand(0xB2DFA0FB), 0xB2DFA0F9u);
    // 0xB2DFA12D is one of the gaps in the table. An id without a record thus gets the same 0 as a
    // command that belongs to no group.
    EXPECT_EQ(CQK3UIManager::GetGroupForCommand(0xB2DFA12D), 0u);

    // Tool types 4900 to 4923 and back; 4907 has no command.
    for (long type = 4895; type <= 4928; ++type)
    {
        // The loop starts five types below the valid range and ends five above it, so both edges
        // are crossed.
        const long command = CQK3UIManager::ToolCommandFromToolID(type);
        if (type < 4900 || type > 4923 || type == 4907)
        {
            EXPECT_EQ(command, -1) << type;
            continue;
        }
        // Ends the test on -1 before the value is cast to uint32_t below.
        ASSERT_GE(command, 0xB2DFA06E) << type;
        EXPECT_LE(command, 0xB2DFA084) << type;
        // The way back must give the same type, so no two types can share a command. The 23 valid
        // types therefore fill the 23 ids from 0xB2DFA06E to 0xB2DFA084 exactly.
        EXPECT_EQ(CQK3UIManager::GetToolIDFromToolCommand(uint32_t(command)), type);
    }
    // Types and ids do not run in step: 4901 belongs to 0xB2DFA06F, but 4903 to 0xB2DFA077. The
    // command cannot be worked out by adding an offset to the type.
    EXPECT_EQ(CQK3UIManager::ToolCommandFromToolID(4922), 0xB2DFA082);
    EXPECT_EQ(CQK3UIManager::GetToolIDFromToolCommand(0xB2DFA06D), -1);

    // Picker styles 0 to 6 in id order.
    for (long style = -2; style <= 8; ++style)
    {
        const long command = CQK3UIManager::GetCommandForColourPicker(style);
        // Here an offset does hold: style 0 gives 0xB2DFA0C3 and style 6 gives 0xB2DFA0C9, the
        // last id of the picker group.
        EXPECT_EQ(command, style >= 0 && style <= 6 ? 0xB2DFA0C3 + style : -1) << style;
        if (command >= 0)
        {
            EXPECT_EQ(CQK3UIManager::GetColourPickerForCommand(uint32_t(command)), style);
        }
    }
    // The id just past the picker group, as 0xB2DFA06D above is the one just before the tool
    // group.
    EXPECT_EQ(CQK3UIManager::GetColourPickerForCommand(0xB2DFA0CA), -1);

    EXPECT_EQ(CQK3UIManager::GetGroupIDForBackboneEvent(msgSelectTool), 0xB2DFA06Eu);
    EXPECT_EQ(CQK3UIManager::GetGroupIDForBackboneEvent(msgCurrentToolType), 0u);
}

TEST_F(CCommandTest, TheActiveToolCommandComesFromTheValueOrTheBackbone)
{
    // The tool type in the value's low half; the high half is not a type.
    EXPECT_EQ(m_UI.GetActiveCommandIDForGroup(0xB2DFA06E, 4922), 0xB2DFA082);
    // The low 32 bits hold 4901 and the high ones 7. Reading the whole value as the type would
    // find no command.
    EXPECT_EQ(m_UI.GetActiveCommandIDForGroup(0xB2DFA06E, int64_t(0x700000000) | 4901), 0xB2DFA06F);
    // 4901 is a valid tool type, but the group asked for is the pickers', so the value must not be
    // taken for a tool.
    EXPECT_EQ(m_UI.GetActiveCommandIDForGroup(0xB2DFA0C3, 4901), -1);
    // A value other than 0 is answered without asking the backbone. This has to be checked before
    // the value 0 calls below, which add to the count.
    EXPECT_EQ(m_Backbone.CountOf(msgCurrentToolType), 0);

    // Value 0: the backbone's current tool.
    m_Backbone.StoreSetting(msgCurrentToolType, int32_t(4903));
    EXPECT_EQ(m_UI.GetActiveCommandIDForGroup(0xB2DFA06E, 0), 0xB2DFA077);
    m_Backbone.StoreSetting(msgCurrentToolType, int32_t(4907));
    EXPECT_EQ(m_UI.GetActiveCommandIDForGroup(0xB2DFA06E, 0), -1);
    // One request for each of the two calls with value 0: the type is asked for afresh, so a
    // changed tool is noticed. The count is taken before the unanswered request that follows.
    EXPECT_EQ(m_Backbone.CountOf(msgCurrentToolType), 2);
    // A backbone that does not answer leaves the type unknown.
    m_Backbone.m_aSettings.clear();
    EXPECT_EQ(m_UI.GetActiveCommandIDForGroup(0xB2DFA06E, 0), -1);
}

// The English names the build writes: one for every record, the separator,
// and the layer pane's lock tip and group menu entry (names no command
// bears), readable through the localised lookup.
TEST(CommandTableTest, TheBuiltEnglishNamesCoverEveryRecord)
{
    gCFRef ref(Text(std::string(PIGMORA_BUILT_RESOURCES) + "/Languages/EN/Commands.gsf"));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    // The pointer returned is owned here and released when the test ends, also when a later check
    // stops it.
    std::unique_ptr<gCStringTable> names(gCStringTable::CreateFromRes(&file, 0));
    ASSERT_TRUE(names);
    // 390 records and the three extra texts make 393, so a stray or missing entry shows up even if
    // each record has its name.
    EXPECT_EQ(names->GetCount(), long(cidQK3Commands.size()) + 3);
    for (const SQK3CommandRecord& record : cidQK3Commands)
    {
        const std::string text = Utf8(names->GetString(record.m_nID, 0));
        // A text that begins with "%%" is counted as missing, just like an empty one.
        EXPECT_FALSE(text.empty() || text.starts_with("%%")) << std::hex << record.m_nID;
    }
    // This id lies one past the last record, so the separator's text cannot collide with a
    // command's.
    EXPECT_EQ(Utf8(names->GetString(0xB2DFA1CE, 0)), "-");
    // The record itself is named ">File Commands"; the text to be shown goes without the ">".
    // Lookups by name use the record's spelling, not this one.
    EXPECT_EQ(Utf8(names->GetString(0xB2DFA041, 0)), "File Commands");
    EXPECT_EQ(Utf8(names->GetString(0xB2DFA120, 0)), "Auto-Detect Language");
}

// A tool preset without an icon of its own, and the stylus and tool settings
// panes, show the picture the tool command's record names: every such id is
// an image of the built resources, not a blank.
TEST(CommandTableTest, EveryToolCommandPictureShipsInTheBuiltResources)
{
    gCFRef ref(Text(std::string(PIGMORA_BUILT_RESOURCES) + "/system.grf"));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    gCResourceIndex index;
    ASSERT_EQ(index.SetupIndex(&file), 0);
    long pictures = 0;
    for (const SQK3CommandRecord& record : cidQK3Commands)
    {
        if (record.m_nImageID == 0)
            continue;
        ++pictures;
        const gCResourceIndex::SResEntry* found = nullptr;
        // The scan ends at the first entry with the image's id, and found stays null if there is
        // none. The check after it must stop the test then, since the entry's name is read next.
        for (long k = 0; k < index.GetEntryCount() && !found; ++k)
            if (index.GetEntry(k)->m_nID == record.m_nImageID)
                found = index.GetEntry(k);
        ASSERT_NE(found, nullptr) << Ascii(record.m_pName);
        // The name is checked as well as the id, so pictures swapped between two tools are
        // noticed. Image 111018 of the "Selection" record, for example, must be called "Tool
        // Command Picture Selection".
        EXPECT_EQ(Utf8(found->m_csName), "Tool Command Picture " + Ascii(record.m_pName));
    }
    // One picture for each command of the tool group. Without this count the test would pass with
    // nothing checked if the records lost their image ids.
    EXPECT_EQ(pictures, 23);
    (void)file.Close();
}
