/*
 * Fills a resource pane with one tile per gradient file and writes gradients handed to it into the
 * category shown. GetWidgetForObject builds a tile and draws its strip by reading the file.
 * Presses are sorted by control ID: tiles go to ChooseTile, and the import button goes to the UI
 * manager, whose result returns through ProcessResourcePaneData and ends in
 * ImportGradientFilesFromArray. The selected group decides both whether the import button is
 * active and where the new files land. Calls that report a code give 0 for success, so a nonzero
 * value in a condition is usually the failure branch.
 */
#include "CQK4GradientCollectionPane.h"

#include "CCoWidget.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManager.h"
#include "CTxWidget.h"
#include "GradientPaneSupport.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"

using CQKGradient = CGradientManager::CQKGradient;

CQK4GradientCollectionPane::CQK4GradientCollectionPane()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_nTilesPerRow = 1;
}

CQK4GradientCollectionPane::~CQK4GradientCollectionPane() = default;

CQK3ResourceCollection* CQK4GradientCollectionPane::Collection()
{
    // The manager is asked for at each call and not kept, so the result can be null at any time;
    // the callers here test it before use.
    CGradientManager* manager = gradientpanes::Manager();
    return manager ? manager->Collection() : nullptr;
}

// --- Set-up ---

long CQK4GradientCollectionPane::SetupFixedGroups()
{
    return AddFixedGroup(kFavouritesGroup, kFavouritesTitle);
}

long CQK4GradientCollectionPane::SetupCustomControls()
{
    (void)SetupPaneButtons({{kImportButtonID, 0}, {kMenuButtonID, kMenuButtonText}});
    // The result of SetupPaneButtons is dropped, so a failure there does not stop the pane.
    // LocalGroupSelected therefore tests the import button before it uses it.
    return 0;
}

// --- Groups ---

long CQK4GradientCollectionPane::TriggerGroupAdd()
{
    return RunAddCategoryCommand(kAddCategoryCommand);
}

// This only switches the button. ImportGradientFilesFromArray checks the group again for itself,
// because gradients reach it by message and not straight from the button.
long CQK4GradientCollectionPane::LocalGroupSelected(long group)
{
    // Gradients are imported into a category, never into the favourites.
    if (CQK2Control* button = GetControl(kImportButtonID))
        (void)button->SetActive(group == kFavouritesGroup ? 0 : 1, 1, 1);
    return 0;
}

// --- The tiles ---

CWidget* CQK4GradientCollectionPane::GetWidgetForObject(long, long index, CWidget* parent)
{
    CCoWidget* tile = CCoWidget::CreateFromRes(kTileID, nullptr, nullptr);
    if (!tile)
        return nullptr;
    // A nonzero result means the parent did not take the tile, so it is deleted here. Without a
    // parent the tile is returned loose to the caller.
    if (parent && parent->AddChild(tile, 0))
    {
        delete tile;
        return nullptr;
    }
    const auto discard = [&]() -> CWidget*
    {
        if (!parent || parent->RemoveChild(tile, 0))
            delete tile;
        return nullptr;
    };
    // The file may be null. The tile is then still returned, with a white background and with its
    // strip and label as the resource made them.
    gCFRef* file = PageObject(index);
    CQK3ResourceCollection* collection = Collection();
    CWidget* marker = tile->FindByID(uint32_t(kTileMarkerID));
    bool installed = false;
    if (auto* preview = dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kTilePreviewID)));
        preview && gradientpanes::Manager() && file)
    {
        gCFile stream;
        // A file that cannot be opened gives no tile at all, while one that opens but does not
        // read as a gradient still gets its tile and name.
        if (stream.Open(file, 1) || !stream.IsOpen())
            return discard();
        installed = collection && collection->IsInstalledItem(file);
        if (marker)
            (void)marker->SetVisibility(installed ? 1 : 0, 0);
        CQKGradient gradient;
        const long read = gradient.InitialiseFromQKGrad(&stream);
        (void)stream.Close(); // read only
        // A file that does not read keeps the strip as it is.
        if (read == 0 && preview->Width() > 0 && preview->Height() > 0)
        {
            CImage* image = preview->Image();
            // The strip is drawn at the widget's own size, so an image of another size is
            // replaced: a 64 by 20 image in a 200 by 20 widget gives way to a new 200 by 20 one.
            if (!image || image->GetWidth() != preview->Width() || image->GetHeight() != preview->Height())
            {
                auto* made = new CImage(int32_t(preview->Width()), int32_t(preview->Height()));
                // An image without pixels is never offered to the widget, and a refused one is
                // deleted here. Image() is asked again below because the widget may still hold its
                // old image, or none.
                if (!made->HasPixels() || preview->SetImage(made, 0, 0))
                    delete made;
                image = preview->Image();
            }
            bool drawn = false;
            if (image)
            {
                CImNav nav(image);
                drawn = gradient.RenderProxy(nav, 0, 1, 0) == 0;
            }
            if (drawn)
                (void)preview->AlphaChanged(0);
        }
    }
    const gCFRef* chosen = m_pModalObject;
    // The references are compared and not the addresses of the two objects, so another gCFRef for
    // the same file also marks the tile as chosen.
    const bool isChosen =
        file && chosen && chosen->IsValid() && chosen->Reference() == file->Reference();
    (void)tile->SetClientColour(isChosen ? ChosenTint(InterfaceColour()) : CPixel(0xFFFFFFFFu), 0);
    if (auto* label = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kTileLabelID))); label && file)
    {
        // The label moves right to clear the marker, with a gap of 2: a label at 24 beside a
        // marker 16 wide goes to 42.
        if (installed && marker)
            (void)label->SetXPos(long(CWidget::R(label->Positioner()->m_rX)) + long(marker->Width()) + 2, 0);
        (void)label->SetText(file->FileName(), 1, 0);
    }
    return tile;
}

