#pragma once
// What the collections of plain picture files share (custom colour pickers,
// patterns): adding a file the painter chooses to a category.
#include <cstdint>

class CQK3FileLocationManager;
class CQK3ResourceCategory;
class gCCmdTarget;
class gCFile;

namespace picturecategory
{
// The texts every failure is told with, under code 16.
constexpr uint32_t kAddFailedText = 0xB2D05EEA;
constexpr uint32_t kAddExistsText = 0xB2D05EEB;
constexpr uint32_t kNotAnImageText = 0xB2D05EEE;

// Asks for a file of the kind, checks it with `valid`, and copies it into
// the category's folder, never over a file of the same name; the sender
// then announces `added` with the category's uid. 0 also when the painter
// cancels or a failure has been told; 24 without a category.
long AddChosenFile(CQK3ResourceCategory* category, CQK3FileLocationManager* locations, long fileKind,
                   long (*valid)(gCFile*, CQK3ResourceCategory*), gCCmdTarget* sender, uint32_t added);
} // namespace picturecategory
