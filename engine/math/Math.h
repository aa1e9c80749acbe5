#pragma once

/// The whole math library in one include: scalar helpers, 2D and 3D vectors, rotations, 4×4 matrices,
/// boxes and colours.

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
