#include "kelvapi/common/engine_block.h"

#include <cstring>
#include <memory>

#include "kelvapi/common/log.h"
#include "kelvapi/common/records.h"

namespace kelvapi {

namespace {
constexpr double kRdLevels = 5.0;
constexpr double kIndexPerInterval = 0.25;
}  // namespace

EngineBlock* BuildEngineBlock(EngineBlock* destination, const ColorSettings* settings) {
    LogF("UIGain: %f\n", settings->UIGain);

    // Built apart and copied in whole, so the destination never holds a
    // half-built block.
    auto block = std::make_unique<EngineBlock>();
    std::memset(block.get(), 0, sizeof(EngineBlock));
    std::memcpy(block->panelXYZ, settings->panelXYZ, sizeof(block->panelXYZ));
    std::memcpy(block->inputRamp, settings->inputRamp, sizeof(block->inputRamp));
    block->engineFlag = settings->engineFlag;
    block->engineWord = settings->engineWord;
    block->engineValue2 = settings->engineValue2;
    block->engineValue1 = settings->engineValue1;
    block->VendorCode = settings->vendorCodeIn;
    block->lutDcModeScale = settings->lutDcModeScale;
    block->RDLevels = kRdLevels;
    block->Interval = settings->UIGain;
    block->index = settings->UIGain * kIndexPerInterval;

    LogF("lutDcModeScale: %f\n", block->lutDcModeScale);
    LogF("Interval: %f\n", block->Interval);
    LogF("RDLevels: %f\n", block->RDLevels);
    LogF("index: %f\n", block->index);

    std::memcpy(destination, block.get(), sizeof(EngineBlock));
    return destination;
}

}  // namespace kelvapi
