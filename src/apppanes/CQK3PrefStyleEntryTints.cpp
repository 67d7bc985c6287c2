/*
 * Moves tints between two tint files and the rows of the swatch list. Loading reads a file into
 * temporary swatches and builds a tile from each; saving goes the other way and reads names and
 * colours back out of the custom tiles' widgets, so between the two the tiles are the data.
 * Adding, removing and clearing change the tiles and m_fCustomTintsChanged, and the file changes
 * when SaveCustomTints runs. A new tile has no row position of its own, which is why each change
 * ends in PositionSwatchListContents.
 */
#include "CQK3PrefStyleEntry.h"

#include <memory>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3FileLocationManager.h"
#include "CQK3ScrollBar.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "CQK3UIManagerFace.h"
#include "CText.h"
#include "CTxWidget.h"
#include "gCErrors.h"
#include "gCFileIO.h"
#include "gCStringTable.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"

namespace preftints
{
// The running program's swatch manager, or one made for the call (the
// file format is the manager's).
struct SSwatchReader
{
    // The cast gives null both when no manager is registered under the key and when a different
    // kind is, and either way a private one is made. m_pManager is therefore set once the
    // constructor is done.
    SSwatchReader()
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        m_pManager = ui ? dynamic_cast<CQK3SwatchManager*>(ui->Manager(CQK3SwatchManagerFace::kManagerKey)) : nullptr;
        if (!m_pManager)
        {
            m_pOwn = std::make_unique<CQK3SwatchManager>();
            m_pManager = m_pOwn.get();
        }
    }
    // Points at the running program's manager or at m_pOwn, so it must not be kept beyond the life
    // of this object.
    CQK3SwatchManager* m_pManager = nullptr;
    std::unique_ptr<CQK3SwatchManager> m_pOwn;
};

// The swatches are bare pointers owned by whoever filled the array. The array is left empty, so a
// second call does nothing: ReadTintFile clears a failed read and UpdateSwatchList then calls this
// again on the same array.
void DeleteAll(gCArray<CQK3SwatchInfo*>& swatches)
{
    for (long k = 0; k < swatches.GetSize(); ++k)
        delete swatches[k];
    swatches.RemoveAll();
}

gCString Text(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}
} // namespace preftints

// --- The files ---

bool CQK3PrefStyleEntry::BuiltInTintFile(gCFRef& file)
{
    // The built-in folder is looked up but not created; without it the answer is false and
    // UpdateSwatchList shows no built-in tints.
    gCFolderRef resources;
    gCFolderRef folder;
    if (resources.SetRelativeReference(gCString(u"Resources"), 0) || resources.Reference().IsEmpty() ||
        resources.GetChildFolder(TableText(kTintFolderText), folder) || !folder.Exists())
        return false;
    return folder.GetFileRef(TableText(kTintFileText), file) == 0;
}

bool CQK3PrefStyleEntry::CustomTintFile(gCFRef& file)
{
    gCFolderRef support;
    gCFolderRef folder;
    if (CQK3FileLocationManager::GetPigmoraAppDataFolder(support) ||
        support.GetChildFolder(TableText(kTintFolderText), folder) || folder.Create())
        return false;
    return folder.GetFileRef(TableText(kTintFileText), file) == 0;
}

long CQK3PrefStyleEntry::ReadTintFile(gCFRef& file, gCArray<CQK3SwatchInfo*>& swatches)
{
    gCFile stream;
    if (!file.Exists() || stream.Open(&file, 1))
        return 2;
    preftints::SSwatchReader reader;
    const long r = reader.m_pManager->LoadSwatchesFromStream(0, &stream, 1, &swatches);
    (void)stream.Close();
    // A file read only in part lists nothing: what it lost is not shown as
    // if it were all.
    if (r)
        preftints::DeleteAll(swatches);
    return r;
}

