#include "kelvapi/numerics/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace kelvapi {
namespace {

// Runs fn and returns the message of the logic_error it raises ("" if none).
std::string LogicErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "";
}

void ExpectNear(const Matrix& actual, const Matrix::Rows& expected, double tolerance) {
    ASSERT_EQ(actual.RowCount(), expected.size());
    for (uint32_t i = 0; i < actual.RowCount(); ++i) {
        ASSERT_EQ(actual.ColumnCount(), expected[i].size());
        for (uint32_t j = 0; j < actual.ColumnCount(); ++j) {
            EXPECT_NEAR(actual(i, j), expected[i][j], tolerance) << "element (" << i << ", " << j << ")";
        }
    }
}

Matrix Identity(uint32_t n) {
    Matrix m(n, n, 0.0);
    for (uint32_t i = 0; i < n; ++i) m(i, i) = 1.0;
    return m;
}

TEST(MatrixConstruction, FillGivesEveryEntryTheValue) {
    const Matrix m(2, 3, 1.5);
    EXPECT_EQ(m.RowCount(), 2u);
    EXPECT_EQ(m.ColumnCount(), 3u);
    EXPECT_EQ(m.Data(), (Matrix::Rows{{1.5, 1.5, 1.5}, {1.5, 1.5, 1.5}}));
    const Matrix noColumns(2, 0, 1.0);
    EXPECT_EQ(noColumns.RowCount(), 2u);
    EXPECT_EQ(noColumns.ColumnCount(), 0u);
    EXPECT_EQ(noColumns.Data().size(), 2u);
}

struct FromRowsCase {
    const char* name;
    Matrix::Rows rows;
    const char* error;  // "" when construction succeeds
    uint32_t rowCount;
    uint32_t columnCount;
};

TEST(MatrixConstruction, FromRows) {
    const FromRowsCase cases[] = {
        {"2x3", {{1, 2, 3}, {4, 5, 6}}, "", 2, 3},
        {"no rows", {}, "", 0, 0},
        {"one empty row", {{}}, "", 1, 0},
        {"second row short", {{1, 2}, {3}}, "Not a matrix", 0, 0},
        {"last row long", {{1, 2}, {3, 4}, {5, 6, 7}}, "Not a matrix", 0, 0},
        {"empty then filled", {{}, {1}}, "Not a matrix", 0, 0},
    };
    for (const FromRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LogicErrorOf([&] { Matrix m(c.rows); }), c.error);
        if (*c.error != '\0') continue;
        const Matrix m(c.rows);
        EXPECT_EQ(m.RowCount(), c.rowCount);
        EXPECT_EQ(m.ColumnCount(), c.columnCount);
        EXPECT_EQ(m.Data(), c.rows);
    }
}

TEST(MatrixMultiply, ShapeErrorsAndEmptyInnerDimension) {
    EXPECT_EQ(LogicErrorOf([] { Multiply(Matrix(2, 3, 1.0), Matrix(2, 3, 1.0)); }), "columns(A)!=rows(B)");
    EXPECT_EQ(LogicErrorOf([] { Multiply(Matrix(), Matrix()); }), "Empty matrices");
    // The size test comes first even when A has no rows.
    EXPECT_EQ(LogicErrorOf([] { Multiply(Matrix(0, 2, 0.0), Matrix(3, 3, 1.0)); }), "columns(A)!=rows(B)");

    const Matrix product = Multiply(Matrix(2, 0, 0.0), Matrix(0, 3, 0.0));
    EXPECT_EQ(product.Data(), (Matrix::Rows{{0, 0, 0}, {0, 0, 0}}));
}

