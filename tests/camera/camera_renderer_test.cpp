// The CPU camera on small scenes whose pictures are known: the floor's
// texels under the pixels' centres and the mip level of a far floor,
// polygons hiding what is behind them, back faces, fog, boxes, the near
// plane, the lens and the noise; and the scene's joining of triangles into
// faces. The window's own picture is compared in tests/e2e/
// test_camera_picture.py.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/Ccamera_renderer.h"
#include "camera/camera_look.h"
#include "sensor/camera_lens.h"

using irr::core::triangle3df;
using irr::core::vector3df;

namespace
{
constexpr double pi = 3.14159265358979323846;

// A floor texture of side texels whose every texel has its own colour:
// red = column, green = row, blue = 7.
rgb_image numbered_texture(int side)
{
    rgb_image t;
    t.width = t.height = side;
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u)
        {
            t.rgb.push_back(static_cast<std::uint8_t>(u));
            t.rgb.push_back(static_cast<std::uint8_t>(v));
            t.rgb.push_back(7);
        }
    return t;
}

rgb_image plain_texture(std::uint8_t grey)
{
    rgb_image t;
    t.width = t.height = 4;
    t.rgb.assign(4 * 4 * 3, grey);
    return t;
}

// A quad a-b-c-d as two triangles seen from the side of (b - a) x (c - a).
void add_quad(std::vector<triangle3df>& out, vector3df a, vector3df b, vector3df c, vector3df d)
{
    out.push_back(triangle3df(a, b, c));
    out.push_back(triangle3df(a, c, d));
}

// A wall across the -X direction at x, facing +X (towards a camera at larger
// x looking towards -X), from z0 to z1 and from y = 0 to height.
void add_wall_facing_plus_x(std::vector<triangle3df>& out, float x, float z0, float z1, float height)
{
    add_quad(out, {x, 0, z1}, {x, 0, z0}, {x, height, z0}, {x, height, z1});
}

Ccamera_scene::piece piece_of(const std::vector<triangle3df>& triangles, std::uint8_t r, std::uint8_t g,
                              std::uint8_t b, bool fogged = true)
{
    Ccamera_scene::piece p;
    p.triangles = triangles;
    p.rgb[0] = r;
    p.rgb[1] = g;
    p.rgb[2] = b;
    p.fogged = fogged;
    return p;
}

camera_description camera(int width, int height, double fov_deg)
{
    camera_description d;
    d.width = width;
    d.height = height;
    d.fov_deg = fov_deg;
    return d;
}

sensor_pose eye_at(double x, double y, double z, double heading_deg, double pitch_deg)
{
    sensor_pose p;
    p.x_mm = x;
    p.y_mm = y;
    p.z_mm = z;
    p.heading_deg = heading_deg;
    p.pitch_deg = pitch_deg;
    return p;
}

struct picture
{
    int width;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

picture render(Ccamera_renderer& r, const Ccamera_scene& scene, const sensor_pose& eye,
               const std::vector<camera_box>& boxes = {})
{
    picture p{r.width(), std::vector<std::uint8_t>(r.picture_bytes())};
    r.render(scene, eye, boxes.data(), boxes.size(), p.rgb.data());
    return p;
}

bool is_sky(const std::uint8_t* c)
{
    return c[0] == camera_look::sky[0] && c[1] == camera_look::sky[1] && c[2] == camera_look::sky[2];
}
}  // namespace

TEST(camera_scene, a_boxs_twelve_triangles_become_its_six_faces)
{
    std::vector<triangle3df> t;
    const vector3df p[8] = {{0, 0, 0},  {100, 0, 0},  {100, 0, 100},  {0, 0, 100},
                            {0, 50, 0}, {100, 50, 0}, {100, 50, 100}, {0, 50, 100}};
    // Each face seen from outside.
    add_quad(t, p[0], p[1], p[2], p[3]);  // bottom, normal -y
    add_quad(t, p[4], p[7], p[6], p[5]);  // top, +y
    add_quad(t, p[0], p[4], p[5], p[1]);  // z = 0, -z
    add_quad(t, p[3], p[2], p[6], p[7]);  // z = 100, +z
    add_quad(t, p[0], p[3], p[7], p[4]);  // x = 0, -x
    add_quad(t, p[1], p[5], p[6], p[2]);  // x = 100, +x
    const Ccamera_scene scene(plain_texture(100), {piece_of(t, 255, 255, 255)});
    ASSERT_EQ(scene.polygons().size(), 6u);
    for (const Ccamera_scene::polygon& q : scene.polygons())
    {
        EXPECT_EQ(q.count, 4);
        // The normal points out of the box: away from its centre.
        const double out =
            q.normal[0] * (q.x[0] - 50) + q.normal[1] * (q.y[0] - 25) + q.normal[2] * (q.z[0] - 50);
        EXPECT_GT(out, 0);
    }
}