long CQK3PrefStyleEntry::WriteTintFile(gCFRef& file, gCArray<CQK3SwatchInfo*>& swatches)
{
    // Written aside and renamed over the old file only once complete.
    gCFile stream;
    if (long r = stream.OpenToReplace(&file, 2))
        return r;
    preftints::SSwatchReader writer;
    long r = writer.m_pManager->SaveSwatchesToStream(0, &stream, &swatches);
    // Discard's own result is dropped so that the caller sees why the save failed. On success the
    // result is Close's, because the replacement is not finished until Close has succeeded.
    if (r)
        (void)stream.Discard();
    else
        r = stream.Close();
    return r;
}

// Failed writes and deletes are shown through ReportError while the result stays 0, so a caller
// cannot learn of them from the return value.
long CQK3PrefStyleEntry::SaveCustomTints()
{
    // A damaged file the user did not replace stays as it was.
    if (m_fCustomFileDamaged && !m_fCustomTintsChanged)
        return 0;
    gCFRef file;
    if (!CustomTintFile(file))
        return 0;
    // An empty list is stored as no file at all, which the next UpdateSwatchList reads as no
    // custom tints rather than as damage.
    if (m_aCustomTiles.GetSize() == 0)
    {
        if (file.Exists() && gCFileIO::FileDelete(file))
            ReportError(16, preftints::Text(kTintsNotSavedText));
        return 0;
    }
    gCArray<CQK3SwatchInfo*> swatches;
    for (long k = 0; k < m_aCustomTiles.GetSize(); ++k)
    {
        auto* swatch = new CQK3SwatchInfo(-1);
        swatch->m_pxColour = TileColour(m_aCustomTiles[k]);
        const gCString name = TileName(m_aCustomTiles[k]);
        // An unnamed tint is written as "%%", and UpdateSwatchContents turns a name starting with
        // those two characters back into an empty text, so having no name survives saving and
        // loading.
        swatch->m_csName = name.IsEmpty() ? gCString(u"%%") : name;
        if (swatches.Add(swatch))
        {
            // This swatch did not get into the array, so DeleteAll would miss it.
            delete swatch;
            preftints::DeleteAll(swatches);
            ReportError(5, preftints::Text(kTintsNotSavedText));
            return 0;
        }
    }
    const long r = WriteTintFile(file, swatches);
    preftints::DeleteAll(swatches);
    if (r)
        ReportError(r, preftints::Text(kTintsNotSavedText));
    return 0;
}

// --- The list ---

long CQK3PrefStyleEntry::UpdateSwatchList(long redraw)
{
    // Once built-in tiles exist, later calls skip their file; the custom tiles below are rebuilt
    // on each call.
    if (m_aBuiltInTiles.GetSize() == 0)
    {
        gCFRef file;
        gCArray<CQK3SwatchInfo*> swatches;
        if (BuiltInTintFile(file) && ReadTintFile(file, swatches) == 0)
            for (long k = 0; k < swatches.GetSize(); ++k)
                (void)AddSwatchWidget(swatches[k], 1);
        preftints::DeleteAll(swatches);
    }
    (void)ClearCustomSwatches(1);
    // Both marks are reset after ClearCustomSwatches, which sets the changed mark when it removes
    // tiles. Reloading is not a change by the user, and a mark left standing would let
    // SaveCustomTints replace a damaged file.
    m_fCustomFileDamaged = 0;
    m_fCustomTintsChanged = 0;
    gCFRef file;
    gCArray<CQK3SwatchInfo*> swatches;
    if (CustomTintFile(file))
    {
        const long r = ReadTintFile(file, swatches);
        if (r && r != 2)
            m_fCustomFileDamaged = 1;
        for (long k = 0; k < swatches.GetSize(); ++k)
            (void)AddSwatchWidget(swatches[k], 0);
    }
    preftints::DeleteAll(swatches);
    return PositionSwatchListContents(redraw);
}