TEST(MatrixMultiply, ProductLeavesOperandsUnchanged) {
    const Matrix a({{1, 2, 3}, {4, 5, 6}});
    const Matrix b({{7, 8}, {9, 10}, {11, 12}});
    const Matrix product = Multiply(a, b);
    EXPECT_EQ(product.Data(), (Matrix::Rows{{58, 64}, {139, 154}}));
    EXPECT_EQ(a.Data(), (Matrix::Rows{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(b.Data(), (Matrix::Rows{{7, 8}, {9, 10}, {11, 12}}));
}

TEST(MatrixMultiply, SumsTermsInAscendingOrder) {
    // (1e16 + 1) rounds back to 1e16, so only the left-to-right sum gives 0;
    // any other order gives 1.
    const Matrix a({{1e16, 1.0, -1e16}});
    const Matrix b(Matrix::Rows{{1.0}, {1.0}, {1.0}});
    EXPECT_EQ(Multiply(a, b)(0, 0), 0.0);
}

TEST(MatrixCoff, RemovesTheRowAndColumn) {
    const Matrix m({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(Coff(m, 1, 2).Data(), (Matrix::Rows{{1, 2}, {7, 8}}));
    EXPECT_EQ(Coff(m, 0, 0).Data(), (Matrix::Rows{{5, 6}, {8, 9}}));
    EXPECT_EQ(Coff(Matrix(Matrix::Rows{{4}}), 0, 0).RowCount(), 0u);
    EXPECT_EQ(LogicErrorOf([] { Coff(Matrix(), 0, 0); }), "Coff: the matrix is empty");
    EXPECT_THROW(Coff(m, 3, 0), std::out_of_range);
    EXPECT_THROW(Coff(m, 0, 3), std::out_of_range);
    EXPECT_THROW(Coff(Matrix(Matrix::Rows{{}}), 0, 0), std::out_of_range);
}

struct DeterminantCase {
    const char* name;
    Matrix::Rows rows;
    double determinant;
};

TEST(MatrixDeterminant, CofactorExpansion) {
    const DeterminantCase cases[] = {
        {"1x1", {{-3.5}}, -3.5},
        {"2x2", {{3, 8}, {4, 6}}, 3 * 6 - 4 * 8},
        {"3x3", {{6, 1, 1}, {4, -2, 5}, {2, 8, 7}}, -306},
        {"3x3 singular", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0},
        {"4x4", {{1, 0, 2, -1}, {3, 0, 0, 5}, {2, 1, 4, -3}, {1, 0, 5, 0}}, 30},
    };
    for (const DeterminantCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Determinant(Matrix(c.rows)), c.determinant, 1e-12);
    }
}

TEST(MatrixDeterminant, Errors) {
    EXPECT_EQ(LogicErrorOf([] { Determinant(Matrix(2, 3, 1.0)); }),
              "Can't compute the determinant of a non square matrix");
    EXPECT_EQ(LogicErrorOf([] { Determinant(Matrix(0, 3, 1.0)); }),
              "Can't compute the determinant of a non square matrix");
    EXPECT_EQ(LogicErrorOf([] { Determinant(Matrix()); }), "Empty matrix");
}

TEST(MatrixInverse, InverseTimesMatrixIsIdentity) {
    const Matrix::Rows cases[] = {
        {{4, 7}, {2, 6}},
        {{6, 1, 1}, {4, -2, 5}, {2, 8, 7}},
        {{1, 0, 2, -1}, {3, 0, 0, 5}, {2, 1, 4, -3}, {1, 0, 5, 0}},
        {{2, -1, 0, 3}, {1, 4, -2, 0}, {0, 3, 5, 1}, {-1, 0, 2, 6}},
    };
    for (const Matrix::Rows& rows : cases) {
        SCOPED_TRACE(rows.size());
        const Matrix m(rows);
        const Matrix inverse = Inverse(m);
        ExpectNear(Multiply(inverse, m), Identity(m.RowCount()).Data(), 1e-12);
        ExpectNear(Multiply(m, inverse), Identity(m.RowCount()).Data(), 1e-12);
        EXPECT_EQ(m.Data(), rows);
    }
}

TEST(MatrixInverse, AdjugateIsTransposed) {
    // Non-symmetric, so a cofactor stored at (i, j) instead of (j, i) shows.
    ExpectNear(Inverse(Matrix({{1, 2}, {3, 4}})), {{-2, 1}, {1.5, -0.5}}, 1e-15);
    ExpectNear(Inverse(Matrix({{1, 2, 3}, {0, 1, 4}, {5, 6, 0}})), {{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}},
               1e-12);
}

TEST(MatrixInverse, Errors) {
    // The cofactor of a 1x1 matrix's entry is the determinant of a 0x0 matrix.
    EXPECT_EQ(LogicErrorOf([] { Inverse(Matrix(Matrix::Rows{{2}})); }), "Empty matrix");
    EXPECT_EQ(LogicErrorOf([] { Inverse(Matrix(2, 3, 1.0)); }), "Can't compute the determinant of a non square matrix");
    EXPECT_EQ(LogicErrorOf([] { Inverse(Matrix()); }), "Empty matrix");
    EXPECT_EQ(LogicErrorOf([] { Inverse(Matrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})); }),
              "Can't invert matrix  (determinant=0)");
}

TEST(MatrixInverse, ThresholdIsMachineEpsilonInclusive) {
    const double epsilon = std::ldexp(1.0, -52);
    EXPECT_EQ(LogicErrorOf([] { Inverse(Matrix({{1e-16, 0}, {0, 1}})); }), "Can't invert matrix  (determinant=0)");
    EXPECT_EQ(LogicErrorOf([] { Inverse(Matrix({{-1e-16, 0}, {0, 1}})); }), "Can't invert matrix  (determinant=0)");
    const Matrix inverse = Inverse(Matrix({{epsilon, 0}, {0, 1}}));
    EXPECT_EQ(inverse(0, 0), std::ldexp(1.0, 52));
    EXPECT_EQ(inverse(1, 1), 1.0);
    EXPECT_EQ(Inverse(Matrix({{-epsilon, 0}, {0, 1}}))(0, 0), -std::ldexp(1.0, 52));
}

TEST(MatrixLeastSquares, RecoversTheMapping) {
    const Matrix a({{0.9, 0.2, -0.1}, {0.05, 1.1, 0.3}, {-0.2, 0.4, 0.8}});
    const Matrix x({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
    const Matrix y = Multiply(a, x);
    ExpectNear(LeastSquares(y, x), a.Data(), 1e-12);
    ExpectNear(LeastSquares(x, x), Identity(3).Data(), 1e-12);

    // More samples than unknowns: the straight line through three points,
    // slope 2.05 and intercept -1/30 by hand.
    const Matrix x2({{1, 2, 3}, {1, 1, 1}});
    const Matrix y2({{2.1, 3.9, 6.2}});
    ExpectNear(LeastSquares(y2, x2), {{2.05, -0.1 / 3}}, 1e-12);
    EXPECT_EQ(x2.Data(), (Matrix::Rows{{1, 2, 3}, {1, 1, 1}}));
}

TEST(MatrixLeastSquares, ErrorsInStepOrder) {
    EXPECT_EQ(LogicErrorOf([] { LeastSquares(Matrix(3, 4, 1.0), Matrix(0, 4, 0.0)); }), "Empty matrices");
    // Rank 2: the normal matrix is singular.
    const Matrix rank2({{1, 0, 1, 2}, {0, 1, 1, 3}, {1, 1, 2, 5}});
    EXPECT_EQ(LogicErrorOf([&] { LeastSquares(Matrix(3, 4, 1.0), rank2); }), "Can't invert matrix  (determinant=0)");
    const Matrix x({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
    EXPECT_EQ(LogicErrorOf([&] { LeastSquares(Matrix(3, 3, 1.0), x); }), "columns(A)!=rows(B)");
}

}  // namespace
}  // namespace kelvapi
