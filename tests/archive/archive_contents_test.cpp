// An archive's members checked and inflated once and shared: every mount of
// the same contents serves the very same bytes, a different file never
// shares them, and the check refuses on the shared path exactly what the
// program's own start-up refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/CLibzipArchiveLoader.h"
#include "archive/CLibzipFileArchive.h"
#include "archive/Carchive_contents.h"
#include "session/Csession.h"
#include "session/Ctrack_cache.h"
#include "session/null_application.h"
#include "tests/support/archive_cases.h"
#include "tests/support/headless_app.h"
#include "tests/support/null_engine.h"
#include "tests/support/zip_image.h"

namespace fs = std::filesystem;
using namespace irr;

namespace
{

std::vector<char> chars_of(const std::string& bytes)
{
    return std::vector<char>(bytes.begin(), bytes.end());
}

std::string bytes_of(io::IReadFile* file)
{
    std::string bytes(static_cast<std::size_t>(file->getSize()), '\0');
    if (!bytes.empty())
        file->read(&bytes[0], static_cast<u32>(bytes.size()));
    return bytes;
}

std::string member_bytes(const Carchive_contents::member& member)
{
    return std::string(member.bytes.begin(), member.bytes.end());
}

// The archive a started Capp mounted (ours: the program mounts nothing else).
const CLibzipFileArchive* mounted(const Capp& app)
{
    EXPECT_EQ(app.filesystem->getFileArchiveCount(), 1u);
    return dynamic_cast<const CLibzipFileArchive*>(app.filesystem->getFileArchive(0));
}

// A started Capp on the null driver; with shared's track and members when
// given, as a session starts one.
std::unique_ptr<Cheadless_app> started_app(const std::string& archive,
                                           const Ctrack_cache::shared_archive& shared = {})
{
    std::unique_ptr<Cheadless_app> headless(new Cheadless_app(archive));
    Capp_options options = null_application_options(archive);
    options.track = shared.track;
    options.archive_contents = shared.contents;
    headless->app.reset(new Capp(options));
    EXPECT_TRUE(headless->start_quietly());
    return headless;
}

std::vector<zip_part> built_members()
{
    return deflated_members(std::string(REDEZE_BUILD_DIR) + "/pk3");
}

// The built archive's members with kaz.xml's joystick device set to device.
std::string archive_with_device(const std::vector<zip_part>& base, int device)
{
    std::vector<zip_part> parts;
    for (const zip_part& part : base)
        if (part.name != "kaz.xml")
            parts.push_back(part);
    parts.push_back(
        deflated_part("kaz.xml", "<joystick>\n  <setting name=\"device\" value=\"" + std::to_string(device) +
                                     "\"/>\n  <setting name=\"direction\" value=\"0\"/>\n"
                                     "  <setting name=\"throttle\" value=\"1\"/>\n</joystick>\n"));
    return build_zip_image(parts).bytes;
}

TEST(ArchiveContents, TwoAppsOnOneArchiveServeTheSameBytes)
{
    Ctrack_cache cache;
    std::string error;
    const Ctrack_cache::shared_archive shared = cache.archive(built_archive(), error);
    ASSERT_TRUE(shared.track && shared.contents) << error;
    std::unique_ptr<Cheadless_app> first = started_app(built_archive(), shared);
    std::unique_ptr<Cheadless_app> second = started_app(built_archive(), shared);
    std::unique_ptr<Cheadless_app> own = started_app(built_archive());
    const CLibzipFileArchive* a = mounted(*first->app);
    const CLibzipFileArchive* b = mounted(*second->app);
    const CLibzipFileArchive* c = mounted(*own->app);
    ASSERT_TRUE(a && b && c);

    // One mount per device, each with its own file list, over one copy.
    EXPECT_NE(a, b);
    EXPECT_NE(a->getFileList(), b->getFileList());
    EXPECT_EQ(a->contents(), shared.contents);
    EXPECT_EQ(b->contents(), shared.contents);
    // Loading its own, an application shares nothing, and holds the same.
    EXPECT_NE(c->contents(), shared.contents);
    const std::vector<Carchive_contents::member>& members = shared.contents->members();
    ASSERT_EQ(c->contents()->members().size(), members.size());
    ASSERT_FALSE(members.empty());
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        SCOPED_TRACE(members[i].name);
        EXPECT_EQ(member_bytes(c->contents()->members()[i]), member_bytes(members[i]));
        EXPECT_NE(c->contents()->members()[i].bytes.data(), members[i].bytes.data());
    }

