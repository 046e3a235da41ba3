// The generated archive, read back through the engine the way the program
// reads it: every member is present, the textures decode to their sizes and
// colours, the two bitmap fonts load with all of printable ASCII at their
// intended heights, and the settings file parses.

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/null_engine.h"
#include "tests/support/track_checks.h"

using namespace irr;

namespace
{
using device_ptr = ref<IrrlichtDevice>;
using image_ptr = ref<video::IImage>;

// A null-driver device with sim.pk3 mounted as the program mounts it: case
// and paths ignored.
class Archive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device.reset(quiet_null_device(ELL_ERROR));  // a failed load still shows
        ASSERT_TRUE(device);
        ASSERT_TRUE(device->getFileSystem()->addFileArchive(REDEZE_BUILD_DIR "/sim.pk3", true, true));
    }

    image_ptr load_image(const char* name)
    {
        return image_ptr(device->getVideoDriver()->createImageFromFile(name));
    }

    device_ptr device;
};

TEST_F(Archive, HoldsEveryMember)
{
    for (const char* name : track_archive_members)
        EXPECT_TRUE(device->getFileSystem()->existFile(name)) << name;
}

struct solid_case
{
    const char* name;
    u32 red, green, blue;
};

TEST_F(Archive, SolidTexturesAreUniformInTheirColour)
{
    const solid_case cases[] = {
        {"black.bmp", 0, 0, 0},
        {"white.bmp", 255, 255, 255},
        {"green.bmp", 0, 255, 0},
        {"red.bmp", 255, 0, 0},
    };
    for (const solid_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        image_ptr image = load_image(c.name);
        ASSERT_TRUE(image);
        const core::dimension2du size = image->getDimension();
        EXPECT_EQ(size, core::dimension2du(16, 16));
        // Opposite corners: a row-order or channel-order slip shows in one of them.
        for (const core::vector2d<u32>& at :
             {core::vector2d<u32>(0, 0), core::vector2d<u32>(15, 15), core::vector2d<u32>(15, 0)})
        {
            const video::SColor pixel = image->getPixel(at.X, at.Y);
            EXPECT_EQ(pixel.getRed(), c.red);
            EXPECT_EQ(pixel.getGreen(), c.green);
            EXPECT_EQ(pixel.getBlue(), c.blue);
        }
    }
}

TEST_F(Archive, ConcreteIsTexturedWarmGreyThatTiles)
{
    image_ptr image = load_image("beton cire 2.bmp");
    ASSERT_TRUE(image);
    const core::dimension2du size = image->getDimension();
    ASSERT_EQ(size, core::dimension2du(512, 512));

    double sum = 0;
    double sum_squares = 0;
    double wrap_step = 0;   // between the last and the first column and row
    double inner_step = 0;  // between neighbours inside
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x)
        {
            const video::SColor pixel = image->getPixel(x, y);
            EXPECT_GE(pixel.getRed(), pixel.getBlue());
            EXPECT_LE(pixel.getRed() - pixel.getBlue(), 20u);
            const double level = pixel.getGreen();
            sum += level;
            sum_squares += level * level;
        }
    for (u32 i = 0; i < size.Width; ++i)
    {
        const s32 first = image->getPixel(0, i).getGreen();
        wrap_step += std::abs(s32(image->getPixel(size.Width - 1, i).getGreen()) - first);
        inner_step += std::abs(s32(image->getPixel(1, i).getGreen()) - first);
        const s32 top = image->getPixel(i, 0).getGreen();
        wrap_step += std::abs(s32(image->getPixel(i, size.Height - 1).getGreen()) - top);
        inner_step += std::abs(s32(image->getPixel(i, 1).getGreen()) - top);
    }
    const double count = double(size.Width) * size.Height;
    const double mean = sum / count;
    const double deviation = std::sqrt(sum_squares / count - mean * mean);
    EXPECT_GT(mean, 120.0);
    EXPECT_LT(mean, 200.0);
    EXPECT_GT(deviation, 2.0);  // not a flat fill
    // A seam would make the step across the edge far larger than inside.
    EXPECT_LT(wrap_step, 1.5 * inner_step);
}

struct font_case
{
    const char* name;
    u32 min_height, max_height;
};

TEST_F(Archive, FontsLoadAllOfPrintableAsciiAtTheirHeight)
{
    const font_case cases[] = {
        {"font20.png", 16, 26},
        {"font68.png", 56, 80},
    };
    for (const font_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gui::IGUIFont* font = device->getGUIEnvironment()->getFont(c.name);
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->getType(), gui::EGFT_BITMAP);
        // One sprite per code 32..126: a missed or extra marker changes the count.
        EXPECT_EQ(static_cast<gui::IGUIFontBitmap*>(font)->getSpriteBank()->getSprites().size(), 95u);

        const core::dimension2du label = font->getDimension(L"Lap 12");
        EXPECT_GE(label.Height, c.min_height);
        EXPECT_LE(label.Height, c.max_height);

        u32 total = 0;
        for (wchar_t code = 33; code <= 126; ++code)
        {
            const wchar_t text[2] = {code, 0};
            const u32 width = font->getDimension(text).Width;
            EXPECT_GT(width, 0u) << "code " << int(code);
            total += width;
        }
        // Proportional glyphs in code order: a shifted mapping would not keep these.
        EXPECT_LT(font->getDimension(L"i").Width, font->getDimension(L"W").Width);
        EXPECT_LT(font->getDimension(L".").Width, font->getDimension(L"m").Width);
        EXPECT_EQ(font->getDimension(L"0").Width, font->getDimension(L"8").Width);
        EXPECT_LT(label.Width, total);
    }
}

TEST_F(Archive, SettingsFileParses)
{
    ref<io::IXMLReader> xml(device->getFileSystem()->createXMLReader("kaz.xml"));
    ASSERT_TRUE(xml);
    u32 settings = 0;
    while (xml->read())
        if (xml->getNodeType() == io::EXN_ELEMENT && core::stringw(L"setting") == xml->getNodeName())
            ++settings;
    EXPECT_EQ(settings, 3u);
}

}  // namespace
