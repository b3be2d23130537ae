#include "kelvapi/numerics/ramp_refinement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kelvapi/numerics/matrix.h"

namespace kelvapi {
namespace {

const Matrix::Rows kDisplayP3 = {{0.486571018, 0.265667629, 0.19821728},
                                 {0.228974597, 0.691738495, 0.079286908},
                                 {0.0, 0.045113381, 1.04394437}};

// 768 entries exactly, so that ASan reports any read past the blue table.
using Ramps = std::vector<uint16_t>;

// Every channel: entry k has high byte k and the given low byte.
Ramps IdentityLikeRamps(uint8_t lowByte = 0) {
    Ramps ramps(kRefinementRampRun);
    for (int ch = 0; ch < 3; ++ch) {
        for (int k = 0; k < kRefinementRampEntries; ++k) {
            ramps[ch * kRefinementRampEntries + k] = static_cast<uint16_t>((k << 8) | lowByte);
        }
    }
    return ramps;
}

MHC2Matrix RecordFrom(const Matrix& coefficients) {
    MHC2Matrix record;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) record.m[i][j] = static_cast<float>(coefficients(i, j));
        record.m[i][3] = 0.25f * static_cast<float>(i + 1) - 1.0f;  // the offset column, never touched
    }
    return record;
}

Matrix Diagonal(double a, double b, double c) { return Matrix({{a, 0, 0}, {0, b, 0}, {0, 0, c}}); }

// P * diag(gains) * P^-1: coefficients that scale linear panel RGB channel by
// channel, so the refinement's lookups land on known entries.
Matrix ChannelGains(double r, double g, double b) {
    const Matrix p(kDisplayP3);
    return Multiply(Multiply(p, Diagonal(r, g, b)), Inverse(p));
}

void ExpectCoefficientsNear(const MHC2Matrix& record, const Matrix& expected, double tolerance) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(record.m[i][j], expected(i, j), tolerance) << "element (" << i << ", " << j << ")";
        }
    }
}

void ExpectOffsetColumnKept(const MHC2Matrix& record) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(record.m[i][3], 0.25f * static_cast<float>(i + 1) - 1.0f);
}

TEST(RampRefinement, IdentityCoefficientsWithIdentityRampsStayIdentity) {
    // The identity's zero entries come back from P^-1 * P as tiny negative
    // values; they must be read as 0, not as an undefined power or index.
    const Ramps ramps = IdentityLikeRamps();
    MHC2Matrix record = RecordFrom(Diagonal(1, 1, 1));
    EXPECT_EQ(RefineCscMatrixWithRamp(&record, 5, ramps.data()), 0);
    ExpectCoefficientsNear(record, Diagonal(1, 1, 1), 1e-6);
    ExpectOffsetColumnKept(record);
}

// With coefficients P*diag(a)*P^-1 and ramps whose entry 0 has high byte 0,
// the panel shows channel ch at q = (high byte of the looked-up entry / 255)^2.2
// against the end value e = (entry 255 / 65280)^2.2, and the least-squares fit
// is exactly P * diag(q / e) * P^-1. Each channel's table is different, so
// reading the wrong table (green must start at 256, blue at 512) shows.
struct ClosedFormCase {
    const char* name;
    double gains[3];
    int lookedUp[3];  // entry of each channel's table the gain must hit
};

TEST(RampRefinement, MatchesTheClosedFormPerChannel) {
    Ramps ramps(kRefinementRampRun);
    for (int k = 0; k < kRefinementRampEntries; ++k) {
        ramps[0 * kRefinementRampEntries + k] = static_cast<uint16_t>((k << 8) | 0x11);
        ramps[1 * kRefinementRampEntries + k] = static_cast<uint16_t>(((k * 3 / 4) << 8) | 0x22);
        ramps[2 * kRefinementRampEntries + k] = static_cast<uint16_t>(((k / 2) << 8) | 0x33);
    }
    const auto code = [](double v) { return static_cast<int>(std::lround(255 * std::pow(v, 1 / 2.2))); };
    const ClosedFormCase cases[] = {
        {"identity", {1, 1, 1}, {255, 255, 255}},
        {"mid gains", {0.5, 0.3, 0.8}, {code(0.5), code(0.3), code(0.8)}},
        {"red past full scale reads entry 255", {1.6, 0.5, 0.5}, {255, code(0.5), code(0.5)}},
        {"blue past full scale stays inside the run", {0.5, 0.5, 3.0}, {code(0.5), code(0.5), 255}},
        {"negative green reads entry 0", {0.5, -0.2, 0.5}, {code(0.5), 0, code(0.5)}},
    };
    const Matrix p(kDisplayP3);
    for (const ClosedFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        double ratio[3];
        for (int ch = 0; ch < 3; ++ch) {
            const int high = ramps[ch * kRefinementRampEntries + c.lookedUp[ch]] >> 8;
            const double shown = std::pow(high / 255.0, 2.2);
            const double end = std::pow(ramps[ch * kRefinementRampEntries + 255] / 65280.0, 2.2);
            ratio[ch] = shown / end;
        }
        const Matrix expected = Multiply(Multiply(p, Diagonal(ratio[0], ratio[1], ratio[2])), Inverse(p));

        MHC2Matrix record = RecordFrom(ChannelGains(c.gains[0], c.gains[1], c.gains[2]));
        EXPECT_EQ(RefineCscMatrixWithRamp(&record, 5, ramps.data()), 0);
        ExpectCoefficientsNear(record, expected, 1e-5);
        ExpectOffsetColumnKept(record);
    }
}

