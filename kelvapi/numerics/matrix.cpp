/*
 * Fits one set of column vectors to another by least squares, building the fit from smaller steps.
 * LeastSquares forms the normal equations with Transpose and Multiply and hands the square part to
 * Inverse, which takes its values from Determinant and Coff. Nothing is shared between calls, and
 * LeastSquares has no shape checks of its own: the step that meets a bad shape throws.
 */
#include "kelvapi/numerics/matrix.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kelvapi {

namespace {
// Determinants of smaller magnitude count as zero; exactly this value is still
// accepted.
constexpr double kSingularThreshold = std::numeric_limits<double>::epsilon();  // 2^-52
static_assert(kSingularThreshold == 2.220446049250313e-16, "double machine epsilon");

Matrix Transpose(const Matrix& m) {
    Matrix t(m.ColumnCount(), m.RowCount(), 0.0);
    for (uint32_t i = 0; i < m.RowCount(); ++i) {
        for (uint32_t j = 0; j < m.ColumnCount(); ++j) t(j, i) = m(i, j);
    }
    return t;
}
}  // namespace

Matrix::Matrix(uint32_t rowCount, uint32_t columnCount, double fill)
    : rows_(rowCount, Row(columnCount, fill)), rowCount_(rowCount), columnCount_(columnCount) {}

Matrix::Matrix(const Rows& rows) {
    // The member defaults already describe 0x0, and front() on an empty list would be undefined.
    if (rows.empty()) return;
    const size_t width = rows.front().size();
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].size() != width) throw std::logic_error("Not a matrix");
    }
    rows_ = rows;
    rowCount_ = static_cast<uint32_t>(rows.size());
    columnCount_ = static_cast<uint32_t>(width);
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    if (a.ColumnCount() != b.RowCount()) throw std::logic_error("columns(A)!=rows(B)");
    if (a.RowCount() == 0) throw std::logic_error("Empty matrices");
    Matrix result(a.RowCount(), b.ColumnCount(), 0.0);
    for (uint32_t i = 0; i < result.RowCount(); ++i) {
        for (uint32_t j = 0; j < result.ColumnCount(); ++j) {
            double sum = 0.0;
            for (uint32_t k = 0; k < a.ColumnCount(); ++k) sum += a(i, k) * b(k, j);
            result(i, j) = sum;
        }
    }
    return result;
}

Matrix Coff(const Matrix& m, uint32_t row, uint32_t column) {
    if (m.RowCount() == 0) throw std::logic_error("Coff: the matrix is empty");
    // Without this check an index outside the matrix would write one row or
    // column too many into the minor.
    if (row >= m.RowCount() || column >= m.ColumnCount()) throw std::out_of_range("Coff: index outside the matrix");
    Matrix minor(m.RowCount() - 1, m.ColumnCount() - 1, 0.0);
    uint32_t target = 0;
    for (uint32_t i = 0; i < m.RowCount(); ++i) {
        if (i == row) continue;
        for (uint32_t j = 0; j < m.ColumnCount(); ++j) {
            if (j == column) continue;
            // Kept entries are numbered in row order, and the number splits into the minor's row
            // and column. Dropping row 0 and column 1 of a 3x3 makes m(2, 0) number 2, which lands
            // at (1, 0). For a one-column m no entry is kept, so the division by zero columns is
            // not reached.
            minor(target / minor.ColumnCount(), target % minor.ColumnCount()) = m(i, j);
            ++target;
        }
    }
    return minor;
}

double Determinant(const Matrix& m) {
    if (m.RowCount() != m.ColumnCount()) {
        throw std::logic_error("Can't compute the determinant of a non square matrix");
    }
    if (m.RowCount() == 0) throw std::logic_error("Empty matrix");
    // Ends the recursion; one step further the minor would be 0x0 and throw.
    if (m.RowCount() == 1) return m(0, 0);
    double sum = 0.0;
    double sign = 1.0;
    for (uint32_t i = 0; i < m.RowCount(); ++i) {
        const double minor = Determinant(Coff(m, i, 0));
        // For rows {1, 2} and {3, 4} the terms are 4 * 1 and 2 * -3, giving -2.
        sum += minor * (sign * m(i, 0));
        sign = -sign;
    }
    return sum;
}

Matrix Inverse(const Matrix& m) {
    const double determinant = Determinant(m);
    // The limit is absolute, not relative to the entries: a 3x3 diagonal of 1e-6 has determinant
    // 1e-18 and is refused.
    if (std::fabs(determinant) < kSingularThreshold) {
        throw std::logic_error("Can't invert matrix  (determinant=0)");
    }
    Matrix inverse(m.RowCount(), m.ColumnCount(), 0.0);
    for (uint32_t i = 0; i < m.RowCount(); ++i) {
        for (uint32_t j = 0; j < m.ColumnCount(); ++j) {
            const double minor = Determinant(Coff(m, i, j));
            const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
            // Adjugate: the cofactor of (i, j) goes to (j, i).
            inverse(j, i) = (sign * minor) / determinant;
        }
    }
    return inverse;
}

Matrix LeastSquares(Matrix y, Matrix x) {
    const Matrix xt = Transpose(x);
    // Square whatever the number of samples: a 3x4 x gives 3x3. Linearly dependent rows in x make
    // it singular, and Inverse then normally throws.
    const Matrix normal = Multiply(x, xt);
    const Matrix normalInverse = Inverse(normal);
    const Matrix projected = Multiply(y, xt);
    return Multiply(projected, normalInverse);
}

}  // namespace kelvapi
