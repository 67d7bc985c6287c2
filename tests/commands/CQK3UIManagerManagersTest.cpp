// The interface's managers: each made by its library's maker, in a fixed
// order, the set-up ending at the first that cannot be made.
#include <array>
#include <memory>

#include "CommandTestSupport.h"

using namespace commandtest;

namespace
{
using Slot = CQK3UIManagerFace::ManagerSlot;
constexpr size_t kSlots = size_t(Slot::kCount);

// What each slot's maker does when the test runs it.
enum class EMaker
{
    kAbsent,
    kMakes,
    kFails
};

std::vector<size_t> g_aMade;
std::array<EMaker, kSlots> g_aPlan;

// One maker per slot: notes its slot, then makes a manager kept under the
// slot's number, or fails as a maker answering no manager does.
template <size_t S> long Maker(CQK3UIManagerFace& ui)
{
    g_aMade.push_back(S);
    if (g_aPlan[S] == EMaker::kFails)
        return 24;
    ui.AdoptManager(uint32_t(100 + S), std::make_unique<gCCmdTarget>());
    return 0;
}

template <size_t... S> void RegisterPlanned(std::index_sequence<S...>)
{
    // Registered last to first: the order of making is the slots', never
    // that of registration.
    constexpr std::array<CQK3UIManagerFace::ManagerMaker, kSlots> makers = {&Maker<S>...};
    for (size_t k = kSlots; k-- > 0;)
        if (g_aPlan[k] != EMaker::kAbsent)
            CQK3UIManagerFace::RegisterManagerMaker(Slot(k), makers[k]);
}

class CManagersTest : public CCommandTest
{
protected:
    CManagersTest() { CQK3UIManagerFace::ForgetMakers(); }
    ~CManagersTest() override { CQK3UIManagerFace::ForgetMakers(); }
};
} // namespace

TEST_F(CManagersTest, ManagersAreMadeInTheirOrderUpToTheFirstThatCannotBe)
{
    struct SRow
    {
        const char* what;
        std::vector<std::pair<Slot, EMaker>> plan; // every other slot makes
        long result;
        std::vector<size_t> made;  // slots run, in order
        std::vector<size_t> kept;  // slots whose manager is there after
    };
    const std::vector<size_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const SRow rows[] = {
        {"every maker there", {}, 0, all, all},
        {"the pod manager not made",
         {{Slot::kPods, EMaker::kFails}},
         24,
         {0, 1, 2, 3, 4, 5, 6},
         {0, 1, 2, 3, 4, 5}},
        {"no menu or pattern maker yet",
         {{Slot::kMenus, EMaker::kAbsent}, {Slot::kPatterns, EMaker::kAbsent}},
         0,
         {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"the first fails", {{Slot::kShortcuts, EMaker::kFails}}, 24, {0}, {}},
    };
    for (const SRow& row : rows)
    {
        CQK3UIManagerFace::ForgetMakers();
        g_aPlan.fill(EMaker::kMakes);
        for (const auto& [slot, maker] : row.plan)
            g_aPlan[size_t(slot)] = maker;
        RegisterPlanned(std::make_index_sequence<kSlots>());
        g_aMade.clear();
        CQK3UIManager ui;
        EXPECT_EQ(ui.MakeManagers(), row.result) << row.what;
        EXPECT_EQ(g_aMade, row.made) << row.what;
        std::vector<size_t> kept;
        for (size_t k = 0; k < kSlots; ++k)
            if (ui.Manager(uint32_t(100 + k)))
                kept.push_back(k);
        EXPECT_EQ(kept, row.kept) << row.what;
    }
}
