#include <gtest/gtest.h>

#include "display/builtin_font.h"
#include "tests/support/null_engine.h"

using namespace irr;

namespace
{
gui::IGUISpriteBank* bank_of(gui::IGUIFont* font)
{
    return static_cast<gui::IGUIFontBitmap*>(font)->getSpriteBank();
}

TEST(BuiltinFont, IsGivenBackWholeAndTheSkinKeepsItsType)
{
    ref<IrrlichtDevice> device(quiet_null_device());
    gui::IGUIEnvironment* gui = device->getGUIEnvironment();
    video::IVideoDriver* driver = device->getVideoDriver();
    gui::IGUIFont* font = gui->getBuiltInFont();
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->getType(), gui::EGFT_BITMAP);
    gui::IGUISpriteBank* bank = bank_of(font);
    // The bank outlives the font (the environment keeps it): held here to
    // look at it afterwards.
    bank->grab();
    ASSERT_FALSE(bank->getSprites().empty());
    ASSERT_FALSE(bank->getPositions().empty());
    ASSERT_EQ(bank->getTextureCount(), 1u);
    const u32 textures = driver->getTextureCount();
    const gui::EGUI_SKIN_TYPE type = gui->getSkin()->getType();
    ASSERT_EQ(gui->getSkin()->getFont(), font);

    release_builtin_font(gui, driver);

    EXPECT_EQ(gui->getBuiltInFont(), nullptr);
    EXPECT_EQ(gui->getSkin()->getFont(), nullptr);
    EXPECT_EQ(gui->getSkin()->getSpriteBank(), nullptr);
    EXPECT_EQ(gui->getSkin()->getType(), type);
    EXPECT_TRUE(bank->getSprites().empty());
    EXPECT_TRUE(bank->getPositions().empty());
    EXPECT_EQ(bank->getTextureCount(), 0u);
    EXPECT_EQ(driver->getTextureCount(), textures - 1);
    // The environment's reference and this test's: neither the font nor a
    // skin holds it any more.
    EXPECT_EQ(bank->getReferenceCount(), 2);
    bank->drop();

    // Nothing left to give back.
    release_builtin_font(gui, driver);
    EXPECT_EQ(gui->getBuiltInFont(), nullptr);
}

TEST(BuiltinFont, TextsWithoutItLayOutAndDrawNothing)
{
    ref<IrrlichtDevice> device(quiet_null_device());
    gui::IGUIEnvironment* gui = device->getGUIEnvironment();
    release_builtin_font(gui, device->getVideoDriver());

    // Word-wrapped, as the panel's: setText lays the lines out with the
    // skin's font.
    gui::IGUIStaticText* text =
        gui->addStaticText(L"Best ", core::recti(10, 118, 110, 154), false, true, nullptr, -1, false);
    text->setText(L"12.34s  ");
    EXPECT_EQ(text->getTextHeight(), 0);
    EXPECT_EQ(text->getTextWidth(), 0);
    ASSERT_TRUE(device->run());
    device->getVideoDriver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
    gui->drawAll();
    device->getVideoDriver()->endScene();
}
}  // namespace