TEST(camera_scene, a_straight_walls_patches_join_and_a_bend_stays_two_faces)
{
    std::vector<triangle3df> straight, bent;
    for (int k = 0; k < 4; ++k)
        add_wall_facing_plus_x(straight, 0, 250.f * k, 250.f * (k + 1), 120);
    add_wall_facing_plus_x(bent, 0, 0, 250, 120);
    // A second patch turned by 3 degrees about its shared edge.
    const float c = std::cos(3 * pi / 180), s = std::sin(3 * pi / 180);
    add_quad(bent, {0, 0, 250}, {-250 * s, 0, 250 + 250 * c}, {-250 * s, 120, 250 + 250 * c}, {0, 120, 250});
    EXPECT_EQ(Ccamera_scene(plain_texture(100), {piece_of(straight, 255, 255, 255)}).polygons().size(), 1u);
    EXPECT_EQ(Ccamera_scene(plain_texture(100), {piece_of(bent, 255, 255, 255)}).polygons().size(), 2u);
    // Two pieces (two colours) never join.
    std::vector<triangle3df> first, second;
    add_wall_facing_plus_x(first, 0, 0, 250, 120);
    add_wall_facing_plus_x(second, 0, 250, 500, 120);
    EXPECT_EQ(Ccamera_scene(plain_texture(100), {piece_of(first, 255, 0, 0), piece_of(second, 0, 0, 255)})
                  .polygons()
                  .size(),
              2u);
}

TEST(camera_renderer, each_floor_pixel_is_the_texel_under_its_centre)
{
    // A 64-texel texture: texels of 5000 / 64 = 78.125 mm. Looking straight
    // down from 500 mm with 60 degrees over 64 pixels, a pixel covers 9 mm:
    // the texture is magnified, level 0.
    const int side = 64;
    const Ccamera_scene scene(numbered_texture(side), {});
    Ccamera_renderer renderer(camera(64, 48, 60));
    const sensor_pose eye = eye_at(1234, 500, -2345, 30, -90);
    const picture p = render(renderer, scene, eye);
    const double focal = 32 / std::tan(30 * pi / 180), texel = 5000.0 / side;
    const double h = 30 * pi / 180;
    // Looking down, the picture's up is the heading's forward, its right the heading's right.
    const double fx = -std::cos(h), fz = -std::sin(h), rx = -std::sin(h), rz = std::cos(h);
    int checked = 0;
    for (int j = 0; j < 48; j += 3)
        for (int i = 0; i < 64; i += 3)
        {
            const double xn = (i + 0.5 - 32) / focal, yn = (j + 0.5 - 24) / focal;
            // The ray (xn right, yn down) from the eye hits the floor 500 mm below.
            const double x = eye.x_mm + 500 * (xn * rx - yn * fx), z = eye.z_mm + 500 * (xn * rz - yn * fz);
            const double u = (x + camera_look::floor_half_mm) / texel,
                         v = (camera_look::floor_half_mm - z) / texel;
            // Skip centres within a thousandth of a texel of a border.
            if (std::fabs(u - std::round(u)) < 1e-3 || std::fabs(v - std::round(v)) < 1e-3)
                continue;
            const int tu = static_cast<int>(std::floor(u)) % side,
                      tv = static_cast<int>(std::floor(v)) % side;
            EXPECT_EQ(p.at(i, j)[0], tu) << i << ", " << j;
            EXPECT_EQ(p.at(i, j)[1], tv) << i << ", " << j;
            ++checked;
        }
    EXPECT_GT(checked, 250);
}

TEST(camera_renderer, a_far_floor_is_drawn_from_the_mip_level_of_its_footprint)
{
    // A checkerboard of texels 50 and 150: at level 0 a pixel shows 50 or
    // 150, from level 1 on exactly 100.
    rgb_image t;
    t.width = t.height = 16;
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u)
            for (int k = 0; k < 3; ++k)
                t.rgb.push_back((u + v) % 2 ? 150 : 50);
    const Ccamera_scene scene(t, {});
    // Straight down from height H, 90 degrees over n pixels: a pixel spans
    // 2 H / n mm; a texel 5000 / 16 = 312.5 mm. Footprints of 1/4 texel
    // (2500 mm, 64 pixels) and 4 texels (10000 mm, 16 pixels).
    struct case_
    {
        double height;
        int pixels;
        bool level_zero;
    };
    for (const case_& c : {case_{2500, 64, true}, case_{10000, 16, false}})
    {
        Ccamera_renderer renderer(camera(c.pixels, c.pixels, 90));
        const picture p = render(renderer, scene, eye_at(0, c.height, 0, 0, -90));
        for (int j = 2; j < c.pixels - 2; j += 3)
            for (int i = 2; i < c.pixels - 2; i += 3)
            {
                const int value = p.at(i, j)[0];
                if (c.level_zero)
                    EXPECT_TRUE(value == 50 || value == 150) << value;
                else  // 10 m deep: a quarter of the fog's sky in it
                    EXPECT_NEAR(value, 0.75 * 100 + 0.25 * camera_look::sky[0], 1) << c.height;
            }
    }
}

