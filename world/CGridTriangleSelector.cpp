#include "world/CGridTriangleSelector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using irr::f32;
using irr::f64;
using irr::s32;
using irr::u32;
using irr::core::aabbox3df;
using irr::core::line3df;
using irr::core::matrix4;
using irr::core::triangle3df;
using irr::core::vector3df;

CGridTriangleSelector::CGridTriangleSelector(irr::scene::ISceneManager* smgr, irr::scene::IMesh* mesh,
                                             irr::scene::ISceneNode* node, f64 cell_size)
    : smgr(smgr), mesh(nullptr), node(node)
{
#ifdef _DEBUG
    setDebugName("CGridTriangleSelector");
#endif
    plain = mesh && smgr ? smgr->createTriangleSelector(mesh, node) : nullptr;
    index = std::make_shared<const Cgrid_triangle_index>(mesh, plain, cell_size);
}

CGridTriangleSelector::CGridTriangleSelector(irr::scene::ISceneManager* smgr, irr::scene::IMesh* mesh,
                                             irr::scene::ISceneNode* node,
                                             std::shared_ptr<const Cgrid_triangle_index> shared)
    : smgr(smgr), mesh(shared ? mesh : nullptr), node(node), index(std::move(shared))
{
#ifdef _DEBUG
    setDebugName("CGridTriangleSelector");
#endif
    if (!index)
        index = std::make_shared<const Cgrid_triangle_index>(nullptr, nullptr);
    if (this->mesh)
        this->mesh->grab();
}

CGridTriangleSelector::~CGridTriangleSelector()
{
    if (plain)
        plain->drop();
    if (mesh)
        mesh->drop();
}

irr::scene::ITriangleSelector* CGridTriangleSelector::engine_selector() const
{
    if (!plain && mesh && smgr && index->engine_count() > 0)
        plain = smgr->createTriangleSelector(mesh, node);
    return plain;
}

const CGridTriangleSelector::frame_state& CGridTriangleSelector::refresh(const matrix4* transform) const
{
    static const matrix4 identity;
    const matrix4& absolute = node ? node->getAbsoluteTransformation() : identity;
    // The frame the index was placed at: the same triangles, inverse and
    // planes as this selector would compute for it.
    const frame_state& placed = index->placement();
    if (!transform && placed.valid &&
        std::memcmp(absolute.pointer(), placed.absolute.pointer(), sizeof(f32) * 16) == 0)
        return placed;
    if (own.valid && own.has_transform == (transform != nullptr) &&
        std::memcmp(absolute.pointer(), own.absolute.pointer(), sizeof(f32) * 16) == 0 &&
        (!transform || std::memcmp(transform->pointer(), own.transform.pointer(), sizeof(f32) * 16) == 0))
        return own;
    index->compute_frame(own, absolute, transform, engine_selector(), node != nullptr);
    return own;
}

bool CGridTriangleSelector::grid_serves_current_frame() const
{
    return refresh(nullptr).grid_usable;
}

s32 CGridTriangleSelector::getTriangleCount() const
{
    return index->engine_count();
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const matrix4* transform) const
{
    outTriangleCount = 0;
    if (const irr::scene::ITriangleSelector* engine = engine_selector())
        engine->getTriangles(triangles, arraySize, outTriangleCount, transform);
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const aabbox3df& box, const matrix4* transform) const
{
    outTriangleCount = 0;
    if (const irr::scene::ITriangleSelector* engine = engine_selector())
        engine->getTriangles(triangles, arraySize, outTriangleCount, box, transform);
}

void CGridTriangleSelector::getTriangles(triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const line3df& line, const matrix4* transform) const
{
    outTriangleCount = 0;
    if (index->engine_count() <= 0 || arraySize <= 0)
        return;
    const std::vector<triangle3df>& local = index->local();
    if (local.empty())
    {
        if (const irr::scene::ITriangleSelector* engine = engine_selector())
            engine->getTriangles(triangles, arraySize, outTriangleCount, line, transform);
        return;
    }
    const frame_state& frame = refresh(transform);
    const std::vector<triangle3df>& world = frame.world;

    // The engine's filter: the line's box taken into the object frame, then
    // every triangle not wholly on the far side of one of its faces.
    aabbox3df box(line.start);
    box.addInternalPoint(line.end);
    if (node)
    {
        if (!frame.invertible)
        {
            // The engine's box filter reads an unset matrix here (the
            // collision manager skips such nodes): all triangles stand in.
            outTriangleCount = std::min(arraySize, static_cast<s32>(world.size()));
            std::copy(world.begin(), world.begin() + outTriangleCount, triangles);
            return;
        }
        frame.inverse.transformBoxEx(box);
    }
    if (!box.intersectsWithBox(index->local_box()))
        return;

    s32 count = 0;
    Cgrid_triangle_index::ray_query q;
    if (!frame.grid_usable || !index->prepare(line, frame, marks, q))
    {
        for (std::size_t i = 0; i < local.size() && count < arraySize; ++i)
            if (!local[i].isTotalOutsideBox(box))
                triangles[count++] = world[i];
        outTriangleCount = count;
        return;
    }

    // The triangles handed to every ray, and those near the ray that the
    // engine might hit, up to where a hit is sure; in ascending order.
    candidates.clear();
    for (u32 i : index->everywhere())
        if (!local[i].isTotalOutsideBox(box))
            candidates.push_back(i);
    index->walk(q,
                [&](u32 i)
                {
                    const Cgrid_triangle_index::verdict v = index->classify(q, i);
                    if (v.miss || local[i].isTotalOutsideBox(box))
                        return;
                    candidates.push_back(i);
                    q.stop = std::min(q.stop, v.sure_fraction);
                });
    std::sort(candidates.begin(), candidates.end());
    for (u32 i : candidates)
    {
        if (count == arraySize)
            break;
        triangles[count++] = world[i];
    }
    outTriangleCount = count;
}

CGridTriangleSelector::ray_answer CGridTriangleSelector::nearest_hit(const line3df& ray, vector3df& point,
                                                                     triangle3df& triangle) const
{
    // The engine's getCollisionPoint: no triangles, no hit.
    if (getTriangleCount() <= 0)
        return ray_answer::miss;
    if (index->local().empty())
        return ray_answer::ask_engine;
    return index->nearest_hit(ray, refresh(nullptr), node != nullptr, marks, point, &triangle);
}

irr::scene::ISceneNode* CGridTriangleSelector::getSceneNodeForTriangle(u32 triangleIndex) const
{
    // The engine's selector answers its node whatever the index.
    (void)triangleIndex;
    return node;
}

u32 CGridTriangleSelector::getSelectorCount() const
{
    return 1;
}

irr::scene::ITriangleSelector* CGridTriangleSelector::getSelector(u32 index)
{
    return index ? nullptr : this;
}

const irr::scene::ITriangleSelector* CGridTriangleSelector::getSelector(u32 index) const
{
    return index ? nullptr : this;
}
