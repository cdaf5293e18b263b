/*
 * Draws a camera's view by casting one ray through each pixel's centre against flat-coloured
 * shapes. SurfacesSeenBy first gathers the renderers that can show; RenderView then has Enter
 * carry the ray into each surface's local space and pass it to the test for its shape. Only the
 * nearest hit between the clip planes is blended over the pixel, so a translucent surface shows
 * what the target held before, not the surfaces behind it. Local directions are deliberately left
 * unnormalised, which keeps t equal in world and local space and so comparable between objects of
 * different scale.
 */
#include "platform/render/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"
#include "platform/render/image.h"
#include "platform/render/renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/transform.h"

namespace Platform {

namespace {

// One renderer as the tracer sees it: the inverse of its object's placement, and what it shows.
struct Surface {
    Vector3 position;
    Quaternion toLocal;
    // Finite on each axis, because objects with a zero scale are skipped when surfaces are
    // gathered.
    Vector3 inverseScale;
    PrimitiveShape shape;
    Vector2 quadHalf{0.5f, 0.5f};
    Rgba colour;
    std::tuple<int, int, int> order;  // render queue, sorting layer, sorting order
};

// The nearest t >= 0 where the local ray o + t d enters the shape; rays starting inside see nothing,
// as back faces are not drawn.
std::optional<float> EnterBox(Vector3 o, Vector3 d) {
    // The ray is cut down to the stretch that lies between both faces on each axis in turn; it
    // starts as the whole line.
    float enter = -INFINITY;
    float exit = INFINITY;
    const float origin[3] = {o.x, o.y, o.z};
    const float direction[3] = {d.x, d.y, d.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to these two faces never crosses them: it misses if it runs outside, and
        // otherwise this axis sets no limit. This also avoids a division by zero.
        if (direction[axis] == 0.0f) {
            if (std::fabs(origin[axis]) > 0.5f) {
                return std::nullopt;
            }
            continue;
        }
        // From z = -2 with direction 1 the faces are met at t = 1.5 and 2.5. A negative direction
        // meets them the other way round, hence the swap.
        float t0 = (-0.5f - origin[axis]) / direction[axis];
        float t1 = (0.5f - origin[axis]) / direction[axis];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
    }
    // An empty stretch is a miss; a negative entry means the ray starts inside the box or has it
    // behind.
    if (enter > exit || enter < 0.0f) {
        return std::nullopt;
    }
    return enter;
}

// The smaller root of |o + t d - c|^2 = r^2 when it is not behind the ray.
std::optional<float> EnterSphere(Vector3 o, Vector3 d, Vector3 centre, float radius) {
    const Vector3 oc = o - centre;
    const float a = Vector3::Dot(d, d);
    const float b = Vector3::Dot(oc, d);
    const float c = Vector3::Dot(oc, oc) - radius * radius;
    // b is half the usual linear coefficient, so the factors 4 and 2 drop out. From z = -2 along z
    // at a radius of 0.5: a = 1, b = -2, c = 3.75, discriminant 0.25 and t = 2 - 0.5 = 1.5.
    const float discriminant = b * b - a * c;
    // c below zero means the ray starts inside the sphere, and a of zero is a ray without
    // direction, which would divide by zero below.
    if (a == 0.0f || discriminant < 0.0f || c < 0.0f) {
        return std::nullopt;
    }
    const float t = (-b - std::sqrt(discriminant)) / a;
    return t >= 0.0f ? std::optional<float>(t) : std::nullopt;
}

// A capsule along y from -0.5 to 0.5 with radius 0.5: the side of the cylinder between the two
// cap centres, else the nearer cap sphere.
std::optional<float> EnterCapsule(Vector3 o, Vector3 d) {
    constexpr float kRadius = 0.5f;
    constexpr float kHalf = 0.5f;
    std::optional<float> best;
    const auto keep = [&](std::optional<float> t) {
        if (t && (!best || *t < *best)) {
            best = t;
        }
    };
    // Leaving y out gives the circle of an endless cylinder. With a = 0 the ray runs along the
    // axis, and with c < 0 it starts within that cylinder, so in both cases the side cannot be
    // entered and only the caps are tried.
    const float a = d.x * d.x + d.z * d.z;
    const float c = o.x * o.x + o.z * o.z - kRadius * kRadius;
    if (a > 0.0f && c >= 0.0f) {
        const float b = o.x * d.x + o.z * d.z;
        const float discriminant = b * b - a * c;
        if (discriminant >= 0.0f) {
            const float t = (-b - std::sqrt(discriminant)) / a;
            const float y = o.y + t * d.y;
            if (t >= 0.0f && y >= -kHalf && y <= kHalf) {
                keep(t);
            }
        }
    }
    // Whole spheres will do here, since a ray from outside meets the side or the outer half of a
    // cap before any part of a sphere hidden within the cylinder.
    keep(EnterSphere(o, d, {0.0f, kHalf, 0.0f}, kRadius));
    keep(EnterSphere(o, d, {0.0f, -kHalf, 0.0f}, kRadius));
    return best;
}

// The quad lies in the plane z = 0 and is hit from either side, as the sign of d.z is not looked
// at. A ray parallel to the plane sees nothing.
std::optional<float> EnterQuad(Vector3 o, Vector3 d, Vector2 half) {
    if (d.z == 0.0f) {
        return std::nullopt;
    }
    const float t = -o.z / d.z;
    const float x = o.x + t * d.x;
    const float y = o.y + t * d.y;
    if (t < 0.0f || std::fabs(x) > half.x || std::fabs(y) > half.y) {
        return std::nullopt;
    }
    return t;
}

// Undoes position, rotation and scale in that order; the direction skips the position. For a box
// of scale 2 at z = 10 and a ray from the origin along z, o.z = -5 and d.z = 0.5, so the front
// face is met at t = 4.5 / 0.5 = 9, its distance in the world.
std::optional<float> Enter(const Surface& s, Vector3 origin, Vector3 direction) {
    const Vector3 o = Vector3::Scale(s.toLocal * (origin - s.position), s.inverseScale);
    const Vector3 d = Vector3::Scale(s.toLocal * direction, s.inverseScale);
    switch (s.shape) {
        case PrimitiveShape::Box:
            return EnterBox(o, d);
        case PrimitiveShape::Sphere:
            return EnterSphere(o, d, {}, 0.5f);
        case PrimitiveShape::Capsule:
            return EnterCapsule(o, d);
        case PrimitiveShape::Quad:
            return EnterQuad(o, d, s.quadHalf);
        case PrimitiveShape::None:
            break;
    }
    return std::nullopt;
}

std::vector<Surface> SurfacesSeenBy(const Camera& camera) {
    std::vector<Surface> surfaces;
    for (const Renderer* r : camera.engine().FindObjectsOfType<Renderer>()) {
        const int layer = r->gameObject().layer();
        // Layer n is seen when bit n of the mask is set; going through unsigned makes the top bit
        // an ordinary one.
        if (!r->enabled() || r->shape == PrimitiveShape::None ||
            ((static_cast<unsigned>(camera.cullingMask) >> layer) & 1u) == 0) {
            continue;
        }
        const Transform& t = r->transform();
        const Vector3 scale = t.lossyScale();
        if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) {
            continue;  // flattened to nothing
        }
        Surface s{t.position(),
                  Quaternion::Inverse(t.rotation()),
                  {1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z},
                  r->shape,
                  {0.5f, 0.5f},
                  Rgba::FromColor(r->FlatColor()),
                  {0, r->sortingLayerID, r->sortingOrder}};
        if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(r)) {
            s.quadHalf = sprite->size * 0.5f;
        }
        const std::shared_ptr<Material> m = r->sharedMaterial();
        // A renderer without a material sorts like one whose material sets no queue.
        std::get<0>(s.order) = m != nullptr ? m->EffectiveRenderQueue() : 2000;
        surfaces.push_back(s);
    }
    return surfaces;
}

}  // namespace

