#pragma once

class CPSFilter;
class CPSFilterPluginManagerFace;
struct CPluginFilterStartInfo;

// Runs a filter on the layer the start record names, through the layer
// side the manager relays to: the layer is prepared (0xFF0010D7), the
// filter runs, and the result is applied or the layer restored (0xFF0010D9).
// The system cursor shows for the run. Answers 0 when applied or when the
// layer side refused the layer (it reports that itself), 4 when cancelled,
// 1 when the plug-in raised an exception, or the run's failure code; the
// layer is restored whenever the run did not complete.
[[nodiscard]] long RunPluginFilterOnLayer(CPSFilter& filter, const CPluginFilterStartInfo& start, long repeat,
                                          CPSFilterPluginManagerFace& manager);