TEST(RampRefinement, AllZeroCoefficientsStayZero) {
    Ramps ramps = IdentityLikeRamps(0xAB);  // entry 0 has high byte 0 in every channel
    MHC2Matrix record = RecordFrom(Matrix(3, 3, 0.0));
    EXPECT_EQ(RefineCscMatrixWithRamp(&record, 5, ramps.data()), 0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_EQ(record.m[i][j], 0.0f);
    }
    ExpectOffsetColumnKept(record);
}

TEST(RampRefinement, NanCoefficientsCountAsZero) {
    const Ramps ramps = IdentityLikeRamps();
    MHC2Matrix record = RecordFrom(Diagonal(1, 1, 1));
    record.m[0][0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(RefineCscMatrixWithRamp(&record, 5, ramps.data()), 0);
    // Every value of L is NaN, so every lookup reads entry 0 (high byte 0).
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_EQ(record.m[i][j], 0.0f);
    }
}

TEST(RampRefinement, OnlyHighBytesOfLookedUpEntriesCount) {
    const MHC2Matrix start = RecordFrom(ChannelGains(0.5, 0.3, 0.8));
    const Ramps plain = IdentityLikeRamps(0x00);
    Ramps noisy = IdentityLikeRamps(0xFF);
    for (int ch = 0; ch < 3; ++ch) noisy[ch * kRefinementRampEntries + 255] = plain[ch * kRefinementRampEntries + 255];

    MHC2Matrix fromPlain = start;
    MHC2Matrix fromNoisy = start;
    RefineCscMatrixWithRamp(&fromPlain, 5, plain.data());
    RefineCscMatrixWithRamp(&fromNoisy, 5, noisy.data());
    EXPECT_EQ(std::memcmp(&fromPlain, &fromNoisy, sizeof(MHC2Matrix)), 0);

    // The end values use all sixteen bits: 65535 instead of 65280 scales the
    // fit by (65280 / 65535)^2.2.
    Ramps fullEnds = plain;
    for (int ch = 0; ch < 3; ++ch) fullEnds[ch * kRefinementRampEntries + 255] = 0xFFFF;
    MHC2Matrix identity = RecordFrom(Diagonal(1, 1, 1));
    RefineCscMatrixWithRamp(&identity, 5, fullEnds.data());
    const double scale = std::pow(65280.0 / 65535.0, 2.2);
    ExpectCoefficientsNear(identity, Diagonal(scale, scale, scale), 1e-6);
}

TEST(RampRefinement, ZeroEndValueThrowsAndLeavesTheRecord) {
    for (int ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        Ramps ramps = IdentityLikeRamps();
        ramps[ch * kRefinementRampEntries + 255] = 0;
        MHC2Matrix record = RecordFrom(ChannelGains(0.5, 0.3, 0.8));
        const MHC2Matrix before = record;
        try {
            RefineCscMatrixWithRamp(&record, 5, ramps.data());
            ADD_FAILURE() << "no logic_error";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "Can't invert matrix  (determinant=0)");
        }
        EXPECT_EQ(std::memcmp(&record, &before, sizeof(MHC2Matrix)), 0);
    }
}

TEST(RampRefinement, NullArgumentsAreRefused) {
    const Ramps ramps = IdentityLikeRamps();
    MHC2Matrix record = RecordFrom(Diagonal(2, 2, 2));
    const MHC2Matrix before = record;
    EXPECT_EQ(RefineCscMatrixWithRamp(nullptr, 5, ramps.data()), -1);
    EXPECT_EQ(RefineCscMatrixWithRamp(&record, 5, nullptr), -1);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof(MHC2Matrix)), 0);
}

}  // namespace
}  // namespace kelvapi