// The swatch is read but no pointer to it is kept, so the caller may delete it straight afterwards
// or pass one from the stack, as AddCustomTint does.
long CQK3PrefStyleEntry::AddSwatchWidget(CQK3SwatchInfo* swatch, long builtIn)
{
    if (!swatch || !m_pSwatchList)
        return 24;
    CWidget* tile = CCoWidget::CreateFromRes(kTileResource, nullptr, nullptr);
    if (!tile)
        return 24;
    // A row across the list, so that the name beside the patch shows.
    (void)tile->SetWidth(m_pSwatchList->Width(), 0);
    (void)tile->SetUserData(0, uint32_t(swatch->m_nUID));
    auto* control = new CQK2Button;
    if (control->SetupRoot(tile, this, 0, kTileResource))
    {
        delete control;
        delete tile;
        return 24;
    }
    (void)UpdateSwatchContents(swatch, control);
    gCArray<CQK2Control*>& tiles = builtIn ? m_aBuiltInTiles : m_aCustomTiles;
    // Until AddChild succeeds the tile belongs to this method and is deleted by hand, after the
    // control built on it. Once it is in the list, a failed Add below takes it out through
    // RemoveChild instead.
    if (m_pSwatchList->AddChild(tile, 0))
    {
        delete control;
        delete tile;
        return 24;
    }
    if (tiles.Add(control))
    {
        delete control;
        (void)m_pSwatchList->RemoveChild(tile, 0);
        return 24;
    }
    return 0;
}

long CQK3PrefStyleEntry::UpdateSwatchContents(CQK3SwatchInfo* swatch, CQK2Control* tile)
{
    if (!swatch)
        return 0;
    // Without a tile the swatch's uid is used to find one; if that fails too, nothing changes and
    // the result is still 0.
    if (!tile)
        tile = WidgetForSwatchByUID(swatch->m_nUID, nullptr);
    CWidget* root = tile ? tile->Root() : nullptr;
    if (!root)
        return 0;
    if (auto* name = dynamic_cast<CTxWidget*>(root->FindByID(kTileName)))
    {
        const bool none = swatch->m_csName.GetLeft(2) == gCString(u"%%");
        (void)name->SetText(none ? gCString() : swatch->m_csName, 1, 0);
        (void)name->SetOpacity(kNameOpacity, 0);
    }
    if (auto* patch = dynamic_cast<CCoWidget*>(root->FindByID(kTilePatch)))
        (void)patch->SetClientColour(swatch->m_pxColour, 0);
    return 0;
}

// Built-in tiles are searched first, so a uid present in both lists yields the built-in one. Both
// sides are narrowed to 32 bits because AddSwatchWidget stores the uid unsigned: -1 goes in as
// 4294967295 and compares as -1 here. builtIn is written only when a tile is found.
CQK2Control* CQK3PrefStyleEntry::WidgetForSwatchByUID(long uid, long* builtIn) const
{
    for (int pass = 0; pass < 2; ++pass)
    {
        const gCArray<CQK2Control*>& tiles = pass == 0 ? m_aBuiltInTiles : m_aCustomTiles;
        for (long k = 0; k < tiles.GetSize(); ++k)
            if (tiles[k]->Root() && int32_t(tiles[k]->Root()->GetUserData(0)) == int32_t(uid))
            {
                if (builtIn)
                    *builtIn = pass == 0 ? 1 : 0;
                return tiles[k];
            }
    }
    return nullptr;
}

gCString CQK3PrefStyleEntry::TileName(const CQK2Control* tile) const
{
    CWidget* root = tile ? tile->Root() : nullptr;
    auto* name = root ? dynamic_cast<CTxWidget*>(root->FindByID(kTileName)) : nullptr;
    CText* text = name ? name->Text() : nullptr;
    return text ? text->m_csText : gCString();
}

// Alpha is forced to opaque, so a patch colour of 0x00123456 comes back as 0xFF123456. A tile
// without a patch gives kDefaultTint.
CPixel CQK3PrefStyleEntry::TileColour(const CQK2Control* tile) const
{
    CWidget* root = tile ? tile->Root() : nullptr;
    auto* patch = root ? dynamic_cast<CCoWidget*>(root->FindByID(kTilePatch)) : nullptr;
    return patch ? CPixel(patch->GetClientColour().Value() | 0xFF000000u) : CPixel(kDefaultTint);
}

