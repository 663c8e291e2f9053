#include <gtest/gtest.h>

#include <cmath>

#include "math/matrix4.h"
#include "math/random.h"
#include "math/vector3.h"

namespace {

void expectVector(const Vector3& v, int state, float x, float y, float z, float tol = 0.0f) {
    EXPECT_EQ(v.state, state);
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(Vector3Ops, UndefinedInputYieldsValidZeroVector) {
    const Vector3 valid(1.0f, 2.0f, 3.0f);
    const Vector3 undef = Vector3::undefined();
    for (const Vector3& r : {add(valid, undef), add(undef, valid), subtract(valid, undef),
                             cross(undef, valid), scale(undef, 5.0f), negate(undef)}) {
        expectVector(r, 1, 0, 0, 0);
    }
    EXPECT_EQ(dot(valid, undef), 0.0f);
    expectVector(cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), 1, 0, 0, 1);
    expectVector(subtract(Vector3(1, 2, 3), Vector3(3, 2, 1)), 1, -2, 0, 2);
}

TEST(Vector3Ops, ScaleAndNegateKeepState) {
    Vector3 unit(3.0f, 0.0f, 4.0f);
    normalize(unit);
    expectVector(unit, 2, 0.6f, 0.0f, 0.8f, 1e-7f);
    Vector3 scaled = scale(unit, 10.0f);
    expectVector(negate(scaled), 2, -6.0f, 0.0f, -8.0f, 1e-5f);
    // A scaled unit vector still claims state 2, so normalize leaves it long.
    normalize(scaled);
    expectVector(scaled, 2, 6.0f, 0.0f, 8.0f, 1e-5f);
}

// unit takes any vector as valid: a long vector that claims state 2 and an undefined one are both
// normalised (normalize itself would leave them), and the input stays as it was.
TEST(Vector3Ops, UnitNormalisesACopyWhateverItsState) {
    Vector3 claimsUnit(6.0f, 0.0f, 8.0f);
    claimsUnit.state = 2;
    Vector3 undefined = Vector3::undefined();
    undefined.x = 3.0f;
    undefined.z = 4.0f;
    for (const Vector3& v : {claimsUnit, undefined, Vector3(0.3f, 0.0f, 0.4f)}) {
        expectVector(unit(v), 2, 0.6f, 0.0f, 0.8f, 1e-7f);
    }
    expectVector(claimsUnit, 2, 6.0f, 0.0f, 8.0f);
}

TEST(Vector3Ops, NormalizeOfNearNullGivesZeroWithState2) {
    Vector3 tiny(0.0f, 0.0f, 1e-9f);
    normalize(tiny);
    expectVector(tiny, 2, 0, 0, 0);
    normalize(tiny);
    expectVector(tiny, 2, 0, 0, 0);
    Vector3 undef = Vector3::undefined();
    undef.x = 5.0f;
    normalize(undef);
    EXPECT_EQ(undef.state, 0);
    EXPECT_EQ(undef.x, 5.0f);
}

TEST(Vector3Ops, OrthonormalizeBuildsFrameWithDirLengthSide) {
    const Vector3 dir(0.0f, 0.0f, 2.0f); // not unit: the last side keeps |dir|
    Vector3 up(0.3f, 1.0f, 0.4f);
    Vector3 side;
    orthonormalize(dir, up, side);
    EXPECT_EQ(up.state, 2);
    EXPECT_EQ(side.state, 1);
    EXPECT_NEAR(length(up), 1.0f, 1e-6f);
    EXPECT_NEAR(length(side), 2.0f, 1e-5f);
    EXPECT_NEAR(dot(up, dir), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(side, up), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(side, dir), 0.0f, 1e-6f);
}

TEST(Vector3Ops, LerpTriangleMovesEachCorner) {
    const Vector3 from[3] = {Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 0, -2)};
    const Vector3 to[3] = {Vector3(4, 0, 0), Vector3(1, 3, 1), Vector3(0, 0, 2)};
    Vector3 out[3];
    lerpTriangle(out, 0.25, from, to);
    expectVector(out[0], 1, 1, 0, 0);
    expectVector(out[1], 1, 1, 1.5f, 1);
    expectVector(out[2], 1, 1.5f, 0, -1);
}