    // What the sessions open reads as their own mount reads.
    const io::IFileList* list = a->getFileList();
    ASSERT_EQ(list->getFileCount(), members.size());
    for (u32 i = 0; i < list->getFileCount(); ++i)
    {
        const io::path name = list->getFullFileName(i);
        SCOPED_TRACE(name.c_str());
        ref<io::IReadFile> shared_file(first->app->filesystem->createAndOpenFile(name));
        ref<io::IReadFile> own_file(own->app->filesystem->createAndOpenFile(name));
        ASSERT_TRUE(shared_file && own_file);
        EXPECT_EQ(bytes_of(shared_file.get()), bytes_of(own_file.get()));
    }

    // Tracks and members live and go together.
    EXPECT_EQ(cache.live_tracks(), 1u);
    EXPECT_EQ(cache.loads(), 1u);
}

TEST(ArchiveContents, SessionsOnOneArchiveMountOneCopyOfItsMembers)
{
    Ctemp_dir folder;
    std::vector<std::unique_ptr<Csession>> sessions;
    for (int i = 0; i < 2; ++i)
    {
        session_options options;
        options.archive = built_archive();
        options.telemetry = folder.path() + "/telemetry_" + std::to_string(i) + ".csv";
        options.console = false;
        sessions.emplace_back(new Csession(options));
        ASSERT_TRUE(sessions.back()->start()) << sessions.back()->error();
    }
    // Started, a session without a window keeps no mount of its own: the
    // one copy of the members lives with the one track both sessions drive
    // on, as the cache hands them out together.
    EXPECT_EQ(sessions[0]->app(), nullptr);
    ASSERT_TRUE(sessions[0]->track());
    EXPECT_EQ(sessions[0]->track(), sessions[1]->track());
    std::string error;
    const Ctrack_cache::shared_archive shared = Ctrack_cache::process().archive(built_archive(), error);
    ASSERT_TRUE(shared.contents) << error;
    EXPECT_EQ(shared.track, sessions[0]->track());
}

TEST(ArchiveContents, OnlyTheSameFileSharesItsMembers)
{
    Ctemp_dir folder;
    Ctrack_cache cache;
    std::string error;
    const std::string bytes = read_file_bytes(built_archive());
    ASSERT_FALSE(bytes.empty());
    const std::string original_path = folder.write("sim.pk3", bytes);
    const Ctrack_cache::shared_archive original = cache.archive(original_path, error);
    ASSERT_TRUE(original.contents) << error;

    const std::string rewritten = archive_with_device(built_members(), 3);
    struct lookup
    {
        const char* label;
        std::string path;
        std::string bytes_before;  // written to path first ("" leaves it)
        bool shares;
    };
    const lookup lookups[] = {
        {"the same path", original_path, "", true},
        {"the same path spelled otherwise", folder.path() + "/./sim.pk3", "", true},
        {"the same bytes elsewhere", folder.path() + "/copy.pk3", bytes, false},
        {"other bytes at the same path", original_path, rewritten, false},
    };
    for (const lookup& l : lookups)
    {
        SCOPED_TRACE(l.label);
        if (!l.bytes_before.empty())
            folder.write(fs::path(l.path).filename().string(), l.bytes_before);
        const Ctrack_cache::shared_archive found = cache.archive(l.path, error);
        ASSERT_TRUE(found.track && found.contents) << error;
        EXPECT_EQ(found.contents == original.contents, l.shares);
        EXPECT_EQ(found.track == original.track, l.shares);
    }
}

