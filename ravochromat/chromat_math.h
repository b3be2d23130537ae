// The little 3x3 linear algebra the colour kernel needs.
#pragma once

namespace ravochromat {

struct Vec3 {
    double v[3];
};

struct Mat3 {
    double m[3][3];  // row-major
};

Mat3 Multiply(const Mat3& a, const Mat3& b);
Vec3 Multiply(const Mat3& a, const Vec3& x);
double Determinant(const Mat3& a);

// True when |det| is tiny against the product of the row lengths (the
// largest the determinant can be), so the test does not depend on scale.
bool IsNearlySingular(const Mat3& a);

// The inverse; the caller has checked IsNearlySingular first.
Mat3 Inverse(const Mat3& a);

bool AllFinite(const Mat3& a);
bool AllFinite(const Vec3& x);

}  // namespace ravochromat