long CQK3PrefStyleEntry::PositionSwatchListContents(long redraw)
{
    if (!m_pSwatchList)
        return 0;
    // y is the running top of the next row. With two built-in tiles and one custom tile, each 20
    // high, the tiles go to 0 and 20, the separator to 40, the custom tile to 41, and the list
    // becomes 61 high. Without the custom tile the separator is hidden, takes no space, and the
    // height is 40.
    long y = 0;
    auto place = [&](const gCArray<CQK2Control*>& tiles)
    {
        for (long k = 0; k < tiles.GetSize(); ++k)
            if (CWidget* tile = tiles[k]->Root())
            {
                (void)tile->SetYPos(y, 0);
                y += tile->Height();
            }
    };
    place(m_aBuiltInTiles);
    CWidget* separator = m_pSwatchList->FindByID(kSeparator);
    const bool both = m_aBuiltInTiles.GetSize() > 0 && m_aCustomTiles.GetSize() > 0;
    if (separator)
    {
        (void)separator->SetVisibility(both ? 1 : 0, 0);
        if (both)
        {
            (void)separator->SetYPos(y, 0);
            y += 1;
        }
    }
    place(m_aCustomTiles);
    (void)m_pSwatchList->SetHeight(y, 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->ContentSizeChanged(0);
    if (redraw)
        Redraw();
    return 0;
}

// The root is fetched first because the control that knows it is deleted before it. The tile's
// array entry is not touched, so callers must drop it themselves.
void CQK3PrefStyleEntry::DestroyTile(CQK2Control* tile)
{
    CWidget* root = tile->Root();
    delete tile;
    if (!root)
        return;
    if (CWidget* parent = root->Parent())
        (void)parent->RemoveChild(root, 0);
    else
        delete root;
}

long CQK3PrefStyleEntry::ClearCustomSwatches(long redraw)
{
    // Clearing an already empty list does not count as a change.
    if (m_aCustomTiles.GetSize() > 0)
        m_fCustomTintsChanged = 1;
    for (long k = 0; k < m_aCustomTiles.GetSize(); ++k)
        DestroyTile(m_aCustomTiles[k]);
    m_aCustomTiles.RemoveAll();
    return PositionSwatchListContents(redraw);
}

long CQK3PrefStyleEntry::RemoveCustomSwatch(long uid, long redraw)
{
    long builtIn = 0;
    CQK2Control* tile = WidgetForSwatchByUID(uid, &builtIn);
    if (tile && !builtIn)
        for (long k = 0; k < m_aCustomTiles.GetSize(); ++k)
            if (m_aCustomTiles[k] == tile)
            {
                // The entry goes before the tile is destroyed, so the array does not keep a
                // dangling pointer. RemoveAt shifts the later entries, and the loop stops here.
                m_aCustomTiles.RemoveAt(k, 1);
                DestroyTile(tile);
                m_fCustomTintsChanged = 1;
                break;
            }
    return PositionSwatchListContents(redraw);
}

// A call with null adds nothing and just opens the prompt. The colour is taken in the call that
// brings the name, so it is whatever the tint button shows at that moment.
long CQK3PrefStyleEntry::AddCustomTint(const gCString* name)
{
    if (name)
    {
        if (!GetControl(kTintButton))
            return 0;
        CQK3SwatchInfo swatch(-1);
        swatch.m_csName = *name;
        swatch.m_pxColour = CPixel(ButtonColour(kTintButton).Value() | 0xFF000000u);
        if (AddSwatchWidget(&swatch, 0) == 0)
            m_fCustomTintsChanged = 1;
        return PositionSwatchListContents(1);
    }
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CQK3StringPromptSetup setup(int32_t(kNamePromptTitle), at, TableText(kNamePromptText),
                                CQK3StringPromptSetup::kAnyText, gCString(), -1, 0);
    (void)Execute(kCmdStringPrompt, At(&setup), this);
    return 0;
}
