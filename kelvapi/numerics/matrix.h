// A small dense matrix of doubles: just the operations the refinement of the
// conversion matrix needs (product, minor, determinant, inverse, least-squares
// fit). The sizes in use are 3x3 and 3x4, so everything is written plainly:
// the determinant is a recursive cofactor expansion, the inverse the adjugate
// over the determinant, and every result a fresh matrix.
//
// Failures raise std::logic_error with fixed messages; operands are never
// changed.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvapi {

class Matrix {
public:
    using Row = std::vector<double>;
    using Rows = std::vector<Row>;

    // 0x0.
    Matrix() = default;
    // rowCount x columnCount, every entry set to fill.
    Matrix(uint32_t rowCount, uint32_t columnCount, double fill);
    // The given rows; throws "Not a matrix" when a row's length differs from
    // the first row's. No rows give 0x0, one empty row 1x0.
    explicit Matrix(const Rows& rows);

    uint32_t RowCount() const { return rowCount_; }
    uint32_t ColumnCount() const { return columnCount_; }
    const Rows& Data() const { return rows_; }

    // Unchecked element access; callers stay within RowCount x ColumnCount.
    double& operator()(uint32_t row, uint32_t column) { return rows_[row][column]; }
    double operator()(uint32_t row, uint32_t column) const { return rows_[row][column]; }

private:
    Rows rows_;
    uint32_t rowCount_ = 0;
    uint32_t columnCount_ = 0;
};

// a * b. Throws "columns(A)!=rows(B)" when the inner sizes differ (tested
// first), "Empty matrices" when a has no rows.
Matrix Multiply(const Matrix& a, const Matrix& b);

// The minor of m without the given row and column. Throws "Coff: the matrix is
// empty" when m has no rows, std::out_of_range (a logic_error) when the row or
// column lies outside m.
Matrix Coff(const Matrix& m, uint32_t row, uint32_t column);

// Cofactor expansion along the first column. Throws "Can't compute the
// determinant of a non square matrix" (tested first) or "Empty matrix" (0x0).
double Determinant(const Matrix& m);

// Adjugate over determinant. The determinant's errors pass through; a
// determinant whose magnitude is below 2^-52 throws "Can't invert matrix
// (determinant=0)" (with two blanks before the parenthesis).
Matrix Inverse(const Matrix& m);

// The matrix M minimising the squared error of M*x against y over the column
// pairs of x and y, from the normal equations: y * xT * (x * xT)^-1.
Matrix LeastSquares(Matrix y, Matrix x);

}  // namespace kelvapi