TEST(camera_renderer, nearer_polygons_hide_farther_ones_and_back_faces_are_not_drawn)
{
    // Looking along -X from x = 0, 100 mm up: a red wall at x = -1000 in
    // front of a blue one at x = -2000, both facing the camera, and a green
    // one at x = -500 facing away.
    std::vector<triangle3df> red, blue, green;
    add_wall_facing_plus_x(red, -1000, -100, 100, 200);
    add_wall_facing_plus_x(blue, -2000, -1000, 1000, 400);
    add_quad(green, {-500, 0, -100}, {-500, 0, 100}, {-500, 300, 100}, {-500, 300, -100});  // facing -X
    const Ccamera_scene scene(
        plain_texture(90), {piece_of(red, 255, 0, 0), piece_of(blue, 0, 0, 255), piece_of(green, 0, 255, 0)});
    Ccamera_renderer renderer(camera(101, 101, 90));
    const picture p = render(renderer, scene, eye_at(0, 100, 0, 0, 0));
    // The centre ray (100 mm up) meets the red wall; 15 pixels right, 287 mm
    // to the side at the red wall's depth, it has passed it: the blue one.
    const std::uint8_t* centre = p.at(50, 50);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[2], 0);
    const std::uint8_t* side = p.at(65, 50);
    EXPECT_EQ(side[2], 255);
    EXPECT_EQ(side[0], 0);
    // Above the blue wall (400 mm at 2000: 8.5 degrees up) and beyond the
    // floor's horizon: sky.
    EXPECT_TRUE(is_sky(p.at(50, 5)));
    // Below the walls, near the camera: the floor's grey, not the green back face.
    EXPECT_EQ(p.at(50, 95)[0], 90);
}

