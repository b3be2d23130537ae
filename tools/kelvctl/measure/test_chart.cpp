#include "tools/kelvctl/measure/test_chart.h"

#include <array>
#include <cstdio>

namespace kelvctl {

namespace {
std::string Level(double percent) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", percent);
    return text;
}
}  // namespace

std::vector<double> ChartGreyLevels(int greys) {
    std::vector<double> levels;
    for (int i = 1; i <= greys; ++i) levels.push_back(double(i) / (greys + 1));
    return levels;
}

CgatsTable VerificationChart(const ChartRequest& request) {
    CgatsTable table;
    table.identifier = "CTI1";
    table.keywords = {{"DESCRIPTOR", "Argyll Calibration Target chart information 1"},
                      {"ORIGINATOR", "kelvctl chart"},
                      {"CREATED", request.created},
                      {"COLOR_REP", "RGB"},
                      {"WHITE_COLOR_PATCHES", "1"},
                      {"BLACK_COLOR_PATCHES", "1"},
                      {"COMP_GREY_STEPS", std::to_string(request.greys + 2)}};
    table.fields = {"SAMPLE_ID", "RGB_R", "RGB_G", "RGB_B"};
    std::vector<std::array<double, 3>> patches = {{100, 100, 100}, {0, 0, 0}};
    for (double level : ChartGreyLevels(request.greys)) patches.push_back({100 * level, 100 * level, 100 * level});
    if (request.primaries) {
        patches.push_back({100, 0, 0});
        patches.push_back({0, 100, 0});
        patches.push_back({0, 0, 100});
    }
    for (std::size_t i = 0; i < patches.size(); ++i)
        table.rows.push_back({std::to_string(i + 1), Level(patches[i][0]), Level(patches[i][1]), Level(patches[i][2])});
    return table;
}

}  // namespace kelvctl