TEST(Matrix4Ops, EulerMatchesProductOfAxisRotations) {
    const double a = 0.3, b = -1.1, c = 2.0;
    Matrix4 rx, ry, rz;
    rx.fromEulerAngles(a, 0, 0);
    ry.fromEulerAngles(0, b, 0);
    rz.fromEulerAngles(0, 0, c);
    Matrix4 combined;
    combined.fromEulerAngles(a, b, c);
    // Rx * Ry * Rz applied to a vector is Rx(Ry(Rz v)).
    const Vector3 v(0.5f, -2.0f, 1.25f);
    const Vector3 expected = rotateVector(rx, rotateVector(ry, rotateVector(rz, v)));
    expectVector(rotateVector(combined, v), 1, expected.x, expected.y, expected.z, 1e-5f);
    Vector3 inPlace = v;
    rotateByAngles(inPlace, a, b, c);
    expectVector(inPlace, 1, expected.x, expected.y, expected.z, 1e-5f);
    // Only the 3x3 block is written.
    Matrix4 marked;
    for (double& e : marked.m) {
        e = 7.0;
    }
    marked.fromEulerAngles(a, b, c);
    for (int k : {3, 7, 11, 12, 13, 14, 15}) {
        EXPECT_EQ(marked.m[k], 7.0) << k;
    }
}

// Absolute rotations, not only agreement with the per-axis ones: a quarter turn about x takes y
// to z, about y takes z to x, about z takes x to y; and a general triple gives the written-out
// matrix element by element.
TEST(Matrix4Ops, EulerAnglesGiveTheseAbsoluteRotations) {
    const double q = M_PI / 2;
    struct Case {
        double a, b, c;
        Vector3 in, out;
    };
    const Case cases[] = {
        {q, 0, 0, Vector3(0, 1, 0), Vector3(0, 0, 1)},
        {0, q, 0, Vector3(0, 0, 1), Vector3(1, 0, 0)},
        {0, 0, q, Vector3(1, 0, 0), Vector3(0, 1, 0)},
        {q, q, 0, Vector3(0, 0, 1), Vector3(1, 0, 0)}, // Ry first, then Rx leaves x alone
        {q, 0, q, Vector3(1, 0, 0), Vector3(0, 0, 1)}, // Rz takes x to y, then Rx y to z
    };
    for (const Case& c : cases) {
        Matrix4 r;
        r.fromEulerAngles(c.a, c.b, c.c);
        expectVector(rotateVector(r, c.in), 1, c.out.x, c.out.y, c.out.z, 1e-6f);
    }

    const double a = 0.3, b = -1.1, c = 2.0;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    const double rows[9] = {cb * cc,
                            -cb * sc,
                            sb,
                            sa * sb * cc + ca * sc,
                            ca * cc - sa * sb * sc,
                            -sa * cb,
                            sa * sc - ca * sb * cc,
                            ca * sb * sc + sa * cc,
                            ca * cb};
    Matrix4 r;
    r.fromEulerAngles(a, b, c);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            EXPECT_NEAR(r.m[4 * row + col], rows[3 * row + col], 1e-12) << row << "," << col;
        }
    }
}

TEST(Matrix4Ops, TransformPointUsesRowMajorTranslation) {
    Matrix4 m;
    const double values[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30, 0, 0, 0, 1};
    m.set(values);
    expectVector(transformPoint(m, Vector3(1, 2, 3)), 1, 8, 21, 36);
    m.transpose();
    EXPECT_EQ(m.m[12], 10.0);
    EXPECT_EQ(m.m[1], 1.0);
    EXPECT_EQ(m.m[4], -1.0);
    const Matrix4 s = Matrix4::scaled(m, 0.5);
    EXPECT_EQ(s.m[12], 5.0);
    EXPECT_EQ(s.m[15], 0.5);
}

