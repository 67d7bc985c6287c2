// Tier 1's tool commands: the tool in hand, its reset, steps of its size and
// pressure, and the pane of its settings.
#include <algorithm>
#include <cstdint>

#include "CQK3CommandRecords.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CommandIds.h"
#include "MessageIds.h"

using namespace tiercommands;

namespace
{
constexpr uint32_t kResetCurrentTool = 0xB2DFA06D;
constexpr uint32_t kToolSizeUp1 = 0xB2DFA085;
constexpr uint32_t kToolSizeUp10 = 0xB2DFA086;
constexpr uint32_t kToolSizeDown1 = 0xB2DFA087;
constexpr uint32_t kToolSizeDown10 = 0xB2DFA088;
constexpr uint32_t kToolPressureUp1 = 0xB2DFA089;
constexpr uint32_t kToolPressureUp10 = 0xB2DFA08A;
constexpr uint32_t kToolPressureDown1 = 0xB2DFA08B;
constexpr uint32_t kToolPressureDown10 = 0xB2DFA08C;
constexpr uint32_t kToggleSettingsPanel = 0xB2DFA0B2;
constexpr long kSettingsPanel = 150200;

// The largest size the steps reach.
constexpr float kLargestSize = 5.0f;

template <uint32_t Command> long SelectTool(CQK3UIManager& ui, int64_t, gCCmdTarget* target)
{
    return ui.ExecuteTier2Command(cidToolSelect, CQK3UIManager::GetToolIDFromToolCommand(Command),
                                  target);
}

// Steps are in hundredths, so that the table stays constant.
template <int Hundredths> long StepToolSize(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    float size = -1.0f;
    (void)ui.GetBackboneData(msgToolSize, &ui, AddressOf(&size)); // no tool: -1 stays
    // Kept within what the steps may reach both ways: a size nobody
    // answered is no reason to send a negative one.
    size = std::clamp(size + float(Hundredths) / 100.0f, 0.0f, kLargestSize);
    return ui.ExecuteTier2Command(cidSetSpecificToolSize, AddressOf(&size), &ui);
}

template <int Hundredths> long StepToolPressure(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    SToolSettingRecord setting;
    setting.m_nSettingID = kPressureSetting;
    setting.m_rValue = 0.0f;
    (void)ui.GetBackboneData(msgToolProperty, &ui, AddressOf(&setting)); // no tool: 0 stays
    float pressure = std::clamp(setting.m_rValue + float(Hundredths) / 100.0f, 0.0f, 1.0f);
    return ui.ExecuteTier2Command(cidSetSpecificToolPressure, AddressOf(&pressure), &ui);
}

// Rotate and Scale: turning and scaling belong to the transform of a
// layer, so these two choose no tool.
long Nothing(CQK3UIManager&, int64_t, gCCmdTarget*)
{
    return 0;
}
} // namespace

CQK3UIManager::STierTable CQK3UIManager::Tier1ToolCommands()
{
    static constexpr STierHandler kRows[] = {
        {kResetCurrentTool,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget*)
         {
             (void)ui.SetBackboneData(msgResetTool, &ui, 0);
             (void)ui.SetBackboneData(msgToolSettingsChanged, nullptr, 0); // the panes show it
             ui.Script(kResetCurrentTool);
             return 0L;
         }},
        {0xB2DFA06E, &SelectTool<0xB2DFA06E>}, // "Oil Brush"
        {0xB2DFA06F, &SelectTool<0xB2DFA06F>}, // "Pencil"
        {0xB2DFA070, &SelectTool<0xB2DFA070>}, // "Knife"
        {0xB2DFA071, &SelectTool<0xB2DFA071>}, // "Airbrush"
        {0xB2DFA072, &SelectTool<0xB2DFA072>}, // "Roller"
        {0xB2DFA073, &SelectTool<0xB2DFA073>}, // "Glitter"
        {0xB2DFA074, &SelectTool<0xB2DFA074>}, // "Pastel"
        {0xB2DFA075, &SelectTool<0xB2DFA075>}, // "Pen"
        {0xB2DFA076, &SelectTool<0xB2DFA076>}, // "Tube"
        {0xB2DFA077, &SelectTool<0xB2DFA077>}, // "Chalk"
        {0xB2DFA078, &SelectTool<0xB2DFA078>}, // "Eraser"
        {0xB2DFA079, &SelectTool<0xB2DFA079>}, // "Text"
        {0xB2DFA07A, &SelectTool<0xB2DFA07A>}, // "Sticker Spray"
        {0xB2DFA07B, &SelectTool<0xB2DFA07B>}, // "Fill"
        {0xB2DFA07C, &SelectTool<0xB2DFA07C>}, // "Gloop Pen"
        {0xB2DFA07D, &SelectTool<0xB2DFA07D>}, // "Watercolor"
        {0xB2DFA07E, &SelectTool<0xB2DFA07E>}, // "Ink Pen"
        {0xB2DFA07F, &SelectTool<0xB2DFA07F>}, // "Move"
        {cidRotate, &Nothing},
        {cidScale, &Nothing},
        {0xB2DFA082, &SelectTool<0xB2DFA082>}, // "Selection"
        {0xB2DFA083, &SelectTool<0xB2DFA083>}, // "Sampler"
        {0xB2DFA084, &SelectTool<0xB2DFA084>}, // "Cloner"
        {kToolSizeUp1, &StepToolSize<1>},
        {kToolSizeUp10, &StepToolSize<10>},
        {kToolSizeDown1, &StepToolSize<-1>},
        {kToolSizeDown10, &StepToolSize<-10>},
        {kToolPressureUp1, &StepToolPressure<1>},
        {kToolPressureUp10, &StepToolPressure<10>},
        {kToolPressureDown1, &StepToolPressure<-1>},
        {kToolPressureDown10, &StepToolPressure<-10>},
        {kToggleSettingsPanel,
         [](CQK3UIManager& ui, int64_t, gCCmdTarget* target)
         {
             // A panel that cannot be made or shown is told to the user by
             // ShowPanel; the command has done its part.
             (void)ui.ShowPanel(kSettingsPanel, 0, target, 1, 1, nullptr);
             return 0L;
         }},
    };
    return {kRows, std::size(kRows)};
}
