#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

class CLayer;

// Writes a painting of one paint layer, width × height, under the name, as
// the program's own saver writes one; `paint` lays the layer's cells first.
// Fails the running test when it cannot.
void SaveOneLayerPainting(const std::filesystem::path& file, const char16_t* name, int32_t width, int32_t height,
                          const std::function<void(CLayer&)>& paint);
