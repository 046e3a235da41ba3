#include "world/CGridCollisionManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "world/CGridTriangleSelector.h"

using irr::f32;
using irr::s32;
using irr::core::line3df;
using irr::core::matrix4;
using irr::core::triangle3df;
using irr::core::vector3df;
using irr::scene::ISceneNode;
using irr::scene::ITriangleSelector;

CGridCollisionManager::CGridCollisionManager(irr::scene::ISceneManager* smgr,
                                             irr::scene::ISceneCollisionManager* engine)
    : smgr(smgr), engine(engine)
{
#ifdef _DEBUG
    setDebugName("CGridCollisionManager");
#endif
    if (engine)
        engine->grab();
}

CGridCollisionManager::~CGridCollisionManager()
{
    if (engine)
        engine->drop();
}

namespace
{
// What the engine's aabbox3d::intersectsWithLine answers for the line from
// to_object * ray.start to to_object * ray.end (transformVect), decided in
// double: each of its six comparisons must be clear of what the engine's
// float rounding can do to it. The bounds below follow each float value
// from the ends (a few ulps of the sum of its terms) through the direction
// (divided by the length) into each comparison, with eps sixteen times the
// float's unit roundoff and a further factor of ten.
enum class box_answer
{
    no,
    yes,
    unsure
};

box_answer box_meets_line(const irr::core::aabbox3df& box, const matrix4& to_object, const line3df& ray)
{
    constexpr double eps = 1e-6;
    const f32* m = to_object.pointer();
    const double lo[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    const double hi[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    const double from[3] = {ray.start.X, ray.start.Y, ray.start.Z};
    const double to[3] = {ray.end.X, ray.end.Y, ray.end.Z};
    double vector[3], t[3], extent[3], t_error[3], extent_error[3], point_error[3];
    for (int j = 0; j < 3; ++j)
    {
        const double a0 = from[0] * m[j], a1 = from[1] * m[4 + j], a2 = from[2] * m[8 + j];
        const double b0 = to[0] * m[j], b1 = to[1] * m[4 + j], b2 = to[2] * m[8 + j];
        const double w = m[12 + j];
        const double start = a0 + a1 + a2 + w, end = b0 + b1 + b2 + w;
        const double size = std::max(std::fabs(a0) + std::fabs(a1) + std::fabs(a2) + std::fabs(w),
                                     std::fabs(b0) + std::fabs(b1) + std::fabs(b2) + std::fabs(w));
        vector[j] = end - start;
        t[j] = (lo[j] + hi[j]) / 2 - (start + end) / 2;
        extent[j] = (hi[j] - lo[j]) / 2;
        point_error[j] = eps * size;
        extent_error[j] = eps * (std::fabs(lo[j]) + std::fabs(hi[j]));
        t_error[j] = point_error[j] + extent_error[j];
    }
    const double length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
    // The same points give the same float ends, so a point stays a point
    // (the engine's direction is then zero).
    const bool point = ray.start == ray.end;
    const double inverse = point ? 0 : 1 / length;
    const double half = point ? 0 : length / 2;
    const double length_error =
        point ? 0 : 2 * (point_error[0] + point_error[1] + point_error[2]) + eps * length;
    double unit[3], unit_size[3], unit_error[3];
    for (int j = 0; j < 3; ++j)
    {
        unit[j] = vector[j] * inverse;
        unit_size[j] = std::fabs(unit[j]);
        unit_error[j] = (2 * point_error[j] + unit_size[j] * length_error) * inverse + eps * unit_size[j];
    }

    // Each of the engine's conditions "lhs > rhs" rules the line out: how
    // far lhs - rhs is, and a bound on what rounding does to it.
    bool close = false;
    auto judge = [&](double excess, double error)
    {
        const double tolerance = 10 * error;
        if (!std::isfinite(excess) || !std::isfinite(tolerance))
            return box_answer::unsure;
        if (excess > tolerance)
            return box_answer::no;
        close = close || excess >= -tolerance;
        return box_answer::yes;
    };
    for (int j = 0; j < 3; ++j)
    {
        const double rhs = extent[j] + half * unit_size[j];
        const box_answer answer =
            judge(std::fabs(t[j]) - rhs, t_error[j] + extent_error[j] + length_error * unit_size[j] +
                                             half * unit_error[j] + eps * (std::fabs(t[j]) + rhs));
        if (answer != box_answer::yes)
            return answer;
    }
    const int pairs[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (const auto& pair : pairs)
    {
        const int a = pair[0], b = pair[1];
        const double ta = t[a] * unit[b], tb = t[b] * unit[a];
        const double rhs = extent[a] * unit_size[b] + extent[b] * unit_size[a];
        const box_answer answer = judge(
            std::fabs(ta - tb) - rhs,
            (t_error[a] + extent_error[a]) * unit_size[b] + (t_error[b] + extent_error[b]) * unit_size[a] +
                (std::fabs(t[a]) + extent[a]) * unit_error[b] +
                (std::fabs(t[b]) + extent[b]) * unit_error[a] + eps * (std::fabs(ta) + std::fabs(tb) + rhs));
        if (answer != box_answer::yes)
            return answer;
    }
    return close ? box_answer::unsure : box_answer::yes;
}
}  // namespace

ISceneNode* CGridCollisionManager::getSceneNodeAndCollisionPointFromRay(
    line3df ray, vector3df& outCollisionPoint, triangle3df& outTriangle, s32 idBitMask,
    ISceneNode* collisionRootNode, bool noDebugObjects)
{
    query q{ray, idBitMask, noDebugObjects, nullptr, {}, {}};
    if (!pick(collisionRootNode ? collisionRootNode : smgr->getRootSceneNode(), q))
        return engine->getSceneNodeAndCollisionPointFromRay(ray, outCollisionPoint, outTriangle, idBitMask,
                                                            collisionRootNode, noDebugObjects);
    if (q.best_node)
    {
        outCollisionPoint = q.best_point;
        outTriangle = q.best_triangle;
    }
    return q.best_node;
}

bool CGridCollisionManager::pick(ISceneNode* root, query& q)
{
    // The engine's walk: depth first in the children's order; a node whose
    // transformation has no inverse is skipped with its children. After a
    // hit the engine shortens the ray for the nodes tested later; rather
    // than repeat that float arithmetic, a second candidate after a hit
    // hands the whole ray to the engine (false), as does a box test too
    // close to call.
    for (ISceneNode* current : root->getChildren())
    {
        ITriangleSelector* selector = current->getTriangleSelector();
        if (selector && current->isVisible() && (q.no_debug_objects ? !current->isDebugObject() : true) &&
            (q.bits == 0 || (current->getID() & q.bits)))
        {
            matrix4 to_object;
            if (!inverse_of(current->getAbsoluteTransformation(), to_object))
                continue;
            if (q.best_node)
                return false;
            const box_answer meets = box_meets_line(current->getBoundingBox(), to_object, q.ray);
            if (meets == box_answer::unsure)
                return false;
            vector3df point;
            triangle3df triangle;
            if (meets == box_answer::yes && collision_point(q.ray, selector, point, triangle))
            {
                // The engine's float arithmetic, float only.
                const f32 distance_sq = (point - q.ray.start).getLengthSQ();
                if (distance_sq < FLT_MAX)
                {
                    q.best_node = current;
                    q.best_point = point;
                    q.best_triangle = triangle;
                }
            }
        }
        if (!current->getChildren().empty() && !pick(current, q))
            return false;
    }
    return true;
}

bool CGridCollisionManager::collision_point(const line3df& ray, ITriangleSelector* selector, vector3df& point,
                                            triangle3df& triangle)
{
    // Only the grid selector itself: a class derived from it may answer
    // rays otherwise.
    if (typeid(*selector) == typeid(CGridTriangleSelector))
    {
        switch (static_cast<const CGridTriangleSelector*>(selector)->nearest_hit(ray, point, triangle))
        {
        case CGridTriangleSelector::ray_answer::hit:
            return true;
        case CGridTriangleSelector::ray_answer::miss:
            return false;
        case CGridTriangleSelector::ray_answer::ask_engine:
            break;
        }
    }
    ISceneNode* node = nullptr;
    return engine->getCollisionPoint(ray, selector, point, triangle, node);
}

bool CGridCollisionManager::inverse_of(const matrix4& absolute, matrix4& out)
{
    for (const kept_inverse& k : kept)
        if (k.used && std::memcmp(k.absolute.pointer(), absolute.pointer(), 16 * sizeof(f32)) == 0)
        {
            if (k.invertible)
                out = k.inverse;
            return k.invertible;
        }
    kept_inverse& k = kept[next_kept];
    next_kept = (next_kept + 1) % kept_count;
    k.used = true;
    k.absolute = absolute;
    k.invertible = absolute.getInverse(k.inverse);
    if (k.invertible)
        out = k.inverse;
    return k.invertible;
}

bool CGridCollisionManager::getCollisionPoint(const irr::core::line3d<f32>& ray, ITriangleSelector* selector,
                                              vector3df& outCollisionPoint, triangle3df& outTriangle,
                                              ISceneNode*& outNode)
{
    return engine->getCollisionPoint(ray, selector, outCollisionPoint, outTriangle, outNode);
}

vector3df CGridCollisionManager::getCollisionResultPosition(
    ITriangleSelector* selector, const vector3df& ellipsoidPosition, const vector3df& ellipsoidRadius,
    const vector3df& ellipsoidDirectionAndSpeed, triangle3df& triout, vector3df& hitPosition,
    bool& outFalling, ISceneNode*& outNode, f32 slidingSpeed, const vector3df& gravityDirectionAndSpeed)
{
    return engine->getCollisionResultPosition(selector, ellipsoidPosition, ellipsoidRadius,
                                              ellipsoidDirectionAndSpeed, triout, hitPosition, outFalling,
                                              outNode, slidingSpeed, gravityDirectionAndSpeed);
}

irr::core::line3d<f32> CGridCollisionManager::getRayFromScreenCoordinates(
    const irr::core::position2d<s32>& pos, irr::scene::ICameraSceneNode* camera)
{
    return engine->getRayFromScreenCoordinates(pos, camera);
}

irr::core::position2d<s32> CGridCollisionManager::getScreenCoordinatesFrom3DPosition(
    const vector3df& pos, irr::scene::ICameraSceneNode* camera, bool useViewPort)
{
    return engine->getScreenCoordinatesFrom3DPosition(pos, camera, useViewPort);
}

ISceneNode* CGridCollisionManager::getSceneNodeFromScreenCoordinatesBB(const irr::core::position2d<s32>& pos,
                                                                       s32 idBitMask, bool bNoDebugObjects,
                                                                       ISceneNode* root)
{
    return engine->getSceneNodeFromScreenCoordinatesBB(pos, idBitMask, bNoDebugObjects, root);
}

ISceneNode* CGridCollisionManager::getSceneNodeFromRayBB(const irr::core::line3d<f32>& ray, s32 idBitMask,
                                                         bool bNoDebugObjects, ISceneNode* root)
{
    return engine->getSceneNodeFromRayBB(ray, idBitMask, bNoDebugObjects, root);
}

ISceneNode* CGridCollisionManager::getSceneNodeFromCameraBB(irr::scene::ICameraSceneNode* camera,
                                                            s32 idBitMask, bool bNoDebugObjects)
{
    return engine->getSceneNodeFromCameraBB(camera, idBitMask, bNoDebugObjects);
}
