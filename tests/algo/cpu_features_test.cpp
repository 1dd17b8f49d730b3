#include "algo/cpu_features.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

CpuFeatures All() {
    CpuFeatures f;
    f.sse2 = f.ssse3 = f.sse41 = f.pclmul = f.avx = f.avx2 = f.bmi1 = f.bmi2 = f.shani = f.avx512 =
        f.vpclmul = true;
    return f;
}

TEST(CpuFeatures, TheTestSwitchTurnsFeaturesOffWithWhatDependsOnThem) {
    const CpuFeatures none = ApplyFeatureMask(All(), "portable");
    EXPECT_FALSE(none.sse2 || none.ssse3 || none.sse41 || none.pclmul || none.avx || none.avx2 ||
                 none.bmi1 || none.bmi2 || none.shani || none.avx512 || none.vpclmul);

    const CpuFeatures some = ApplyFeatureMask(All(), "-shani,-vpclmul");
    EXPECT_FALSE(some.shani);
    EXPECT_FALSE(some.vpclmul);
    EXPECT_TRUE(some.pclmul && some.avx2 && some.avx512);

    const CpuFeatures noAvx = ApplyFeatureMask(All(), "-avx");
    EXPECT_FALSE(noAvx.avx2 || noAvx.avx512 || noAvx.vpclmul) << "wide kernels need the AVX state";
    EXPECT_TRUE(noAvx.pclmul && noAvx.shani);

    const CpuFeatures unchanged = ApplyFeatureMask(All(), "nonsense,,-unknown");
    EXPECT_TRUE(unchanged.shani && unchanged.vpclmul);
}

TEST(CpuFeatures, DetectionNeverClaimsWhatItsPrerequisitesLack) {
    const CpuFeatures& f = GetCpuFeatures();
    EXPECT_TRUE(!f.avx512 || f.avx2);
    EXPECT_TRUE(!f.vpclmul || (f.pclmul && f.avx2));
    EXPECT_TRUE(!f.shani || f.sse41);
}

}  // namespace
}  // namespace velquist
