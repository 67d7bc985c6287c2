#pragma once
#include <cstdint>
#include <memory>

#include "CQK3CustomPickerManagerFace.h"
#include "CQK3UIBaseObject.h"

class CQK3FileLocationManager;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class gCFRef;
class gCFile;

// The custom colour pickers: pictures the user picks colours from instead
// of a colour wheel, kept as a collection of image files in category
// folders under the shipped folder and the user's own. The manager finds
// them, copies a picture the user chooses into a category, and hands a
// chosen picture to the colour pod's picker. The pane that shows them is
// CQK3CustomPickerPane.
//
// Interface thread only.
class CQK3CustomPickerManager : public CQK3UIBaseObject, public CQK3CustomPickerManagerFace
{
public:
    static constexpr long kFileKind = 0xFF004107;
    static constexpr int32_t kCollectionPersistencyID = int32_t(0xFF003705u);
    // To the interface, data the manager (or whoever wrote the pictures),
    // value a category's unique id or -1 for any: pictures were added to a
    // category. The swatch manager tells its files under the same number.
    static constexpr uint32_t kPicturesAdded = 0xFF001142;
    // The command that hands a picture to the pod's picker.
    static constexpr long kActivateFromImage = long(0xB2DFA1A2);
    // The failures told to the user.
    static constexpr uint32_t kAddFailedText = 0xB2D05EEA;
    static constexpr uint32_t kAddExistsText = 0xB2D05EEB;
    static constexpr uint32_t kNotActivatedText = 0xB2D05EEC;
    static constexpr uint32_t kNotAnImageText = 0xB2D05EEE;

    CQK3CustomPickerManager();
    ~CQK3CustomPickerManager() override;

    // The collection of picture files: 0; 24 when it cannot be made, or the
    // folder look-up's or the collection's failure (no collection then).
    [[nodiscard]] long SetupManager();
    // The collection's validity test: 1 for a file that holds a picture the
    // image readers recognise, else 0.
    static long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);
    // Makes the picture in the file the pod's custom picker. A file that is
    // gone has the collection scanned again instead; failures are told to
    // the user. 0.
    long ActivatePicker(gCFRef* file);
    // Asks for a picture and copies it into the category's user folder,
    // never over a file of the same name. 24 without a collection or such a
    // category; else 0, failures told to the user.
    long AddCustomPicker(long categoryUID);

    // --- The face ---
    long RescanPickers() override;
    CQK3ResourceCollection* Collection() override { return m_pCollection.get(); }

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // The file kinds' manager whose open dialog offers the pictures: the
    // application's unless one is given here (not owned).
    void SetFileLocations(CQK3FileLocationManager* locations) { m_pLocations = locations; }

private:
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
    CQK3FileLocationManager* m_pLocations = nullptr;
};
