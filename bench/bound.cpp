#include "bound.h"

#include "plain_copy.h"

namespace kelvbench {

BoundParts PartsOf(const CallCase& c) {
    BoundParts parts;
    switch (c.kind) {
        case CallKind::RampNoGamut:
            parts.hasArea = true;
            parts.area = AreaOfVendor(VendorLabel(c.vendor));
            break;
        case CallKind::RampGamut:
            // The description and the MHC2 tag: two edits of the profile.
            parts.hasArea = true;
            parts.area = AreaOfVendor(VendorLabel(c.vendor));
            parts.gamutMatrix = true;
            parts.edits = 2;
            break;
        case CallKind::Factory:
            parts.hasArea = true;
            parts.area = ResultArea::Ramp16;
            break;
        case CallKind::CreateGamutMapping:
            parts.gamutMatrix = true;
            parts.edits = 1;
            break;
        case CallKind::CheckIcmHeader: break;  // the header read is in the floor
    }
    return parts;
}

bool RunBound(BenchContext& context, FloorCall& floor, const CallCase& c) {
    const BoundParts parts = PartsOf(c);
    floor.Run(c.floor, context.PathOf(c));
    volatile double sink = 0.0;
    if (parts.hasArea) sink = sink + ComputeLeastMaths(parts.area, kBenchPanelXyz, kBenchKelvin);
    if (parts.gamutMatrix) sink = sink + ComputeGamutMatrix(kBenchPanelXyz);
    bool ok = true;
    if (parts.edits > 0) {
        const ProfileSample& p = context.profiles()[static_cast<std::size_t>(c.profile)];
        for (int i = 0; i < parts.edits; ++i) ok = LeastProfileEdit(p.work, p.hasProfileId) && ok;
    }
    return ok;
}

}  // namespace kelvbench