// --- Presses ---

long CQK4GradientCollectionPane::HandleLocalButton(CQK2Control* control)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kTileID:
        return ChooseTile(control);
    case kImportButtonID:
        // Several gradients may come back, as msgGradientsChosen.
        if (auto* ui = dynamic_cast<CQK3UIManager*>(UIManager()))
            (void)ui->GetGradientFromDiskFile(this, 0); // failures are told to the painter
        return 0;
    case kMenuButtonID:
        return ShowPaneMenu(kMenuID);
    default:
        return 0;
    }
}

long CQK4GradientCollectionPane::HandleLocalRButton(CQK2Control* control)
{
    // The object's number is read from user data slot 0 of the control's root, so a control
    // without a root is ignored.
    if (control && control->ID() == kTileID && control->Root())
        (void)DoEditMenuForObject(long(control->Root()->GetUserData(0)));
    return 0;
}

// --- Importing ---

long CQK4GradientCollectionPane::ProcessResourcePaneData(uint32_t id, const void*, int64_t value, long)
{
    if (id != msgGradientsChosen)
        return 0;
    // The array's address travels in the value, not in the data pointer. The array and its
    // gradients are only read here and stay the sender's.
    const auto* gradients = reinterpret_cast<const gCArray<CQKGradient*>*>(intptr_t(value));
    if (gradients && gradients->GetSize() > 0)
        (void)ImportGradientFilesFromArray(gradients);
    return 0;
}

gCString CQK4GradientCollectionPane::SafeFileName(const gCString& name)
{
    gCString safe = gradientpanes::ShownName(name);
    // ':' too: folder references read it as a separator.
    for (const char16_t separator : {u'/', u'\\', u':', u'\0'})
        (void)safe.Replace(separator, u'-');
    // Tested after the replacement: "Sky/Dusk" becomes "Sky-Dusk" and "/x" becomes "-x", and both
    // are kept, while ".." or ".sky" falls back to the untitled text.
    if (safe.IsEmpty() || safe[0] == u'.')
        return swatches::TableText(kUntitledText);
    return safe;
}

long CQK4GradientCollectionPane::WriteGradientFile(const CQKGradient& gradient, gCFRef& file)
{
    gCFile stream;
    if (long r = stream.OpenToReplace(&file, 3))
        return r;
    if (long r = gradient.ExportToQKGrad(&stream))
    {
        (void)stream.Discard(); // the temporary file goes
        return r;
    }
    // Closing can still fail after a complete export, so its code is returned and the caller
    // counts the gradient as not imported.
    return stream.Close();
}

long CQK4GradientCollectionPane::ImportGradientFilesFromArray(const gCArray<CQKGradient*>* gradients)
{
    CQK3ResourceCollection* collection = Collection();
    if (!gradientpanes::Manager() || !collection || !gradients || gradients->GetSize() == 0 ||
        m_nSelectedGroup < kFirstCategoryGroup)
        return 0;
    CQK3ResourceCategory* category = collection->CategoryByUID(m_nSelectedGroup);
    gCFolderRef* folder = category ? category->CategorySynonym(1) : nullptr;
    if (!folder)
        return 0;
    const gCString extension = swatches::TableText(CGradientManager::kExtensionText);
    gCString failed;
    const auto fail = [&](const gCString& name)
    {
        if (!failed.IsEmpty())
            failed += u", ";
        failed += name;
    };
    for (long k = 0; k < gradients->GetSize(); ++k)
    {
        const CQKGradient* gradient = (*gradients)[k];
        if (!gradient)
            continue;
        const gCString name = SafeFileName(gradient->m_csName);
        gCFRef file;
        // A failure only adds the name to the list and the loop goes on, so one bad gradient does
        // not hold up the others.
        if (folder->GetFileRef(name + extension, file))
        {
            fail(name);
            continue;
        }
        // Codes 0 and 2 both let the write go ahead. The unique name is made just before each
        // write, so two gradients called "Sky" in one array do not collide: the first file is
        // already closed when the second asks for its name.
        const long unique = CQK3ResourceCategory::GenerateUniqueReference(file);
        if ((unique != 0 && unique != 2) || WriteGradientFile(*gradient, file) != 0)
            fail(name);
    }
    if (!failed.IsEmpty())
    {
        gCString message = swatches::TableText(kNotImportedText);
        message += u" ";
        message += failed;
        ReportError(kNotImportedCode, message);
    }
    (void)category->InitialiseCategoryContents(1);
    // The result is 0 even when some gradients failed, since ReportError has already named them.
    return 0;
}