TEST(ArchiveContents, TheMountServesTheBytesTheTrackWasLoadedFrom)
{
    // The file rewritten between the cache's read and the application's
    // start-up: the members, like the track, are of the version read.
    Ctemp_dir folder;
    const std::vector<zip_part> base = built_members();
    ASSERT_FALSE(base.empty()) << "build the sim_pk3 target first";
    const std::string path = folder.write("sim.pk3", archive_with_device(base, 4));
    Ctrack_cache cache;
    std::string error;
    const Ctrack_cache::shared_archive shared = cache.archive(path, error);
    ASSERT_TRUE(shared.contents) << error;
    folder.write("sim.pk3", archive_with_device(base, 5));

    std::unique_ptr<Cheadless_app> on_shared = started_app(path, shared);
    std::unique_ptr<Cheadless_app> on_own = started_app(path);
    ref<io::IReadFile> settings_shared(on_shared->app->filesystem->createAndOpenFile("kaz.xml"));
    ref<io::IReadFile> settings_own(on_own->app->filesystem->createAndOpenFile("kaz.xml"));
    ASSERT_TRUE(settings_shared && settings_own);
    EXPECT_NE(bytes_of(settings_shared.get()).find("\"device\" value=\"4\""), std::string::npos);
    EXPECT_NE(bytes_of(settings_own.get()).find("\"device\" value=\"5\""), std::string::npos);
}

TEST(ArchiveContents, TheSharedPathRefusesWhatStartUpRefuses)
{
    const std::vector<zip_part> base = built_members();
    ASSERT_FALSE(base.empty()) << "build the sim_pk3 target first";
    Ctemp_dir folder;
    for (const archive_case& c : archive_cases(base))
    {
        SCOPED_TRACE(c.label);
        std::string error;
        const std::shared_ptr<const Carchive_contents> contents =
            Carchive_contents::check(chars_of(c.bytes), true, true, error);
        EXPECT_EQ(error, c.fault);
        EXPECT_EQ(contents == nullptr, !c.fault.empty());
        if (c.fault.empty())
            continue;
        // The cache loads no track and hands out no members; start-up then
        // reads and refuses the file itself, as the program does.
        const std::string path = folder.write("x.pk3", c.bytes);
        Ctrack_cache cache;
        const Ctrack_cache::shared_archive shared = cache.archive(path, error);
        EXPECT_FALSE(shared.track);
        EXPECT_FALSE(shared.contents);
        EXPECT_EQ(error, "archive '" + path + "': " + c.fault);
        EXPECT_EQ(cache.loads(), 0u);
    }
}

class SharedArchiveLoader : public ::testing::Test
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
    }

    // kaz.xml as the archive mounted at path serves it.
    std::string mounted_settings(const std::string& path)
    {
        if (!file_system->addFileArchive(path.c_str(), true, true, io::EFAT_UNKNOWN, "", nullptr))
            return "(not mounted)";
        ref<io::IReadFile> file(file_system->createAndOpenFile("kaz.xml"));
        return file ? bytes_of(file.get()) : "(no kaz.xml)";
    }

    ref<IrrlichtDevice> device;
    io::IFileSystem* file_system = nullptr;
    CLibzipArchiveLoader* loader = nullptr;
    Ctemp_dir folder;
};

TEST_F(SharedArchiveLoader, MountsCheckedMembersOnlyForTheFlagsTheyWereCheckedFor)
{
    // The members were checked for one way of looking names up; a mount
    // that looks them up otherwise must judge the file itself (the
    // duplicate-name rule depends on the flags).
    const std::string checked_bytes =
        build_zip_image({deflated_part("kaz.xml", "<checked/>"), stored_part("a.txt", "a")}).bytes;
    const std::string file_bytes =
        build_zip_image({deflated_part("kaz.xml", "<file/>"), stored_part("a.txt", "a")}).bytes;
    struct mount_case
    {
        bool checked_ignore_case, checked_ignore_paths;
        std::string expected;
    };
    const mount_case cases[] = {
        {true, true, "<checked/>"},
        {false, true, "<file/>"},
        {true, false, "<file/>"},
        {false, false, "<file/>"},
    };
    for (const mount_case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.checked_ignore_case) + std::to_string(c.checked_ignore_paths));
        std::string error;
        const std::shared_ptr<const Carchive_contents> contents = Carchive_contents::check(
            chars_of(checked_bytes), c.checked_ignore_case, c.checked_ignore_paths, error);
        ASSERT_TRUE(contents) << error;
        const std::string path = folder.write("track.bin", file_bytes);
        ASSERT_TRUE(loader->check_before_mount(path.c_str(), true, true, error, contents)) << error;
        EXPECT_EQ(mounted_settings(path), c.expected);
        ASSERT_TRUE(file_system->removeFileArchive(0u));
    }
}

