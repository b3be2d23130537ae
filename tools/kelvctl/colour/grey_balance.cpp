#include "tools/kelvctl/colour/grey_balance.h"

namespace kelvctl {

GreyBalance GreyBalanceOf(const Xyz& grey, const Chromaticity& targetWhite, double whiteLuminance) {
    Vec3 reference = XyzFromChromaticity(targetWhite);
    for (double& component : reference) component *= whiteLuminance;
    GreyBalance balance;
    balance.lab = kelvapi::colour3::LabFromXyz({grey.X, grey.Y, grey.Z}, reference);
    balance.deltaE2000 = kelvapi::colour3::DeltaE2000(balance.lab, {balance.lab.L, 0.0, 0.0});
    return balance;
}

}  // namespace kelvctl
