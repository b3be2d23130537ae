// A panel description: the XYZ of the panel's red, green and blue primaries
// and of its white, read from a small JSON file (see examples/panels/).
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace kelvctl {

struct Xyz {
    double X = 0.0, Y = 0.0, Z = 0.0;
};

struct Panel {
    std::string name;
    Xyz red, green, blue, white;
    std::optional<double> luminance;  // white luminance in cd/m2
    std::optional<double> gamma;      // panel response; the sRGB curve when absent

    // The twelve doubles in the order the records carry them: red X, Y, Z,
    // green X, Y, Z, blue X, Y, Z, white X, Y, Z.
    std::array<double, 12> ToArray() const;
};

// An unreadable or malformed input file; the message names the file, and the
// field and line where there is one.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A panel's default name: the file name of its source without the folder
// and the extension.
std::string NameFromFileName(const std::string& source);

// Parses a panel description; sourceName is used in messages only.
Panel ParsePanel(const std::string& text, const std::string& sourceName);
Panel LoadPanel(const std::string& path);

// The whole file, or InputError.
std::string ReadWholeFile(const std::string& path);

}  // namespace kelvctl
