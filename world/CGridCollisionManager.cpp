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
    const vector3df* points[2] = {&ray.start, &ray.end};
    double ends[2][3], size[3] = {0, 0, 0};
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j)
        {
            const double x = points[k]->X * double(m[j]), y = points[k]->Y * double(m[4 + j]),
                         z = points[k]->Z * double(m[8 + j]), w = m[12 + j];
            ends[k][j] = x + y + z + w;
            size[j] = std::max(size[j], std::fabs(x) + std::fabs(y) + std::fabs(z) + std::fabs(w));
        }
    const f32 box_lo[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    const f32 box_hi[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    double vector[3], t[3], extent[3], point_error[3], t_error[3], extent_error[3];
    for (int j = 0; j < 3; ++j)
    {
        vector[j] = ends[1][j] - ends[0][j];
        t[j] = (double(box_lo[j]) + box_hi[j]) / 2 - (ends[0][j] + ends[1][j]) / 2;
        extent[j] = (double(box_hi[j]) - box_lo[j]) / 2;
        point_error[j] = eps * size[j];
        extent_error[j] = eps * (std::fabs(double(box_lo[j])) + std::fabs(double(box_hi[j])));
        t_error[j] = point_error[j] + extent_error[j];
    }
    const double length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
    // The same points give the same float ends, so a point stays a point
    // (the engine's direction is then zero).
    const bool point = ray.start == ray.end;
    double unit[3] = {0, 0, 0}, unit_error[3] = {0, 0, 0};
    const double length_error = 2 * (point_error[0] + point_error[1] + point_error[2]) + eps * length;
    if (!point)
        for (int j = 0; j < 3; ++j)
        {
            unit[j] = vector[j] / length;
            unit_error[j] =
                (2 * point_error[j] + std::fabs(unit[j]) * length_error) / length + eps * std::fabs(unit[j]);
        }
    const double half = point ? 0 : length / 2;
    const double half_error = point ? 0 : length_error;

    // Each of the engine's conditions "lhs > rhs" rules the line out; here
    // lhs - rhs and a bound on its error.
    double excess[6], error[6];
    for (int j = 0; j < 3; ++j)
    {
        excess[j] = std::fabs(t[j]) - (extent[j] + half * std::fabs(unit[j]));
        error[j] = t_error[j] + extent_error[j] + half_error * std::fabs(unit[j]) + half * unit_error[j] +
                   eps * (std::fabs(t[j]) + extent[j] + half * std::fabs(unit[j]));
    }
    const int pairs[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k)
    {
        const int a = pairs[k][0], b = pairs[k][1];
        excess[3 + k] = std::fabs(t[a] * unit[b] - t[b] * unit[a]) -
                        (extent[a] * std::fabs(unit[b]) + extent[b] * std::fabs(unit[a]));
        error[3 + k] = (t_error[a] + extent_error[a]) * std::fabs(unit[b]) +
                       (t_error[b] + extent_error[b]) * std::fabs(unit[a]) +
                       (std::fabs(t[a]) + extent[a]) * unit_error[b] +
                       (std::fabs(t[b]) + extent[b]) * unit_error[a] +
                       eps * (std::fabs(t[a] * unit[b]) + std::fabs(t[b] * unit[a]) +
                              extent[a] * std::fabs(unit[b]) + extent[b] * std::fabs(unit[a]));
    }
    bool close = false;
    for (int k = 0; k < 6; ++k)
    {
        const double tolerance = 10 * error[k];
        if (!std::isfinite(excess[k]) || !std::isfinite(tolerance))
            return box_answer::unsure;
        if (excess[k] > tolerance)
            return box_answer::no;
        if (excess[k] >= -tolerance)
            close = true;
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
