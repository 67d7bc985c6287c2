// The keyboard shortcuts pane's cost a painter waits on: every showing
// copies the shortcut table and builds a row for each of the three hundred
// commands from the shipped resources (budget 100 ms, the wait a click on
// the menu item may take); and the edit of one shortcut, which brings its
// row's blocks in line and restacks the list below it (budget 16 ms, a
// frame).
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "CQK3KeyboardShortcutsPane.h"
#include "CQK3ShortcutManager.h"
#include "CRecordingModule.h"

namespace
{
constexpr long kUndo = 0xB2DFA09C;

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        m_fReady = false;
        gCFile strings;
        if (!benchpane::Open(std::string(PIGMORA_BUILT_RESOURCES) + "/Languages/EN/Commands.gsf", strings) ||
            names.GetFromRes(&strings))
            return;
        (void)strings.Close();
        for (uint32_t id = CQK3KeyboardShortcutsPane::kFirstListed; id <= CQK3KeyboardShortcutsPane::kLastListed; ++id)
        {
            const gCString name = names.GetString(id, 0);
            if (name.GetLength() > 0 && name[0] != u'%')
                ui.m_aCommandNames[long(id)] = name;
        }
        // A table of a shortcut or two for every tenth command.
        gCArray<CShortcutKeyData*> table;
        for (uint32_t id = CQK3KeyboardShortcutsPane::kFirstListed, k = 0; id <= CQK3KeyboardShortcutsPane::kLastListed;
             id += 10, ++k)
            for (uint32_t n = 0; n < 1 + k % 2; ++n)
            {
                auto* record = new CShortcutKeyData;
                record->SetKeyCode('A' + k % 26);
                record->m_nCommandID = id;
                record->m_fCommand = 1;
                record->m_fShift = int32_t(n);
                (void)table.Add(record);
            }
        auto manager = std::make_unique<CQK3ShortcutManager>(&ui);
        (void)manager->ReplaceShortcuts(&table);
        for (long k = 0; k < table.GetSize(); ++k)
            delete table[k];
        ui.AdoptManager(CQK3ShortcutManager::kManagerKey, std::move(manager));
        m_fReady = true;
    }
    std::unique_ptr<CQK3KeyboardShortcutsPane> Build() { return BuildShown<CQK3KeyboardShortcutsPane>(&owner); }
    gCStringTable names;
    CRecordingModule owner;
};

void BuildAndPrepare(benchmark::State& state)
{
    SScene scene;
    std::unique_ptr<CQK3KeyboardShortcutsPane> first = scene.m_fReady ? scene.Build() : nullptr;
    if (!first || first->RowCount() < 200)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    first.reset();
    for (auto _ : state)
    {
        std::unique_ptr<CQK3KeyboardShortcutsPane> pane = scene.Build();
        benchmark::DoNotOptimize(pane.get());
    }
    BenchSupport::ReportBudgetShare(state, 0.1);
}
BENCHMARK(BuildAndPrepare)->Unit(benchmark::kMillisecond);

void AddAndRemoveAShortcut(benchmark::State& state)
{
    SScene scene;
    std::unique_ptr<CQK3KeyboardShortcutsPane> pane = scene.m_fReady ? scene.Build() : nullptr;
    if (!pane || !pane->GetWidgetForCommandID(kUndo))
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    CShortcutKeyData key;
    key.SetKeyCode(0xFFFFFF10); // F9: no other command has it
    key.m_nCommandID = uint32_t(kUndo);
    for (auto _ : state)
    {
        (void)pane->SetShortcutKey(kUndo, &key, nullptr);
        benchmark::DoNotOptimize(pane->RemoveShortcut(kUndo, pane->GetMatchingShortcut(&key), 1));
    }
    BenchSupport::ReportBudgetShare(state, 0.016);
}
BENCHMARK(AddAndRemoveAShortcut)->Unit(benchmark::kMicrosecond);
} // namespace
