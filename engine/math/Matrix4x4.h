#pragma once

/// A 4×4 matrix of floats for affine transforms (object to world, world to camera) and projections.
///
/// Storage is column-major, `m[column * 4 + row]`, the order a GL uniform takes without transposing.
/// Points are columns: `M.MultiplyPoint(p)` is M · (p, 1), and `A * B` applies B first, then A, as
/// with quaternions.
///
/// Projections follow the GL clip convention: camera space is right-handed with the camera looking
/// down −z, and clip z runs from −1 (near) to +1 (far). The world is left-handed (forward +z), so a
/// camera's world-to-camera matrix flips z (see Camera).

#include <cmath>
#include <ostream>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix4x4 Identity() { return {}; }
    static constexpr Matrix4x4 Zero() {
        Matrix4x4 r;
        for (float& v : r.m)
            v = 0;
        return r;
    }

    constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }
    constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }

    /// Translation, then rotation, then scale applied to a point: T · R · S.
    static constexpr Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
        const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
        const float xx = x * x, yy = y * y, zz = z * z;
        const float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
        Matrix4x4 r;
        r.m[0] = (1 - 2 * (yy + zz)) * scale.x;
        r.m[1] = 2 * (xy + wz) * scale.x;
        r.m[2] = 2 * (xz - wy) * scale.x;
        r.m[3] = 0;
        r.m[4] = 2 * (xy - wz) * scale.y;
        r.m[5] = (1 - 2 * (xx + zz)) * scale.y;
        r.m[6] = 2 * (yz + wx) * scale.y;
        r.m[7] = 0;
        r.m[8] = 2 * (xz + wy) * scale.z;
        r.m[9] = 2 * (yz - wx) * scale.z;
        r.m[10] = (1 - 2 * (xx + yy)) * scale.z;
        r.m[11] = 0;
        r.m[12] = position.x;
        r.m[13] = position.y;
        r.m[14] = position.z;
        r.m[15] = 1;
        return r;
    }
    static constexpr Matrix4x4 Translate(Vector3 v) { return TRS(v, Quaternion::Identity(), Vector3::One()); }
    static constexpr Matrix4x4 Scale(Vector3 v) { return TRS(Vector3::Zero(), Quaternion::Identity(), v); }
    static constexpr Matrix4x4 Rotate(Quaternion q) { return TRS(Vector3::Zero(), q, Vector3::One()); }

    /// A perspective projection: `fov_degrees` is the vertical field of view, `aspect` width over
    /// height; `near_plane` and `far_plane` are distances in front of the camera (both > 0).
    static Matrix4x4 Perspective(float fov_degrees, float aspect, float near_plane, float far_plane) {
        const float f = 1.0f / std::tan(fov_degrees * (3.14159265358979323846f / 360.0f));
        Matrix4x4 r = Zero();
        r.m[0] = f / aspect;
        r.m[5] = f;
        r.m[10] = (far_plane + near_plane) / (near_plane - far_plane);
        r.m[11] = -1;
        r.m[14] = 2 * far_plane * near_plane / (near_plane - far_plane);
        return r;
    }

    /// An orthographic projection of the box [left, right] × [bottom, top] × [−near, −far] in camera
    /// space onto the clip cube.
    static constexpr Matrix4x4 Ortho(float left, float right, float bottom, float top, float near_plane,
                                     float far_plane) {
        Matrix4x4 r;
        r.m[0] = 2 / (right - left);
        r.m[5] = 2 / (top - bottom);
        r.m[10] = -2 / (far_plane - near_plane);
        r.m[12] = -(right + left) / (right - left);
        r.m[13] = -(top + bottom) / (top - bottom);
        r.m[14] = -(far_plane + near_plane) / (far_plane - near_plane);
        return r;
    }

    /// The point transformed with the perspective divide (by w, unless w is 0).
    constexpr Vector3 MultiplyPoint(Vector3 p) const {
        const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        if (w == 0.0f || w == 1.0f) return {x, y, z};
        return {x / w, y / w, z / w};
    }
    /// The point transformed by the affine part only (faster; for matrices whose last row is 0 0 0 1).
    constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    /// The direction transformed, without translation.
    constexpr Vector3 MultiplyVector(Vector3 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }

    constexpr Vector3 GetColumn3(int column) const {
        return {m[column * 4], m[column * 4 + 1], m[column * 4 + 2]};
    }
    /// The translation of an affine matrix.
    constexpr Vector3 GetPosition() const { return GetColumn3(3); }

    constexpr Matrix4x4 Transposed() const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                r.m[c * 4 + row] = m[row * 4 + c];
        return r;
    }

    /// The inverse; a singular matrix (determinant 0) gives the zero matrix.
    Matrix4x4 Inverse() const;

    friend constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
        for (int i = 0; i < 16; ++i)
            if (a.m[i] != b.m[i]) return false;
        return true;
    }
};

constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r = Matrix4x4::Zero();
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            const float bk = b.m[c * 4 + k];
            for (int row = 0; row < 4; ++row)
                r.m[c * 4 + row] += a.m[k * 4 + row] * bk;
        }
    return r;
}

inline Matrix4x4 Matrix4x4::Inverse() const {
    // Cofactors by 2×2 sub-determinants of the top and bottom row pairs (in double, so that the
    // products of large translations and small scales keep their digits).
    auto a = [this](int row, int column) { return static_cast<double>(m[column * 4 + row]); };
    const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0) return Zero();
    const double inv = 1.0 / det;
    double r[4][4];  // r[row][column]
    r[0][0] = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * inv;
    r[0][1] = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * inv;
    r[0][2] = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * inv;
    r[0][3] = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * inv;
    r[1][0] = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * inv;
    r[1][1] = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * inv;
    r[1][2] = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * inv;
    r[1][3] = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * inv;
    r[2][0] = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * inv;
    r[2][1] = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * inv;
    r[2][2] = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * inv;
    r[2][3] = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * inv;
    r[3][0] = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * inv;
    r[3][1] = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * inv;
    r[3][2] = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * inv;
    r[3][3] = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * inv;
    Matrix4x4 out;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            out.m[c * 4 + row] = static_cast<float>(r[row][c]);
    return out;
}

inline std::ostream& operator<<(std::ostream& os, const Matrix4x4& a) {
    os << '[';
    for (int row = 0; row < 4; ++row) {
        if (row) os << "; ";
        for (int c = 0; c < 4; ++c)
            os << (c ? " " : "") << a(row, c);
    }
    return os << ']';
}

}  // namespace engine
