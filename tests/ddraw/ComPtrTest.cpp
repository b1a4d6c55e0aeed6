// The display objects' holder: every reference it takes is given back exactly once, and
// nothing it never took is given back.

#include "ddraw/ComPtr.h"
#include "ddraw/DDraw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

// Counts the calls; an object never ends here, so a release too many shows as a count.
class TCounted final : public IUnknown {
public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // The return value is the number of AddRef calls so far, not the references still held;
    // Release answers in the same way with its own count.
    ULONG AddRef() override { return ULONG(++AddRefs); }
    ULONG Release() override { return ULONG(++Releases); }
    // The reference an object starts with is not counted here. Once all holders have ended, a
    // balanced run therefore shows one more release than AddRefs, as in the copy case with 1 and
    // 2.
    int AddRefs = 0;
    int Releases = 0;
};

using THolder = TComPtr<TCounted>;

// A made object with the one reference its maker handed over.
THolder Made(TCounted& object) { return THolder::Adopt(&object); }

struct THolderCase {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores,
    // and must differ from case to case.
    std::string Name;
    std::function<void(TCounted& a, TCounted& b)> Run; // all holders end inside
    int AddRefsOfA = 0;
    int ReleasesOfA = 0;
    int ReleasesOfB = 0;
};

// GoogleTest finds this by the argument's type and prints the case by name; without it, a failure
// would show the raw bytes of the struct.
void PrintTo(const THolderCase& c, std::ostream* out) { *out << c.Name; }

class HolderReferences : public testing::TestWithParam<THolderCase> {};

TEST_P(HolderReferences, EachReferenceGoesBackOnce) {
    TCounted a, b;
    // The counts are read only after Run has returned, so the releases made by the holders'
    // destructors are included.
    GetParam().Run(a, b);
    EXPECT_EQ(a.AddRefs, GetParam().AddRefsOfA);
    EXPECT_EQ(a.Releases, GetParam().ReleasesOfA);
    EXPECT_EQ(b.Releases, GetParam().ReleasesOfB);
    // None of the cases shares b, so its AddRef count is fixed here instead of being a field of
    // the case.
    EXPECT_EQ(b.AddRefs, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, HolderReferences,
    testing::Values(THolderCase{"AdoptedEndsWithItsHolder",
                                [](TCounted& a, TCounted&) { THolder held = Made(a); }, 0, 1, 0},
                    THolderCase{"CopyAddsOne",
                                [](TCounted& a, TCounted&) {
                                    THolder held = Made(a);
                                    // The copy takes a reference of its own, and at the end of the
                                    // block both holders release: one AddRef, two releases.
                                    THolder copy = held;
                                    EXPECT_EQ(copy.Get(), &a);
                                },
                                1, 2, 0},
                    THolderCase{"MoveHandsTheOneOn",
                                [](TCounted& a, TCounted&) {
                                    THolder held = Made(a);
                                    // The pointer changes hands without an AddRef, and the emptied
                                    // holder has nothing to release at its end, so one release
                                    // remains.
                                    THolder moved = std::move(held);
                                    EXPECT_EQ(held, nullptr);
                                    EXPECT_EQ(moved.Get(), &a);
                                },
                                0, 1, 0},
                    THolderCase{"ResetTwiceReleasesOnce",
                                [](TCounted& a, TCounted&) {
                                    THolder held = Made(a);
                                    held.Reset();
                                    EXPECT_EQ(held, nullptr);
                                    // The first Reset cleared the pointer, so neither this call
                                    // nor the destructor releases again.
                                    held.Reset();
                                },
                                0, 1, 0},
                    THolderCase{"DetachReleasesNothing",
                                [](TCounted& a, TCounted&) {
                                    THolder held = Made(a);
                                    // Detach hands the raw pointer and its reference to the
                                    // caller, so no release is counted. Code that detaches a real
                                    // object takes over the duty to release it.
                                    EXPECT_EQ(held.Detach(), &a);
                                    EXPECT_EQ(held, nullptr);
                                },
                                0, 0, 0},
                    THolderCase{"OutParameterReleasesWhatWasHeld",
                                [](TCounted& a, TCounted& b) {
                                    THolder held = Made(b);
                                    // Taking the holder's address releases b at once and yields
                                    // the address of the inner pointer. What is then written
                                    // through it is adopted without an AddRef, hence 0 AddRefs and
                                    // 1 release for a.
                                    TCounted** out = &held;
                                    EXPECT_EQ(b.Releases, 1)
                                        << "given back before the call can overwrite it";
                                    *out = &a; // the call hands back a new reference
                                    EXPECT_EQ(held.Get(), &a);
                                },
                                0, 1, 1},
                    THolderCase{"AssignmentReleasesTheOldAndSharesTheNew",
                                [](TCounted& a, TCounted& b) {
                                    THolder first = Made(a);
                                    THolder second = Made(b);
                                    // The assignment adds a reference to a and drops the one on b.
                                    // Both holders then end with a, which gives 1 AddRef and 2
                                    // releases for a, and 1 release for b.
                                    second = first;
                                    EXPECT_EQ(b.Releases, 1);
                                    EXPECT_EQ(second.Get(), &a);
                                },
                                1, 2, 1},
                    THolderCase{"SelfAssignmentKeepsTheObject",
                                [](TCounted& a, TCounted&) {
                                    THolder held = Made(a);
                                    THolder& same = held;
                                    // Self-assignment is expected to take one reference and give
                                    // one back, so both counts stand at 1 here and the destructor
                                    // brings the releases to 2. An early return for the same
                                    // object would keep it alive too, but would show 0 and 1 and
                                    // fail this case.
                                    held = same;
                                    EXPECT_EQ(held.Get(), &a);
                                    EXPECT_EQ(a.AddRefs - a.Releases, 0)
                                        << "still exactly the adopted one";
                                },
                                1, 2, 0}),
    [](const testing::TestParamInfo<THolderCase>& param) { return param.param.Name; });

} // namespace