TEST(camera_renderer, polygons_are_fogged_on_their_depth_and_cars_are_not)
{
    // White walls facing the camera at depths 6000 (no fog), 12000 (half)
    // and 15500 (beyond the far plane: not drawn).
    struct case_
    {
        float depth;
        bool drawn;
        double own;  // weight of the wall's own colour
    };
    for (const case_& c : {case_{6000, true, 1.0}, case_{12000, true, 0.5}, case_{15500, false, 0}})
    {
        std::vector<triangle3df> wall;
        add_wall_facing_plus_x(wall, -c.depth, -20000, 20000, 20000);
        const Ccamera_scene scene(plain_texture(90), {piece_of(wall, 255, 255, 255)});
        Ccamera_renderer renderer(camera(21, 21, 40));
        const picture p = render(renderer, scene, eye_at(0, 100, 0, 0, 0));
        const std::uint8_t* centre = p.at(10, 10);
        if (!c.drawn)
        {
            EXPECT_TRUE(is_sky(centre)) << c.depth;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(centre[k], c.own * 255 + (1 - c.own) * camera_look::sky[k], 1) << c.depth;
    }
    // A car's box at 12000 keeps its black.
    camera_box car{{-12000, 100, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {100, 100, 500}, {0, 0, 0}};
    const Ccamera_scene empty(plain_texture(90), {});
    Ccamera_renderer renderer(camera(21, 21, 40));
    const picture p = render(renderer, empty, eye_at(0, 100, 0, 0, 0), {car});
    EXPECT_EQ(p.at(10, 10)[0], 0);
    EXPECT_EQ(p.at(10, 10)[2], 0);
}

TEST(camera_renderer, a_boxs_edges_project_where_the_pinhole_puts_them)
{
    // A box 2000 mm ahead, 400 mm wide and 200 mm high about the eye's
    // height: a pinhole of focal length f puts its near face's edges at
    // 32 +- f * 200 / 1950 and 32 -+ f * 100 / 1950 (its face is 50 mm nearer).
    camera_box box{{-2000, 300, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {50, 100, 200}, {10, 20, 30}};
    const Ccamera_scene empty(plain_texture(90), {});
    Ccamera_renderer renderer(camera(64, 64, 60));
    const picture p = render(renderer, empty, eye_at(0, 300, 0, 0, 0), {box});
    const double focal = 32 / std::tan(30 * pi / 180);
    const double half_w = focal * 200 / 1950, half_h = focal * 100 / 1950;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
        {
            const double x = i + 0.5 - 32, y = j + 0.5 - 32;
            if (std::fabs(std::fabs(x) - half_w) < 0.05 || std::fabs(std::fabs(y) - half_h) < 0.05)
                continue;
            const bool inside = std::fabs(x) < half_w && std::fabs(y) < half_h;
            EXPECT_EQ(p.at(i, j)[2] == 30, inside) << i << ", " << j;
        }
}

TEST(camera_renderer, a_face_through_the_camera_is_cut_at_the_near_plane)
{
    // A red strip 60 mm wide on the floor from behind the camera to 3000 mm
    // ahead, 5 mm up: the picture's lower middle is red to its bottom edge.
    std::vector<triangle3df> strip;
    add_quad(strip, {500, 5, -30}, {-3000, 5, -30}, {-3000, 5, 30}, {500, 5, 30});
    const Ccamera_scene scene(plain_texture(90), {piece_of(strip, 255, 0, 0)});
    Ccamera_renderer renderer(camera(64, 48, 90));
    const picture p = render(renderer, scene, eye_at(0, 100, 0, 0, -30));
    EXPECT_EQ(p.at(32, 47)[0], 255);
    EXPECT_EQ(p.at(32, 47)[1], 0);
    EXPECT_EQ(p.at(2, 47)[0], 90);  // the floor beside it
}

TEST(camera_renderer, the_lens_pulls_points_inwards_as_its_radius_formula_says)
{
    // A red pole 20 degrees to the right of the forward direction, at the
    // eye's height, in a 90-degree picture with barrel distortion.
    std::vector<triangle3df> pole;
    const double a = 20 * pi / 180;
    const float px = static_cast<float>(-2000 * std::cos(a)), pz = static_cast<float>(2000 * std::sin(a));
    add_quad(pole, {px, 0, pz + 10}, {px, 0, pz - 10}, {px, 500, pz - 10}, {px, 500, pz + 10});
    const Ccamera_scene scene(plain_texture(90), {piece_of(pole, 255, 0, 0)});
    auto column_of_red = [&](double k1)
    {
        camera_description d = camera(201, 101, 90);
        d.distortion_k1 = k1;
        Ccamera_renderer renderer(d);
        const picture p = render(renderer, scene, eye_at(0, 250, 0, 0, 0));
        double sum = 0;
        int count = 0;
        for (int i = 0; i < 201; ++i)
            if (p.at(i, 50)[0] == 255 && p.at(i, 50)[1] == 0)
            {
                sum += i + 0.5;
                ++count;
            }
        return count ? sum / count : -1.0;
    };
    const double focal = 100.5 / std::tan(pi / 4);
    const double plain = column_of_red(0), barrel = column_of_red(-0.1);
    EXPECT_NEAR(plain, 100.5 + focal * std::tan(a), 1.0);
    // r = tan 20 degrees lands at r (1 - 0.1 r^2).
    const double r = std::tan(a);
    EXPECT_NEAR(barrel, 100.5 + focal * r * (1 - 0.1 * r * r), 1.5);
    camera_description mild = camera(201, 101, 90);
    mild.distortion_k1 = -0.1;
    EXPECT_FALSE(lens_folds(mild));
    camera_description folded = camera(201, 101, 150);
    folded.distortion_k1 = -0.5;
    EXPECT_TRUE(lens_folds(folded));
}

TEST(camera_renderer, noise_has_the_deviation_asked_for_and_follows_the_seed)
{
    camera_description d = camera(100, 100, 90);
    d.noise_sd = 6;
    Ccamera_renderer renderer(d);
    const Ccamera_scene empty(plain_texture(90), {});
    // Looking up: every pixel is the sky's (200, 200, 255), clear of 0 and 255
    // for the first two channels.
    const sensor_pose up = eye_at(0, 100, 0, 0, 80);
    std::vector<std::uint8_t> a(renderer.picture_bytes()), b(a.size()), c(a.size());
    sensor_random ra = seeded_random(4), rb = seeded_random(4), rc = seeded_random(5);
    renderer.sample(empty, up, nullptr, 0, ra, a.data());
    renderer.sample(empty, up, nullptr, 0, rb, b.data());
    renderer.sample(empty, up, nullptr, 0, rc, c.data());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    double sum = 0, squares = 0;
    int n = 0;
    for (std::size_t k = 0; k < a.size(); k += 3)
    {
        const double e = a[k] - 200.0;
        sum += e;
        squares += e * e;
        ++n;
    }
    EXPECT_NEAR(sum / n, 0, 0.3);
    EXPECT_NEAR(std::sqrt(squares / n), 6, 0.3);
}