TEST(Matrix4Ops, Inverse3x3ScalesAllSixteenElements) {
    Matrix4 src;
    const double values[16] = {2, 0, 0, 9, 0, 4, 1, 9, 0, 0, 0.5, 9, 9, 9, 9, 9};
    src.set(values);
    Matrix4 out;
    for (double& e : out.m) {
        e = 3.0;
    }
    Matrix4::inverse3x3(src, out);
    const double det = 4.0;
    const double expected[16] = {0.5, 0, 0, 3 / det, 0,       0.25,    -0.5,    3 / det,
                                 0,   0, 2, 3 / det, 3 / det, 3 / det, 3 / det, 3 / det};
    for (int k = 0; k < 16; ++k) {
        EXPECT_DOUBLE_EQ(out.m[k], expected[k]) << k;
    }
    // Aliasing the source and the output must still see the original cofactors.
    Matrix4::inverse3x3(src, src);
    EXPECT_DOUBLE_EQ(src.m[6], -0.5);
}

// A general matrix (no zero, no symmetry): M times its inverse is the identity, so a swapped
// cofactor, a sign or a transposition shows; the outer elements are their old values over det.
TEST(Matrix4Ops, Inverse3x3OfAGeneralMatrixTimesItIsIdentity) {
    Matrix4 src;
    const double values[16] = {2, -1, 3, 4, 1, 5, -2, 6, 4, 2, 7, 8, 9, 10, 11, 12};
    src.set(values);
    const double det = 2 * (5 * 7 - (-2) * 2) - (-1) * (1 * 7 - (-2) * 4) + 3 * (1 * 2 - 5 * 4);
    Matrix4 out;
    for (double& e : out.m) {
        e = 5.0;
    }
    Matrix4::inverse3x3(src, out);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += src.m[4 * r + k] * out.m[4 * k + c];
            }
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }
    }
    for (int k : {3, 7, 11, 12, 13, 14, 15}) {
        EXPECT_DOUBLE_EQ(out.m[k], 5.0 / det) << k;
    }
}

TEST(Matrix4Ops, Inverse3x3OfNearSingularIsIdentity) {
    Matrix4 src;
    const double values[16] = {1e-3, 0, 0, 5, 0, 1e-3, 0, 5, 0, 0, 1e-3, 5, 5, 5, 5, 5};
    src.set(values); // determinant 1e-9
    Matrix4 out = Matrix4::scaled(src, 3.0);
    Matrix4::inverse3x3(src, out);
    const Matrix4 identity;
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(out.m[k], identity.m[k]) << k;
    }
}

TEST(RandomGenerator, SequenceMatchesLinearCongruence) {
    seedRandom(0);
    EXPECT_EQ(randomInt(), 38); // state 2531011
    seedRandom(1);
    EXPECT_EQ(randomInt(), 41);
    seedRandom(12345);
    uint32_t state = 12345;
    for (int k = 0; k < 1000; ++k) {
        state = state * 214013u + 2531011u;
        ASSERT_EQ(randomInt(), static_cast<int>((state >> 16) & 0x7FFF));
    }
    seedRandom(0);
    EXPECT_DOUBLE_EQ(randomUnit(), 38.0 / 32767.0);
}

TEST(RandomGenerator, RandomVectorSendsFirstDrawToY) {
    seedRandom(7);
    const int r1 = randomInt(), r2 = randomInt(), r3 = randomInt();
    const int next = randomInt();
    seedRandom(7);
    Vector3 v = Vector3::undefined();
    randomVector(v);
    expectVector(v, 1, float(2.0 * r2 / 32767 - 1), float(2.0 * r1 / 32767 - 1),
                 float(r3 * 2.0 / 32767 - 1));
    EXPECT_EQ(randomInt(), next); // exactly three draws
}

} // namespace
