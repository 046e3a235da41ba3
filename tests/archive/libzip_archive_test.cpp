#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "archive/CLibzipArchiveLoader.h"
#include "archive/CLibzipFileArchive.h"
#include "tests/support/archive_cases.h"
#include "tests/support/headless_app.h"
#include "tests/support/null_engine.h"
#include "tests/support/zip_image.h"

namespace fs = std::filesystem;
using namespace irr;

namespace
{

// Peak resident memory of the process so far, bytes.
long long peak_memory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

std::string bytes_of(io::IReadFile* file)
{
    std::string bytes(static_cast<std::size_t>(file->getSize()), '\0');
    if (!bytes.empty())
        file->read(&bytes[0], static_cast<u32>(bytes.size()));
    return bytes;
}

// ---------------------------------------------------------------------------
// Start-up on each archive: the real program's init on the null driver.

TEST(ArchiveStartup, EachArchiveEndsStartUpAsDocumented)
{
    const std::vector<zip_part> base = deflated_members(std::string(REDEZE_BUILD_DIR) + "/pk3");
    ASSERT_FALSE(base.empty()) << "build the sim_pk3 target first";
    for (const archive_case& c : archive_cases(base))
    {
        SCOPED_TRACE(c.label);
        Ctemp_dir folder;
        const std::string path = folder.write("x.pk3", c.bytes);
        Cheadless_app headless(path);
        headless.app->options.logging_level = ELL_NONE;  // engine log lines aside
        const long long memory_before = peak_memory();
        ::testing::internal::CaptureStdout();
        const bool started = headless.start();
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Nothing is inflated past the cap, the bombs included.
        EXPECT_LT(peak_memory() - memory_before, static_cast<long long>(CLibzipFileArchive::member_cap));

        if (!c.fault.empty())
        {
            EXPECT_FALSE(started);
            EXPECT_EQ(out, "load pak ...\narchive '" + path + "': " + c.fault + "\n");
            EXPECT_EQ(headless.app->settings, nullptr);
        }
        else if (c.label == "kaz.xml missing")
        {
            // As before: the archive mounts, the settings step ends start-up.
            EXPECT_FALSE(started);
            EXPECT_EQ(out, "load pak ... [OK]\nload settings ...\n");
        }
        else
        {
            ASSERT_TRUE(started) << out;
            EXPECT_EQ(out.rfind("load pak ... [OK]\nload settings ...\n", 0), 0u) << out;
            // A sound archive without the border is left to the track's
            // rule: that piece alone is left out.
            EXPECT_EQ(headless.app->border_node == nullptr, c.label == "border mesh missing");
            EXPECT_NE(headless.app->lap_gate_node, nullptr);
        }
    }
}

TEST(ArchiveStartup, TheBuiltArchiveMountsThroughOurLoader)
{
    Cheadless_app headless;
    ASSERT_TRUE(headless.start_quietly());
    io::IFileSystem* file_system = headless.app->filesystem;
    ASSERT_EQ(file_system->getFileArchiveCount(), 1u);
    EXPECT_NE(dynamic_cast<CLibzipFileArchive*>(file_system->getFileArchive(0)), nullptr);
    // Any case, any folder: the mount ignores both.
    for (const char* name : {"kaz.xml", "KAZ.XML", "Bordure V2.stl", "some/folder/font20.png"})
        EXPECT_TRUE(file_system->existFile(name)) << name;
}

// ---------------------------------------------------------------------------
// The loader and the engine's file system.

class LibzipLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device.reset(quiet_null_device());
        ASSERT_TRUE(device);
        file_system = device->getFileSystem();
        loader = new CLibzipArchiveLoader(file_system);
        file_system->addArchiveLoader(loader);
        loader->drop();
        parts = {deflated_part("kaz.xml", "<joystick/>"), stored_part("arche.STL", std::string(84, 's'))};
    }

    ref<IrrlichtDevice> device;
    io::IFileSystem* file_system = nullptr;
    CLibzipArchiveLoader* loader = nullptr;
    std::vector<zip_part> parts;
    Ctemp_dir folder;
};

