/*
 * Writes binary STL files in memory from known triangles, sends them through
 * CLargeBinarySTLMeshFileLoader and compares the resulting buffers with positions worked out from
 * the same triangles. numbered_triangles and stl_bytes supply the input, expected_positions gives
 * the mirrored and reordered corners, and buffer_holds checks a buffer against them exactly.
 * StlLoaderTest holds a null device and one loader, which its tests call directly, through the
 * scene manager, or with a Crecording_file that logs reads and can end early. Some tests also
 * reach into the loader's staging arrays and record buffer, so they depend on those members as
 * well as on the meshes.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <irrlicht.h>

#include "tests/support/null_engine.h"
#include "tests/support/temp_dir.h"
#include "world/CLargeBinarySTLMeshFileLoader.h"

using irr::f32;
using irr::s32;
using irr::u16;
using irr::u32;
using irr::u8;
using irr::core::aabbox3df;
using irr::core::vector3df;
using irr::scene::IAnimatedMesh;
using irr::scene::IMeshBuffer;
using irr::video::S3DVertex;

namespace
{

constexpr u32 full_buffer = CLargeBinarySTLMeshFileLoader::max_buffer_vertices;
// The limit has to be a multiple of three: the split cases expect triangles_per_buffer triangles
// to fill exactly full_buffer vertices, and no triangle may straddle two buffers.
constexpr u32 triangles_per_buffer = full_buffer / 3;

// One triangle as an STL file stores it (right-handed, file order).
struct stl_triangle
{
    vector3df normal;
    vector3df v1;
    vector3df v2;
    vector3df v3;
    // Completes the 50-byte record: twelve floats take 48 bytes and this takes the last two.
    u16 attribute;
};

// Shifts the value out lowest byte first, so the host's byte order plays no part: 100 becomes 64
// 00 00 00 in hex.
void put_u32(std::string& out, u32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put_vector(std::string& out, const vector3df& v)
{
    for (f32 component : {v.X, v.Y, v.Z})
    {
        u32 bits;
        // Copies the bit pattern instead of converting the number, so a value such as 1e-30 or
        // minus zero reaches the file unchanged.
        std::memcpy(&bits, &component, sizeof bits);
        put_u32(out, bits);
    }
}

// A binary STL file, little-endian on any host. The header starts with a
// word other than "solid" so that the engine's own loader reads it as binary.
std::string stl_bytes(const std::vector<stl_triangle>& triangles, u32 declared_count)
{
    // The declared count is independent of the records, which lets a test write a file whose count
    // is a lie. The length is always 84 + 50 * triangles.size() bytes.
    std::string out = "binary STL written by the loader test";
    // Pads the text to the fixed 80-byte header. The text is shorter than that, so nothing is cut
    // and the count lands at offset 80.
    out.resize(80, ' ');
    put_u32(out, declared_count);
    for (const stl_triangle& t : triangles)
    {
        put_vector(out, t.normal);
        put_vector(out, t.v1);
        put_vector(out, t.v2);
        put_vector(out, t.v3);
        out.push_back(static_cast<char>(t.attribute & 0xFF));
        out.push_back(static_cast<char>(t.attribute >> 8));
    }
    return out;
}

std::string stl_bytes(const std::vector<stl_triangle>& triangles)
{
    return stl_bytes(triangles, static_cast<u32>(triangles.size()));
}

// Distinct, exactly representable coordinates for every triangle, a normal
// that is neither unit length nor constant, and attribute bytes that vary.
std::vector<stl_triangle> numbered_triangles(u32 count)
{
    std::vector<stl_triangle> triangles(count);
    for (u32 k = 0; k < count; ++k)
    {
        // Triangle 2 has b = 20, so its corners are (21, -22, 23), (24, -25, 26) and (27, -28,
        // 29). Whole numbers this small are exact in an f32, which lets the tests compare without
        // a tolerance.
        const f32 b = 10.f * static_cast<f32>(k);
        // The y of the normal is -2 throughout, so no normal is zero. The product is cut to 16
        // bits: k = 2 gives 81006 - 65536 = 15470.
        triangles[k] = {vector3df(static_cast<f32>(k % 7), -2.f, 0.5f * static_cast<f32>(k % 3)),
                        vector3df(b + 1, -b - 2, b + 3), vector3df(b + 4, -b - 5, b + 6),
                        vector3df(b + 7, -b - 8, b + 9), static_cast<u16>(k * 40503u)};
    }
    return triangles;
}

// A z of zero turns into minus zero, which same() still treats as equal to zero.
vector3df mirrored(const vector3df& v)
{
    return vector3df(v.X, v.Y, -v.Z);
}

// The three scene vertices a triangle must become, in buffer order.
std::vector<vector3df> expected_positions(const stl_triangle& t)
{
    // Negating one axis makes the cross product of the edges point against the mirrored normal.
    // Swapping the first two corners turns it round again, so winding and normal still agree.
    return {mirrored(t.v2), mirrored(t.v1), mirrored(t.v3)};
}

// Compares exactly. The engine's own vector equality allows a rounding tolerance, under which a
// normal component of 1e-30 and zero would look the same.
bool same(const vector3df& a, const vector3df& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

::testing::AssertionResult buffer_holds(const IMeshBuffer* buffer, const std::vector<stl_triangle>& triangles,
                                        u32 first)
{
    // Has to come first, because the casts below are valid only for this vertex and index type.
    if (buffer->getVertexType() != irr::video::EVT_STANDARD ||
        buffer->getIndexType() != irr::video::EIT_16BIT)
        return ::testing::AssertionFailure() << "not a buffer of S3DVertex with 16-bit indices";
    const u32 n = buffer->getVertexCount();
    // Equal counts also keep the loop, which runs over the vertices, inside the index array.
    if (buffer->getIndexCount() != n)
        return ::testing::AssertionFailure()
               << buffer->getIndexCount() << " indices for " << n << " vertices";
    const S3DVertex* vertices = static_cast<const S3DVertex*>(buffer->getVertices());
    const u16* indices = buffer->getIndices();
    aabbox3df box(0, 0, 0, 0, 0, 0);
    for (u32 i = 0; i < n; ++i)
    {
        // Vertices come in threes in file order, counted from the buffer's first triangle. With
        // first = 10, vertex 7 belongs to triangle 12 and is its second scene corner, the mirrored
        // v1.
        const stl_triangle& t = triangles[first + i / 3];
        const vector3df position = expected_positions(t)[i % 3];
        const S3DVertex& v = vertices[i];
        // Vertices are not shared between triangles, so each index equals its own position and
        // restarts at zero in every buffer.
        if (indices[i] != i)
            return ::testing::AssertionFailure() << "index " << i << " is " << indices[i];
        if (!same(v.Pos, position) || !same(v.Normal, mirrored(t.normal)) || v.Color.color != 0xFFFFFFFF ||
            v.TCoords.X != 0.f || v.TCoords.Y != 0.f)
            return ::testing::AssertionFailure()
                   << "vertex " << i << " of triangle " << first + i / 3 << " is (" << v.Pos.X << ", "
                   << v.Pos.Y << ", " << v.Pos.Z << ")";
        // Starting from the first vertex keeps the origin out of the box unless a vertex lies
        // there. With no vertices the box stays at the origin, which is what an empty buffer must
        // report.
        if (i == 0)
            box.reset(position);
        else
            box.addInternalPoint(position);
    }
    if (!same(buffer->getBoundingBox().MinEdge, box.MinEdge) ||
        !same(buffer->getBoundingBox().MaxEdge, box.MaxEdge))
        return ::testing::AssertionFailure() << "buffer box does not enclose exactly its vertices";
    return ::testing::AssertionSuccess();
}

bool same_box(const aabbox3df& a, const aabbox3df& b)
{
    return same(a.MinEdge, b.MinEdge) && same(a.MaxEdge, b.MaxEdge);
}

// An in-memory file that records the size of every read, and can stop
// delivering bytes before the size it reports (a file that shrinks while
// it is read).
class Crecording_file : public irr::io::IReadFile
{
public:
    // Everything is deliverable at first; a test lowers deliverable afterwards to make the file
    // end early.
    explicit Crecording_file(const std::string& contents)
        : bytes(contents), deliverable(static_cast<long>(contents.size())), position(0), name("recorded.stl")
    {
    }

    s32 read(void* buffer, u32 size) override
    {
        // Logs the size asked for before anything can fail, so short and empty reads are counted
        // too.
        reads.push_back(size);
        // Cuts the read at the deliverable end. At position 134 with 154 deliverable, a request
        // for 50 bytes ends at 154 and returns 20.
        const long end = std::min(position + static_cast<long>(size), deliverable);
        // Covers a position at or past the deliverable end, which seek() permits because it checks
        // against the reported size. Without this the length given to memcpy would be negative.
        if (end <= position)
            return 0;
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(end - position));
        const s32 delivered = static_cast<s32>(end - position);
        position = end;
        return delivered;
    }
    bool seek(long final_position, bool relative) override
    {
        const long target = relative ? position + final_position : final_position;
        // A refused seek leaves the position where it was. Seeking exactly to the end is allowed.
        if (target < 0 || target > getSize())
            return false;
        position = target;
        return true;
    }
    // Reports the full length even when deliverable is smaller; that gap is what imitates a
    // shrinking file.
    long getSize() const override { return static_cast<long>(bytes.size()); }
    long getPos() const override { return position; }
    const irr::io::path& getFileName() const override { return name; }

    std::string bytes;
    long deliverable;
    long position;
    irr::io::path name;
    std::vector<u32> reads;
};

// A null-driver device with the loader registered as the program does it.
class StlLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device.reset(quiet_null_device());
        // Stops the set-up before the null device would be used on the next line.
        ASSERT_TRUE(device);
        smgr = device->getSceneManager();
        loader.reset(new CLargeBinarySTLMeshFileLoader());
        // The scene manager asks the loaders added last first, so this one gets .stl files before
        // the engine's own loader does.
        smgr->addExternalMeshLoader(loader.get());
    }

    // Straight through the loader, from the engine's memory file.
    ref<IAnimatedMesh> load(const std::string& bytes)
    {
        // The file reads straight from the caller's string without owning it, hence the false. The
        // const_cast is acceptable because a read file does not write to its memory, and the file
        // is released before this function returns.
        ref<irr::io::IReadFile> file(device->getFileSystem()->createMemoryReadFile(
            const_cast<char*>(bytes.data()), static_cast<s32>(bytes.size()), "memory.stl", false));
        return ref<IAnimatedMesh>(loader->createMesh(file.get()));
    }

    // The engine's own STL loader of the same scene manager.
    irr::scene::IMeshLoader* built_in_loader() const
    {
        for (u32 i = 0; i < smgr->getMeshLoaderCount(); ++i)
        {
            irr::scene::IMeshLoader* candidate = smgr->getMeshLoader(i);
            // Both loaders accept the extension, so the pointer comparison is what tells them
            // apart.
            if (candidate != loader.get() && candidate->isALoadableFileExtension("x.stl"))
                return candidate;
        }
        return nullptr;
    }

    ref<irr::IrrlichtDevice> device;
    // Borrowed from the device and valid only while the device lives.
    irr::scene::ISceneManager* smgr = nullptr;
    ref<CLargeBinarySTLMeshFileLoader> loader;
};

// A triangle count and the vertex count expected in each buffer, in order.
struct split_case
{
    u32 triangles;
    std::vector<u32> buffer_vertices;
};

// Found by the test framework through its name, so a failure shows the count instead of raw bytes.
void PrintTo(const split_case& c, std::ostream* out)
{
    *out << c.triangles << " triangles";
}

class StlLoaderSplitTest : public StlLoaderTest, public ::testing::WithParamInterface<split_case>
{
};

TEST_P(StlLoaderSplitTest, FillsBuffersOfAtMost65535VerticesInFileOrder)
{
    const split_case& c = GetParam();
    const std::vector<stl_triangle> triangles = numbered_triangles(c.triangles);
    ref<IAnimatedMesh> mesh = load(stl_bytes(triangles));
    ASSERT_TRUE(mesh);

    ASSERT_EQ(mesh->getFrameCount(), 1u);
    irr::scene::IMesh* frame = mesh->getMesh(0);
    // Has to hold before the loop, which uses the expected list to decide which buffers to fetch.
    ASSERT_EQ(frame->getMeshBufferCount(), c.buffer_vertices.size());
    ASSERT_EQ(mesh->getMeshBufferCount(), c.buffer_vertices.size());

    u32 first = 0;
    aabbox3df mesh_box(0, 0, 0, 0, 0, 0);
    for (u32 b = 0; b < c.buffer_vertices.size(); ++b)
    {
        const IMeshBuffer* buffer = frame->getMeshBuffer(b);
        ASSERT_EQ(buffer->getVertexCount(), c.buffer_vertices[b]) << "buffer " << b;
        EXPECT_TRUE(buffer_holds(buffer, triangles, first)) << "buffer " << b;
        // Moves on to the file position where the next buffer must begin, so a triangle lost,
        // repeated or reordered at a boundary shows up in the next comparison.
        first += buffer->getVertexCount() / 3;
        if (b == 0)
            mesh_box = buffer->getBoundingBox();
        else
            mesh_box.addInternalBox(buffer->getBoundingBox());
    }
    // The buffers together hold as many triangles as the file.
    EXPECT_EQ(first, c.triangles);
    EXPECT_TRUE(same_box(frame->getBoundingBox(), mesh_box));
    EXPECT_TRUE(same_box(mesh->getBoundingBox(), mesh_box));
}

// The counts sit on both sides of each boundary. An exactly full buffer must not be followed by an
// empty one, one triangle more must open a buffer of 3 vertices, and zero triangles still give one
// buffer. Generated names such as t1 must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Counts, StlLoaderSplitTest,
                         ::testing::Values(split_case{0, {0}}, split_case{1, {3}}, split_case{2, {6}},
                                           split_case{triangles_per_buffer, {full_buffer}},
                                           split_case{triangles_per_buffer + 1, {full_buffer, 3}},
                                           split_case{2 * triangles_per_buffer, {full_buffer, full_buffer}},
                                           split_case{2 * triangles_per_buffer + 1,
                                                      {full_buffer, full_buffer, 3}}),
                         [](const ::testing::TestParamInfo<split_case>& info)
                         { return "t" + std::to_string(info.param.triangles); });

TEST_F(StlLoaderTest, EmptyFileOfZeroTrianglesHasOneEmptyBufferAtTheOrigin)
{
    // Just the 84 bytes of header and count. This is a valid file, unlike the 84-byte case in
    // bad_files, whose count promises two records.
    ref<IAnimatedMesh> mesh = load(stl_bytes({}));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getMeshBuffer(0u)->getVertexCount(), 0u);
    EXPECT_TRUE(same_box(mesh->getBoundingBox(), aabbox3df(0, 0, 0, 0, 0, 0)));
    EXPECT_TRUE(same_box(mesh->getMeshBuffer(0u)->getBoundingBox(), aabbox3df(0, 0, 0, 0, 0, 0)));
}

TEST_F(StlLoaderTest, WritesVertices213WithZNegatedAndNormalAsStored)
{
    const stl_triangle t = {vector3df(0, 0, 1), vector3df(1, 2, 3), vector3df(4, 5, 6), vector3df(7, 8, 9),
                            0};
    ref<IAnimatedMesh> mesh = load(stl_bytes({t}));
    ASSERT_TRUE(mesh);
    const IMeshBuffer* buffer = mesh->getMeshBuffer(0u);
    ASSERT_EQ(buffer->getVertexCount(), 3u);
    const S3DVertex* v = static_cast<const S3DVertex*>(buffer->getVertices());
    // The second file corner comes first, with z negated: (4, 5, 6) is stored as (4, 5, -6).
    EXPECT_TRUE(same(v[0].Pos, vector3df(4, 5, -6)));
    EXPECT_TRUE(same(v[1].Pos, vector3df(1, 2, -3)));
    EXPECT_TRUE(same(v[2].Pos, vector3df(7, 8, -9)));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(same(v[i].Normal, vector3df(0, 0, -1))) << i;
        EXPECT_EQ(v[i].Color.color, 0xFFFFFFFFu) << i;
        EXPECT_TRUE(v[i].TCoords == irr::core::vector2df(0, 0)) << i;
        EXPECT_EQ(buffer->getIndices()[i], i);
    }
    // Negation swaps the ends of the z range: 3 to 9 in the file becomes -9 to -3 in the box.
    EXPECT_TRUE(same_box(mesh->getBoundingBox(), aabbox3df(1, 2, -9, 7, 8, -3)));
}

TEST_F(StlLoaderTest, CopiesNormalsWithoutNormalisingOrRecomputingThem)
{
    const vector3df corner[3] = {vector3df(0, 0, 0), vector3df(10, 0, 0), vector3df(0, 10, 0)};
    // The corners' true normal is (0, 0, 1), which none of these equals, so recomputing would
    // show. The second has length 13 and the third about 0.5, so normalising would show as well.
    const vector3df stored[] = {vector3df(0, 0, 0), vector3df(3, -4, 12), vector3df(1e-30f, 0, -0.5f)};
    for (const vector3df& normal : stored)
    {
        ref<IAnimatedMesh> mesh = load(stl_bytes({{normal, corner[0], corner[1], corner[2], 0}}));
        ASSERT_TRUE(mesh);
        const S3DVertex* v = static_cast<const S3DVertex*>(mesh->getMeshBuffer(0u)->getVertices());
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(same(v[i].Normal, mirrored(normal)))
                << normal.X << " " << normal.Y << " " << normal.Z;
    }
}

TEST_F(StlLoaderTest, AttributeBytesNeverChangeTheResult)
{
    std::vector<stl_triangle> triangles = numbered_triangles(4);
    // The values include bit 15 both clear and set. buffer_holds insists on opaque white vertices,
    // so an attribute used as a colour would fail there.
    for (u16 attribute : {0x0000, 0x7C00, 0x8000, 0xFFFF})
    {
        for (stl_triangle& t : triangles)
            t.attribute = attribute;
        ref<IAnimatedMesh> mesh = load(stl_bytes(triangles));
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(buffer_holds(mesh->getMeshBuffer(0u), triangles, 0)) << "attribute " << attribute;
    }
}

// Same geometry as the engine's own loader, which mirrors x instead of z and
// writes STL vertices 3, 2, 1: a half turn about y maps one onto the other
// with the same winding, i.e. each triangle's vertices shifted by one place.
TEST_F(StlLoaderTest, AgreesWithTheEngineLoaderUpToAHalfTurnAboutY)
{
    irr::scene::IMeshLoader* engine_loader = built_in_loader();
    ASSERT_NE(engine_loader, nullptr);
    // Non-zero normals and attributes without bit 15: the engine's loader
    // would recompute the first and turn the second into colours.
    std::vector<stl_triangle> triangles = numbered_triangles(50);
    // Triangle 1, for example, goes from 0x9E37 to 0x1E37.
    for (stl_triangle& t : triangles)
        t.attribute &= 0x7FFF;
    const std::string bytes = stl_bytes(triangles);

    ref<IAnimatedMesh> ours = load(bytes);
    // A second file over the same bytes gives the engine's loader its own read position, starting
    // at zero.
    ref<irr::io::IReadFile> file(device->getFileSystem()->createMemoryReadFile(
        const_cast<char*>(bytes.data()), static_cast<s32>(bytes.size()), "engine.stl", false));
    ref<IAnimatedMesh> theirs(engine_loader->createMesh(file.get()));
    ASSERT_TRUE(ours);
    ASSERT_TRUE(theirs);
    const IMeshBuffer* a = ours->getMeshBuffer(0u);
    const IMeshBuffer* b = theirs->getMeshBuffer(0u);
    ASSERT_EQ(a->getVertexCount(), b->getVertexCount());
    const S3DVertex* va = static_cast<const S3DVertex*>(a->getVertices());
    const S3DVertex* vb = static_cast<const S3DVertex*>(b->getVertices());
    const u16* ib = b->getIndices();
    // The engine's (-x, y, z) becomes (x, y, -z), which is how our loader stores the same corner.
    auto half_turn = [](const vector3df& v)
    {
        return vector3df(-v.X, v.Y, -v.Z);
    };
    for (u32 i = 0; i < a->getVertexCount(); ++i)
    {
        const u32 triangle = i / 3;
        // Our order is 2, 1, 3 and the engine's is 3, 2, 1, so our places 0, 1 and 2 match its
        // places 1, 2 and 0. Going through the index array avoids assuming how the engine lays out
        // its vertices.
        const S3DVertex& other = vb[ib[3 * triangle + (i % 3 + 1) % 3]];
        ASSERT_TRUE(same(va[i].Pos, half_turn(other.Pos))) << "vertex " << i;
        ASSERT_TRUE(same(va[i].Normal, half_turn(other.Normal))) << "vertex " << i;
    }
}

TEST_F(StlLoaderTest, MakesOne50ByteReadPerTriangleAfterTheCount)
{
    // Lives on the stack although it is reference counted, so the loader must not release more
    // references than it takes.
    Crecording_file file(stl_bytes(numbered_triangles(3)));
    ref<IAnimatedMesh> mesh(loader->createMesh(&file));
    ASSERT_TRUE(mesh);
    // The header does not appear because it is never read; the first request is the 4-byte count.
    EXPECT_EQ(file.reads, (std::vector<u32>{4, 50, 50, 50}));
}

TEST_F(StlLoaderTest, BytesAfterTheLastRecordAreNotRead)
{
    const std::vector<stl_triangle> triangles = numbered_triangles(2);
    // The file has 214 bytes where two records need 184, so a size larger than the count requires
    // must be accepted.
    ref<IAnimatedMesh> mesh = load(stl_bytes(triangles) + std::string(30, '\x7F'));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_EQ(mesh->getMeshBuffer(0u)->getVertexCount(), 6u);
    EXPECT_TRUE(buffer_holds(mesh->getMeshBuffer(0u), triangles, 0));
}

TEST_F(StlLoaderTest, ASecondLoadLeavesTheFirstMeshUnchanged)
{
    const std::vector<stl_triangle> first = numbered_triangles(2);
    ref<IAnimatedMesh> mesh = load(stl_bytes(first));
    ASSERT_TRUE(mesh);
    const aabbox3df box_before = mesh->getBoundingBox();

    // Different coordinates for every staging slot the first load used.
    std::vector<stl_triangle> second = numbered_triangles(triangles_per_buffer + 1);
    // numbered_triangles gives triangle k the same corners whatever the total. Without this shift
    // the reused slots would receive the values they already held, and a mesh still pointing into
    // them would look unchanged.
    for (stl_triangle& t : second)
        t.v1.Y += 1000.f;
    ref<IAnimatedMesh> other = load(stl_bytes(second));
    ASSERT_TRUE(other);

    ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_TRUE(buffer_holds(mesh->getMeshBuffer(0u), first, 0));
    EXPECT_TRUE(same_box(mesh->getBoundingBox(), box_before));
}

struct bad_file_case
{
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string bytes;
};

void PrintTo(const bad_file_case& c, std::ostream* out)
{
    *out << c.name << " (" << c.bytes.size() << " bytes)";
}

// The text is 141 bytes long, enough to reach past the count. Bytes 80 to 83 fall inside a vertex
// line and read as 0x30203020, over 800 million triangles, so the size check has to refuse it.
std::string ascii_stl()
{
    return "solid cube\n"
           "  facet normal 0 0 1\n"
           "    outer loop\n"
           "      vertex 0 0 0\n"
           "      vertex 1 0 0\n"
           "      vertex 0 1 0\n"
           "    endloop\n"
           "  endfacet\n"
           "endsolid cube\n";
}

std::vector<bad_file_case> bad_files()
{
    // 184 bytes: 84 plus two records. The huge counts below also test the width of the size
    // calculation: cut to 32 bits, 50 * 0xFFFFFFFF + 84 gives 34 and 50 * 0x80000000 + 84 gives
    // 84, and both files are longer than that.
    const std::string two = stl_bytes(numbered_triangles(2));
    return {
        {"empty", ""},
        {"shorter_than_the_count", two.substr(0, 83)},
        {"count_without_records", two.substr(0, 84)},
        {"half_a_record_missing", two.substr(0, 84 + 75)},
        {"one_byte_short", two.substr(0, two.size() - 1)},
        {"count_of_four_billion", stl_bytes({}, 0xFFFFFFFFu) + std::string(16, '\0')},
        {"count_of_two_billion", stl_bytes(numbered_triangles(1), 0x80000000u)},
        // 50 * 85899346 = 2^32 + 4: in 32 bits the file would seem to need 88 bytes.
        {"count_whose_size_wraps_32_bits", stl_bytes(numbered_triangles(1), 85899346u)},
        {"ascii_text", ascii_stl()},
    };
}

class StlLoaderBadFileTest : public StlLoaderTest, public ::testing::WithParamInterface<bad_file_case>
{
};

// Refused from the file size alone: no record is read, so a huge count
// costs neither a long loop nor a large allocation.
TEST_P(StlLoaderBadFileTest, GivesNoMeshWithoutReadingARecord)
{
    Crecording_file file(GetParam().bytes);
    // A fill pattern that reveals any write to the record buffer during the load.
    std::memset(loader->record, 0xA5, sizeof loader->record);
    ref<IAnimatedMesh> mesh(loader->createMesh(&file));
    EXPECT_FALSE(mesh);
    // The one permitted read is that of the count; a file too short to hold it may be refused with
    // none.
    EXPECT_LE(file.reads.size(), 1u);
    for (u8 byte : loader->record)
        ASSERT_EQ(byte, 0xA5);

    // The engine's own memory file agrees.
    EXPECT_FALSE(load(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Files, StlLoaderBadFileTest, ::testing::ValuesIn(bad_files()),
                         [](const ::testing::TestParamInfo<bad_file_case>& info) { return info.param.name; });

TEST_F(StlLoaderTest, AFileThatEndsWhileItIsReadGivesNoMesh)
{
    Crecording_file file(stl_bytes(numbered_triangles(3)));
    // The reported size is still 234, so the size check passes. The first record arrives whole and
    // the second read gets 20 of its 50 bytes.
    file.deliverable = 84 + 50 + 20;
    EXPECT_FALSE(ref<IAnimatedMesh>(loader->createMesh(&file)));
}

TEST_F(StlLoaderTest, LoadsNothingWithoutItsStagingArrays)
{
    const std::string bytes = stl_bytes(numbered_triangles(1));
    // Kept aside so that the array can be put back. The checks use EXPECT, which carries on after
    // a failure, so the pointer is restored either way.
    S3DVertex* vertices = loader->vertices;
    loader->vertices = nullptr;
    EXPECT_FALSE(load(bytes));
    loader->vertices = vertices;

    u16* indices = loader->indices;
    loader->indices = nullptr;
    EXPECT_FALSE(load(bytes));
    loader->indices = indices;

    // With both arrays back the same bytes load, so the refusals above came from the missing
    // arrays and not from the file.
    EXPECT_TRUE(load(bytes));
}

TEST(StlLoaderExtension, AcceptsStlInAnyCaseAfterTheLastDot)
{
    ref<CLargeBinarySTLMeshFileLoader> loader(new CLargeBinarySTLMeshFileLoader());
    struct name_case
    {
        const char* name;
        bool loadable;
    };
    // The last name has its final dot in the folder part, so what follows it is stl/model and not
    // an extension. A bare stl has no dot at all.
    const name_case cases[] = {
        {"Track.STL", true},    {"arche.stl", true},      {"a.b.Stl", true},   {"bordure v2.STL", true},
        {"folder/x.sTl", true}, {"model.stla", false},    {"model.st", false}, {"model", false},
        {"stl", false},         {"model.stl.bak", false}, {"model.", false},   {"x.stl/model", false},
    };
    for (const name_case& c : cases)
        EXPECT_EQ(loader->isALoadableFileExtension(c.name), c.loadable) << c.name;
}

TEST(StlLoaderConstruction, IndicesCountUpFromZero)
{
    ref<CLargeBinarySTLMeshFileLoader> loader(new CLargeBinarySTLMeshFileLoader());
    ASSERT_NE(loader->vertices, nullptr);
    ASSERT_NE(loader->indices, nullptr);
    // Covers the whole array, because a full buffer uses all of its indices.
    for (u32 k = 0; k < full_buffer; ++k)
        ASSERT_EQ(loader->indices[k], k);
}

// The path the track takes: the scene manager opens the file, caches the
// mesh, and a node with a plain triangle selector is hit by a ray at the
// one triangle that lives in the second buffer.
TEST_F(StlLoaderTest, RayHitsATriangleOfTheSecondBufferThroughGetMesh)
{
    // A full first buffer of small triangles well away from the ray, then one
    // large triangle in the plane z = 100 mm (z = -100 mm in the scene).
    std::vector<stl_triangle> triangles(triangles_per_buffer + 1);
    for (u32 k = 0; k < triangles_per_buffer; ++k)
    {
        // Keeps the small triangles at x of 5000 and more, while the ray runs at x = 100.
        const f32 x = 5000.f + static_cast<f32>(k);
        triangles[k] = {vector3df(0, 0, 1), vector3df(x, 0, 0), vector3df(x + 1, 0, 0), vector3df(x, 1, 0),
                        0};
    }
    triangles.back() = {vector3df(0, 0, 1), vector3df(0, 0, 100), vector3df(1000, 0, 100),
                        vector3df(0, 1000, 100), 0};
    Ctemp_dir folder;
    const std::string path = folder.write("large track.STL", stl_bytes(triangles));

    // This pointer is borrowed from the mesh cache, so unlike the results of load() it is not
    // wrapped in a ref.
    IAnimatedMesh* mesh = smgr->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    EXPECT_EQ(mesh->getMeshBuffer(1u)->getVertexCount(), 3u);
    EXPECT_EQ(smgr->getMeshCache()->getMeshByName(path.c_str()), mesh);
    // The second request must give the same object, taken from the cache rather than loaded again.
    EXPECT_EQ(smgr->getMesh(path.c_str()), mesh);

    irr::scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(same_box(node->getBoundingBox(), mesh->getBoundingBox()));
    // The last small triangle reaches x = 5000 + (triangles_per_buffer - 1) + 1. The large one
    // supplies y = 1000 and z = -100, so the box is right only if both buffers count.
    EXPECT_TRUE(
        same_box(mesh->getBoundingBox(), aabbox3df(0, 0, -100, 5000.f + triangles_per_buffer, 1000, 0)));
    ref<irr::scene::ITriangleSelector> selector(smgr->createTriangleSelector(mesh, node));
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->getTriangleCount(), static_cast<s32>(triangles.size()));
    node->setTriangleSelector(selector.get());

    // Runs along z through (100, 200), which is inside the large triangle because 100 + 200 is
    // less than 1000.
    const irr::core::line3df ray(vector3df(100, 200, -1000), vector3df(100, 200, 1000));
    vector3df hit;
    irr::core::triangle3df triangle;
    irr::scene::ISceneNode* hit_node = nullptr;
    ASSERT_TRUE(
        smgr->getSceneCollisionManager()->getCollisionPoint(ray, selector.get(), hit, triangle, hit_node));
    // Uses a tolerance because the intersection is calculated, while the corners below are copies
    // and can be compared exactly.
    EXPECT_TRUE(hit.equals(vector3df(100, 200, -100)));
    EXPECT_EQ(hit_node, node);
    // The corners come back in buffer order: file corner 2, then 1, then 3. The node is at the
    // origin, so they are not moved.
    EXPECT_TRUE(same(triangle.pointA, vector3df(1000, 0, -100)));
    EXPECT_TRUE(same(triangle.pointB, vector3df(0, 0, -100)));
    EXPECT_TRUE(same(triangle.pointC, vector3df(0, 1000, -100)));
}

}  // namespace
