#include "tools/kelvctl/colour/cie_observer.h"

#include "colorimetry/cie1931_observer.h"

namespace kelvctl {

namespace {
constexpr int kStepNm = 5;
}  // namespace

// The shared 1 nm table, taken every 5 nm: fine enough for a drawn locus.
std::vector<ObserverSample> Cie1931Observer() {
    using kelvapi::colour3::kCie1931FirstNm;
    using kelvapi::colour3::kCie1931Observer;
    using kelvapi::colour3::kCie1931Samples;
    std::vector<ObserverSample> samples;
    for (int i = 0; i < kCie1931Samples; i += kStepNm)
        samples.push_back({kCie1931FirstNm + i, kCie1931Observer[i][0], kCie1931Observer[i][1], kCie1931Observer[i][2]});
    return samples;
}

std::vector<SpectralPoint> SpectralLocus(int fromNm, int toNm) {
    std::vector<SpectralPoint> locus;
    for (const ObserverSample& s : Cie1931Observer()) {
        const double sum = s.x + s.y + s.z;
        if (s.nm < fromNm || s.nm > toNm || !(sum > 0)) continue;
        locus.push_back({s.nm, {s.x / sum, s.y / sum}});
    }
    return locus;
}

}  // namespace kelvctl