TEST_F(SharedArchiveLoader, CheckedMembersMountWithoutReadingTheFile)
{
    std::string error;
    const std::shared_ptr<const Carchive_contents> contents = Carchive_contents::check(
        chars_of(build_zip_image({deflated_part("kaz.xml", "<joystick/>")}).bytes), true, true, error);
    ASSERT_TRUE(contents) << error;
    // Gone, or refused were it read: the mount is the members'.
    for (const std::string& path : {folder.path() + "/gone.pk3", folder.write("damaged.pk3", "PK\x05\x06")})
    {
        SCOPED_TRACE(path);
        ASSERT_TRUE(loader->check_before_mount(path.c_str(), true, true, error, contents));
        EXPECT_EQ(error, "");
        EXPECT_EQ(mounted_settings(path), "<joystick/>");
        const CLibzipFileArchive* archive =
            dynamic_cast<const CLibzipFileArchive*>(file_system->getFileArchive(0));
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->contents(), contents);
        ASSERT_TRUE(file_system->removeFileArchive(0u));
    }
}

// Mounts of one contents in several devices, read in several threads at
// once: every read file holds the member's bytes.
TEST(ArchiveContents, MountsInSeveralThreadsReadTheSameBytes)
{
    std::vector<zip_part> parts;
    for (int i = 0; i < 8; ++i)
        parts.push_back(
            deflated_part("m" + std::to_string(i) + ".bin", std::string(5000 + 97 * i, char('a' + i))));
    std::string error;
    const std::shared_ptr<const Carchive_contents> contents =
        Carchive_contents::check(chars_of(build_zip_image(parts).bytes), true, true, error);
    ASSERT_TRUE(contents) << error;

    const int threads = 4;
    std::vector<ref<IrrlichtDevice>> devices;
    std::vector<CLibzipFileArchive*> archives;
    for (int t = 0; t < threads; ++t)
    {
        devices.emplace_back(quiet_null_device());
        ASSERT_TRUE(devices.back());
        archives.push_back(CLibzipFileArchive::mount(devices.back()->getFileSystem(), "x.pk3", contents));
    }
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t)
        readers.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 50; ++round)
                    for (std::size_t i = 0; i < parts.size(); ++i)
                    {
                        ref<io::IReadFile> file(archives[t]->createAndOpenFile(parts[i].name.c_str()));
                        if (!file || bytes_of(file.get()) != std::string(5000 + 97 * i, char('a' + i)))
                            ++wrong[t];
                    }
            });
    for (std::thread& reader : readers)
        reader.join();
    for (int t = 0; t < threads; ++t)
    {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
        archives[t]->drop();
    }
}

}  // namespace

namespace
{
TEST(ArchiveContents, MembersMadeInMemoryMeetTheArchivesNameRules)
{
    std::string error;
    std::vector<Carchive_contents::member> good(2);
    good[0].name = "a/";
    good[1].name = "a/B.txt";
    good[1].bytes = {'x'};
    const std::shared_ptr<const Carchive_contents> made =
        Carchive_contents::from_members(good, true, true, error);
    ASSERT_TRUE(made) << error;
    EXPECT_TRUE(made->members()[0].folder);
    ASSERT_NE(made->find("a/B.txt"), nullptr);
    EXPECT_EQ(made->find("a/B.txt")->bytes, std::vector<char>{'x'});
    EXPECT_EQ(made->find("a/b.txt"), nullptr) << "find takes the stored name";

    struct row
    {
        std::vector<std::string> names;
        const char* error;
    } const rows[] = {
        {{""}, "member '': empty name"},
        {{"/etc/passwd"}, "member '/etc/passwd': absolute name"},
        {{"C:track.pk3"}, "member 'C:track.pk3': absolute name"},
        {{"a/../b"}, "member 'a/../b': name with a '..' component"},
        {{"Track.STL", "x/track.stl"}, "member 'x/track.stl': same name as 'Track.STL'"},
    };
    for (const row& r : rows)
    {
        std::vector<Carchive_contents::member> members;
        for (const std::string& name : r.names)
        {
            members.emplace_back();
            members.back().name = name;
        }
        EXPECT_FALSE(Carchive_contents::from_members(members, true, true, error));
        EXPECT_EQ(error, r.error);
    }
    // Told apart by a list that keeps case and folders.
    std::vector<Carchive_contents::member> two(2);
    two[0].name = "Track.STL";
    two[1].name = "x/track.stl";
    EXPECT_TRUE(Carchive_contents::from_members(two, false, false, error)) << error;
}
}  // namespace