void RenderView(const Camera& camera, Image& target) {
    if (target.empty()) {
        return;
    }
    const bool clear =
        camera.clearFlags == CameraClearFlags::Skybox || camera.clearFlags == CameraClearFlags::SolidColor;
    // With other flags the earlier pixels stay and the view is drawn on top of them. A skybox is
    // filled with the plain background colour.
    if (clear) {
        target.Fill(Rgba::FromColor(camera.backgroundColor));
    }
    const std::vector<Surface> surfaces = SurfacesSeenBy(camera);
    const Transform& view = camera.transform();
    const Vector3 eye = view.position();
    const Quaternion turn = view.rotation();
    const Vector3 forward = turn * Vector3::forward();
    const float aspect = static_cast<float>(target.width()) / static_cast<float>(target.height());
    // Half the height of the view: in world units when orthographic, else at depth 1, where a
    // field of view of 60 degrees gives tan 30 = 0.577.
    const float halfHeight =
        camera.orthographic ? camera.orthographicSize : std::tan(camera.fieldOfView * Mathf::Deg2Rad * 0.5f);
    for (int py = 0; py < target.height(); ++py) {
        // Rows run down while y points up. In a picture 4 pixels high, row 0 has its centre at
        // 0.75 and row 3 at -0.75.
        const float ny = 1.0f - 2.0f * (static_cast<float>(py) + 0.5f) / static_cast<float>(target.height());
        for (int px = 0; px < target.width(); ++px) {
            const float nx =
                2.0f * (static_cast<float>(px) + 0.5f) / static_cast<float>(target.width()) - 1.0f;
            // Either way t along the ray is the depth in front of the camera, which the clip planes bound.
            const Vector3 across = turn * Vector3(nx * halfHeight * aspect, ny * halfHeight, 0.0f);
            const Vector3 origin = camera.orthographic ? eye + across : eye;
            // Not normalised: its forward part has to stay 1 for t to be the depth rather than the
            // length of the ray.
            const Vector3 direction = camera.orthographic ? forward : across + forward;
            const Surface* nearest = nullptr;
            float nearestDepth = 0.0f;
            for (const Surface& s : surfaces) {
                const std::optional<float> depth = Enter(s, origin, direction);
                if (!depth || *depth < camera.nearClipPlane || *depth > camera.farClipPlane) {
                    continue;
                }
                // At equal depth, as with sprites in one plane, the higher render queue wins, then
                // the sorting layer, then the sorting order. On a full tie the surface found first
                // stays.
                if (nearest == nullptr || *depth < nearestDepth ||
                    (*depth == nearestDepth && s.order > nearest->order)) {
                    nearest = &s;
                    nearestDepth = *depth;
                }
            }
            if (nearest != nullptr) {
                target.SetPixel(px, py, BlendOver(nearest->colour, target.GetPixel(px, py)));
            }
        }
    }
}

}  // namespace Platform
