#pragma once
#include <cstdint>
#include <memory>

#include "CQK3UIBaseObject.h"
#include "CQK4PatternManagerFace.h"

class CQK3FileLocationManager;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class gCFile;

// The patterns: plain picture files kept as a collection of category
// folders under the shipped pattern folder and the user's own. The manager
// finds them, copies a picture the user chooses into a category and writes
// the collection's state with the settings. CQK4PatternPane shows them;
// the pattern pickers hand a chosen one to the paper and the fill tool.
//
// Interface thread only.
class CQK4PatternManager : public CQK3UIBaseObject, public CQK4PatternManagerFace
{
public:
    static constexpr long kFileKind = 0xFF00411C;
    static constexpr int32_t kCollectionPersistencyID = int32_t(0xFF003706u);
    // To the interface, value a category's unique id: patterns were added
    // to it.
    static constexpr uint32_t kPatternsAdded = 0xFF001142;
    // The failures told to the user.
    static constexpr uint32_t kAddFailedText = 0xB2D05EEA;
    static constexpr uint32_t kAddExistsText = 0xB2D05EEB;
    static constexpr uint32_t kNotAnImageText = 0xB2D05EEE;

    CQK4PatternManager();
    ~CQK4PatternManager() override;

    // The collection of pattern files: 0; 24 when it cannot be made, or the
    // folder look-up's or the collection's failure (no collection then).
    [[nodiscard]] long SetupManager();
    // The collection's validity test: 1 for a file holding a picture the
    // image readers recognise, else 0.
    static long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);
    // Asks for a picture and copies it into the category's user folder,
    // never over a file of the same name. 24 without a collection or such a
    // category; else 0, failures told to the user.
    long AddPattern(long categoryUID);

    // --- The face ---
    long RescanPatterns() override;

    CQK3ResourceCollection* Collection() const { return m_pCollection.get(); }
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // The file kinds' manager whose open dialog offers the pictures: the
    // application's unless one is given here (not owned).
    void SetFileLocations(CQK3FileLocationManager* locations) { m_pLocations = locations; }

private:
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
    CQK3FileLocationManager* m_pLocations = nullptr;
};
