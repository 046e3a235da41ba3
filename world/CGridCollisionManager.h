#ifndef REDEZE_WORLD_CGRIDCOLLISIONMANAGER_H
#define REDEZE_WORLD_CGRIDCOLLISIONMANAGER_H

#include <irrlicht.h>

// The engine's scene collision manager with a faster ray query: its
// getSceneNodeAndCollisionPointFromRay answers bit for bit as the engine's
// (the same node, point and triangle). It walks the scene graph as the
// engine walks it (same order, same node conditions), but
// - a node whose selector is a CGridTriangleSelector answers through its
//   nearest_hit, which tests only the triangles near the ray, copies no
//   list and repeats the engine's per-triangle float arithmetic; other
//   selectors, and rays such a selector does not serve, get the engine's own
//   getCollisionPoint;
// - the inverse of a node's absolute transformation is kept while the
//   transformation stays the same (the engine's getInverse is a pure
//   function of the matrix, so the kept one is the one it would compute);
// - the engine's box test of a node is decided in double, from the same
//   inverse, when each of its comparisons is clear of the float rounding by
//   a wide margin;
// and where the engine's float arithmetic would have to be repeated exactly
// (a box test too close to call; a second candidate node after a hit, which
// the engine tests against a ray it has shortened in float) the whole query
// is handed to the engine. The lidars' queries (one candidate node each)
// never need that.
//
// Every other member is the engine's. Like the engine's, it is not
// reentrant: one query at a time.
class CGridCollisionManager : public irr::scene::ISceneCollisionManager
{
public:
    // Wraps engine (grabbed), the collision manager of smgr (not grabbed:
    // it owns engine, and a scene manager outlives what it hands out only
    // while held).
    CGridCollisionManager(irr::scene::ISceneManager* smgr, irr::scene::ISceneCollisionManager* engine);
    ~CGridCollisionManager() override;

    CGridCollisionManager(const CGridCollisionManager&) = delete;
    CGridCollisionManager& operator=(const CGridCollisionManager&) = delete;

    // The nearest hit of ray (world frame, mm) among the visible nodes under
    // collisionRootNode (the scene's root when null) that have a triangle
    // selector and an ID sharing a bit with idBitMask (any ID when 0), as the
    // engine's manager finds it.
    irr::scene::ISceneNode* getSceneNodeAndCollisionPointFromRay(
        irr::core::line3df ray, irr::core::vector3df& outCollisionPoint, irr::core::triangle3df& outTriangle,
        irr::s32 idBitMask = 0, irr::scene::ISceneNode* collisionRootNode = 0,
        bool noDebugObjects = false) override;

    // The engine's.
    bool getCollisionPoint(const irr::core::line3d<irr::f32>& ray, irr::scene::ITriangleSelector* selector,
                           irr::core::vector3df& outCollisionPoint, irr::core::triangle3df& outTriangle,
                           irr::scene::ISceneNode*& outNode) override;
    irr::core::vector3df getCollisionResultPosition(
        irr::scene::ITriangleSelector* selector, const irr::core::vector3df& ellipsoidPosition,
        const irr::core::vector3df& ellipsoidRadius, const irr::core::vector3df& ellipsoidDirectionAndSpeed,
        irr::core::triangle3df& triout, irr::core::vector3df& hitPosition, bool& outFalling,
        irr::scene::ISceneNode*& outNode, irr::f32 slidingSpeed = 0.0005f,
        const irr::core::vector3df& gravityDirectionAndSpeed = irr::core::vector3df(0.0f, 0.0f,
                                                                                    0.0f)) override;
    irr::core::line3d<irr::f32> getRayFromScreenCoordinates(
        const irr::core::position2d<irr::s32>& pos, irr::scene::ICameraSceneNode* camera = 0) override;
    irr::core::position2d<irr::s32> getScreenCoordinatesFrom3DPosition(
        const irr::core::vector3df& pos, irr::scene::ICameraSceneNode* camera = 0,
        bool useViewPort = false) override;
    irr::scene::ISceneNode* getSceneNodeFromScreenCoordinatesBB(const irr::core::position2d<irr::s32>& pos,
                                                                irr::s32 idBitMask = 0,
                                                                bool bNoDebugObjects = false,
                                                                irr::scene::ISceneNode* root = 0) override;
    irr::scene::ISceneNode* getSceneNodeFromRayBB(const irr::core::line3d<irr::f32>& ray,
                                                  irr::s32 idBitMask = 0, bool bNoDebugObjects = false,
                                                  irr::scene::ISceneNode* root = 0) override;
    irr::scene::ISceneNode* getSceneNodeFromCameraBB(irr::scene::ICameraSceneNode* camera,
                                                     irr::s32 idBitMask = 0,
                                                     bool bNoDebugObjects = false) override;

private:
    // One ray query: what getSceneNodeAndCollisionPointFromRay was asked,
    // and the hit so far.
    struct query
    {
        irr::core::line3df ray;
        irr::s32 bits;
        bool no_debug_objects;
        irr::scene::ISceneNode* best_node;
        irr::core::vector3df best_point;
        irr::core::triangle3df best_triangle;
    };
    // The engine's getPickedNodeFromBBAndSelector over root's children;
    // false when the ray is left to the engine's own query.
    bool pick(irr::scene::ISceneNode* root, query& q);
    // The engine's getCollisionPoint for one node's selector.
    bool collision_point(const irr::core::line3df& ray, irr::scene::ITriangleSelector* selector,
                         irr::core::vector3df& point, irr::core::triangle3df& triangle);
    // absolute.getInverse(out), from the last matrices inverted.
    bool inverse_of(const irr::core::matrix4& absolute, irr::core::matrix4& out);

    irr::scene::ISceneManager* smgr;
    irr::scene::ISceneCollisionManager* engine;

    struct kept_inverse
    {
        irr::core::matrix4 absolute;
        irr::core::matrix4 inverse;
        bool invertible = false;
        bool used = false;
    };
    static constexpr int kept_count = 4;
    kept_inverse kept[kept_count];
    int next_kept = 0;
};

#endif