TEST_F(LibzipLoader, TheMountTakesTheArchiveTheCheckRead)
{
    // Named like no archive, so only the check can make it ours.
    const std::string path = folder.write("track.bin", build_zip_image(parts).bytes);
    std::string error;
    ASSERT_TRUE(loader->check_before_mount(path.c_str(), true, true, error)) << error;
    EXPECT_EQ(error, "");
    // Replaced before the mount: the engine never sees the new bytes.
    folder.write("track.bin", "PK\x03\x04 not an archive any more");
    ASSERT_TRUE(file_system->addFileArchive(path.c_str(), true, true, io::EFAT_UNKNOWN, "", nullptr));
    ASSERT_EQ(file_system->getFileArchiveCount(), 1u);
    EXPECT_NE(dynamic_cast<CLibzipFileArchive*>(file_system->getFileArchive(0)), nullptr);

    ref<io::IReadFile> file(file_system->createAndOpenFile("KAZ.xml"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getFileName(), io::path("kaz.xml"));
    // A read file owns its bytes: it outlives the archive.
    ASSERT_TRUE(file_system->removeFileArchive(0u));
    EXPECT_EQ(bytes_of(file.get()), "<joystick/>");
}

TEST_F(LibzipLoader, RefusedFilesNameTheArchiveAndMissingOnesAndFoldersAreTheEngines)
{
    std::string error;
    const std::string path = folder.write("bad.pk3", "PK\x05\x06 too short");
    EXPECT_FALSE(loader->check_before_mount(path.c_str(), true, true, error));
    EXPECT_EQ(error, "archive '" + path + "': not a zip archive");

    EXPECT_TRUE(loader->check_before_mount((folder.path() + "/missing.pk3").c_str(), true, true, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(file_system->addFileArchive((folder.path() + "/missing.pk3").c_str(), true, true));

    const std::string pak = folder.path() + "/pak/";
    fs::create_directory(pak);
    folder.write("pak/kaz.xml", "<joystick/>");
    EXPECT_TRUE(loader->check_before_mount(pak.c_str(), true, true, error));
    EXPECT_EQ(error, "");
    ASSERT_TRUE(file_system->addFileArchive(pak.c_str(), true, true));
    EXPECT_EQ(file_system->getFileArchive(0)->getType(), io::EFAT_FOLDER);
}

TEST_F(LibzipLoader, ClaimsZipNamesAndSignatures)
{
    EXPECT_TRUE(loader->isALoadableFileFormat(io::path("sim.pk3")));
    EXPECT_TRUE(loader->isALoadableFileFormat(io::path("a/b.ZIP")));
    EXPECT_FALSE(loader->isALoadableFileFormat(io::path("sim.tar")));
    EXPECT_TRUE(loader->isALoadableFileFormat(io::EFAT_ZIP));
    EXPECT_FALSE(loader->isALoadableFileFormat(io::EFAT_GZIP));
    for (const auto& bytes : {std::string("PK\x03\x04"), std::string("PK\x05\x06")})
    {
        ref<io::IReadFile> file(
            file_system->createMemoryReadFile(const_cast<char*>(bytes.data()), 4, "x", false));
        EXPECT_TRUE(loader->isALoadableFileFormat(file.get()));
    }
    for (const auto& bytes : {std::string("PK\x01\x02"), std::string("PK")})
    {
        ref<io::IReadFile> file(file_system->createMemoryReadFile(
            const_cast<char*>(bytes.data()), static_cast<s32>(bytes.size()), "x", false));
        EXPECT_FALSE(loader->isALoadableFileFormat(file.get()));
    }
}

// ---------------------------------------------------------------------------
// The file list against the engine's own zip reader on a sound archive.

TEST(LibzipFileList, ListsAndFindsNamesAsTheEngineReaderDoes)
{
    const std::vector<zip_part> parts = {
        deflated_part("kaz.xml", "<joystick/>"),
        stored_part("Textures/", ""),
        deflated_part("Textures/Font20.PNG", std::string(300, 'f')),
        stored_part("meshes/bordure v2.STL", std::string(84, 'b')),
        stored_part("meshes\\arche.STL", std::string(84, 'a')),
        stored_part("empty.txt", ""),
    };
    const std::string bytes = build_zip_image(parts).bytes;
    const std::vector<std::string> lookups = {"kaz.xml",
                                              "KAZ.XML",
                                              "x/kaz.xml",
                                              "Textures/Font20.PNG",
                                              "textures/font20.png",
                                              "font20.png",
                                              "Font20.PNG",
                                              "other/Font20.PNG",
                                              "Textures",
                                              "textures/",
                                              "meshes/bordure v2.STL",
                                              "bordure v2.stl",
                                              "meshes/arche.STL",
                                              "meshes\\arche.STL",
                                              "arche.STL",
                                              "empty.txt",
                                              "missing.txt",
                                              ""};

    for (const bool ignore_case : {false, true})
        for (const bool ignore_paths : {false, true})
        {
            SCOPED_TRACE(std::string("ignore case ") + (ignore_case ? "on" : "off") + ", ignore paths " +
                         (ignore_paths ? "on" : "off"));
            ref<IrrlichtDevice> device(quiet_null_device());
            io::IFileSystem* file_system = device->getFileSystem();
            ref<io::IReadFile> file(file_system->createMemoryReadFile(
                const_cast<char*>(bytes.data()), static_cast<s32>(bytes.size()), "x.pk3", false));
            io::IFileArchive* engine = nullptr;
            ASSERT_TRUE(file_system->addFileArchive(file.get(), ignore_case, ignore_paths, io::EFAT_ZIP, "",
                                                    &engine));
            std::string error;
            ref<CLibzipFileArchive> ours(
                CLibzipFileArchive::open(file_system, "x.pk3", std::vector<char>(bytes.begin(), bytes.end()),
                                         ignore_case, ignore_paths, error));
            ASSERT_TRUE(ours) << error;

            const io::IFileList* expected = engine->getFileList();
            const io::IFileList* list = ours->getFileList();
            ASSERT_EQ(list->getFileCount(), expected->getFileCount());
            for (u32 i = 0; i < list->getFileCount(); ++i)
            {
                EXPECT_EQ(list->getFullFileName(i), expected->getFullFileName(i)) << i;
                EXPECT_EQ(list->getFileName(i), expected->getFileName(i)) << i;
                EXPECT_EQ(list->isDirectory(i), expected->isDirectory(i)) << i;
                EXPECT_EQ(list->getFileSize(i), expected->getFileSize(i)) << i;
            }
            for (const std::string& name : lookups)
            {
                SCOPED_TRACE(name);
                EXPECT_EQ(list->findFile(name.c_str()), expected->findFile(name.c_str()));
                ref<io::IReadFile> want(engine->createAndOpenFile(name.c_str()));
                ref<io::IReadFile> got(ours->createAndOpenFile(name.c_str()));
                ASSERT_EQ(got != nullptr, want != nullptr);
                if (got)
                {
                    EXPECT_EQ(got->getFileName(), want->getFileName());
                    EXPECT_EQ(bytes_of(got.get()), bytes_of(want.get()));
                }
            }
        }
}

}  // namespace
